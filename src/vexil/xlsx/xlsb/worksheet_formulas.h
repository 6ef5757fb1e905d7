#pragma once
// Formulas of binary worksheet cells: ordinary formulas, shared formulas stored once after their
// anchor (BrtShrFmla) and referred to by PtgExp, and array formulas (BrtArrFmla). Every problem
// only loses formulas: the cell keeps its saved value and a notice says why.

#include <cstdint>
#include <optional>
#include <string>

#include "base/hash.h"
#include "vexil/sheetref/sheetref.h"
#include "vexil/xlsx/error.h"
#include "vexil/xlsx/package.h"
#include "vexil/xlsx/sheet_data.h"
#include "vexil/xlsx/xlsb/formula/context.h"
#include "vexil/xlsx/xlsb/stream.h"

namespace vexil::xlsx {

struct XlsbSharedFormula {
  std::optional<XlsbBytes> tokens;  // borrowed from the part; none once unusable
  XlsbBytes extra;
  sheetref::RangeRef range;
  std::uint64_t anchor_text_len = 0;
  std::uint32_t shared_index = 0;
};

struct XlsbArrayFormula {
  bool usable = false;
  sheetref::RangeRef range;
};

// Both tables are keyed by the anchor cell and live for one worksheet part.
struct XlsbFormulaTables {
  base::FlatMap<std::uint64_t, XlsbSharedFormula> shared;
  base::FlatMap<std::uint64_t, XlsbArrayFormula> arrays;
  std::uint64_t shared_entries = 0;
};

inline std::uint64_t xlsb_cell_key(std::uint32_t row, std::uint32_t col) {
  return (std::uint64_t{row} << 32) | col;
}

// What one worksheet read shares with its formula readers.
struct XlsbFormulaEnv {
  const XlsbFormulaContext* context = nullptr;
  std::uint64_t limit = 0;  // xlsb_max_formula_text_bytes
  XlsbReadTally* tally = nullptr;
  ReaderNotices* notices = nullptr;
};

// "XLSB: some formulas were kept as their saved results ({reason})".
void xlsb_formula_notice(ReaderNotices& notices, std::string_view reason);

// The formula text under the workbook's formula-text budget; none (with a notice) on failure,
// none without a notice when there is no context.
std::optional<std::string> xlsb_formula_to_text(XlsbBytes tokens, XlsbBytes extra,
                                                const XlsbFormulaOrigin& origin,
                                                const XlsbFormulaEnv& env);

// The formula of a cell that is a PtgExp member of a shared or array formula anchored elsewhere.
std::optional<XlsxFormula> xlsb_resolve_shared_member(XlsbFormulaTables& tables, std::uint32_t row,
                                                      std::uint32_t col, std::uint32_t anchor_row,
                                                      std::uint32_t anchor_col,
                                                      const XlsbFormulaEnv& env);

struct XlsbCellFormula {
  std::optional<XlsxFormula> formula;
  bool expects_record = false;  // an anchor whose BrtShrFmla or BrtArrFmla must follow
};

// The formula part of a formula cell (ids 8 to 11).
XlsbCellFormula xlsb_cell_formula(XlsbFormulaTables& tables, XlsbBytes tokens, XlsbBytes extra,
                                  std::uint32_t row, std::uint32_t col, const XlsbFormulaEnv& env);

// The record after an anchor: true when it was BrtShrFmla or BrtArrFmla and has been consumed
// (`formula` is then the anchor's formula); false, with the missing-formula notice, otherwise.
bool xlsb_anchor_record(XlsbFormulaTables& tables, const XlsbRecord& record,
                        std::uint32_t anchor_row, std::uint32_t anchor_col,
                        const XlsbFormulaEnv& env, std::optional<XlsxFormula>& formula);

}  // namespace vexil::xlsx

#pragma once
// The records of one worksheet substream: cells and their formats, formulas with their saved
// results, shared and array formulas, rows, columns, merged ranges, view flags, calculation
// settings, notes and drawing data. The globals reader runs the substream loop and completes the
// sheet afterwards (shared formulas, array ranges, pictures, comments, warnings).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/hash.h"
#include "vexil/xls/formats.h"
#include "vexil/xls/formula.h"
#include "vexil/xls/stream.h"
#include "vexil/xls/workbook.h"

namespace vexil::xls {

inline constexpr std::size_t kMaxMergedRanges = 100'000;
inline constexpr std::size_t kMaxNotes = 65'536;
inline constexpr std::uint32_t kGridColumns = 256;

// What every sheet reader shares, read only, built by the globals reader.
struct XlsSheetGlobals {
  const std::vector<base::SharedText>* shared_strings = nullptr;
  const XlsFormulaContext* context = nullptr;
  const XlsNumberFormats* formats = nullptr;
  const std::vector<std::uint8_t>* default_style = nullptr;  // one flag per XF
  const XlsColourTable* colours = nullptr;
};

struct XlsArrayFormula {
  XlsCellRange range;
  std::vector<std::uint8_t> tokens;
  std::vector<std::uint8_t> extra;
};

struct XlsNoteRecord {
  std::string author;
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  std::uint16_t object_id = 0;
  bool shown = false;
};

struct XlsSharedRef {
  std::uint32_t row = 0, col = 0, base_row = 0, base_col = 0;
  std::size_t index = 0;  // where the cell was stored; checked before use
};

struct XlsCfBlock {
  std::uint32_t base_row = 0, base_col = 0;
  std::vector<XlsCellRange> ranges;
};

inline std::uint64_t xls_cell_key(std::uint32_t row, std::uint32_t col) {
  return std::uint64_t(row) << 32 | col;
}

struct XlsSheetState {
  explicit XlsSheetState(const XlsSheetGlobals& g) : globals(g) {}

  const XlsSheetGlobals& globals;
  XlsSheet sheet;
  std::optional<std::pair<std::uint32_t, std::uint32_t>> last_formula_cell;
  // The FORMULA cell whose text result a STRING record carries: its index in sheet.cells.
  std::optional<std::size_t> pending_string;
  std::vector<XlsSharedRef> shared_refs;
  base::FlatMap<std::uint64_t, FormulaField> shared_formulas;
  base::FlatMap<std::uint64_t, XlsArrayFormula> array_formulas;
  std::vector<std::string> formula_failures;
  base::FlatSet<std::string> failure_set;
  std::vector<XlsNoteRecord> notes;
  base::FlatMap<std::uint16_t, std::string> note_texts;
  // By row (16 bits in the file), made on the first ROW record; moved into sheet.rows at the end.
  std::vector<std::optional<XlsRowInfo>> rows;
  std::array<std::optional<XlsColumnInfo>, kGridColumns> columns;
  std::optional<std::uint16_t> pending_note;
  std::vector<std::uint8_t> drawing;
  std::uint64_t outside_grid = 0;
  bool autofilter_present = false;
  std::optional<XlsCfBlock> cf_block;
  std::uint32_t validations_announced = 0;
  bool cells_sorted = true;  // sheet.cells appended in key order so far
  XlsExpr scratch;           // reused by every formula decode
  std::string text_scratch;
  std::vector<std::uint8_t> formula_storage;  // a FORMULA field split over CONTINUE records

  void add_failure(std::string_view phrase);
  // Sorts the cells by key once, the later of two equal keys winning; the same for rows and
  // columns.
  void finish_cells();
};

XlsStatus xls_read_sheet_record(const BiffRecord& record, XlsSheetState& state,
                                XlsReadLimits& limits, XlsWarnings& warnings);

XlsStatus xls_store_cell(XlsSheetState& state, XlsReadLimits& limits, std::uint32_t row,
                         std::uint32_t col, std::uint16_t xf, XlsValue value);
// The format of a cell with this XF: present only for a known XF whose style is not the default.
std::optional<std::uint16_t> xls_cell_format(const XlsSheetState& state, std::uint16_t xf);

// Decodes the formula for `cell` (base = the cell) and stores its text and array range; on
// failure the reason joins the sheet's formula failures and the cell keeps its value.
void xls_set_cell_formula(XlsSheetState& state, XlsCell& cell, std::span<const std::uint8_t> tokens,
                          std::span<const std::uint8_t> extra, XlsFormulaMode mode,
                          std::optional<XlsCellRange> array_range);
// Decoded (mode Cell, no extra bytes) and written at `row`, `col`; none when it does not decode.
std::optional<std::string> xls_formula_text_at(XlsSheetState& state,
                                               std::span<const std::uint8_t> tokens,
                                               std::uint32_t row, std::uint32_t col);

// RK number: an integer or the top of a double, optionally divided by 100.
double xls_rk_number(std::uint32_t rk);

}  // namespace vexil::xls

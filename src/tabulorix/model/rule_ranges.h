#pragma once
// Validations and conditional formats giving up cells to other content: their ranges carved, their
// formulas (written relative to the record's top-left cell) following that corner, and their
// formulas qualified with the sheet they came from when they move to another sheet.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/arc.h"
#include "tabulorix/core/references.h"
#include "tabulorix/model/cell.h"
#include "tabulorix/model/cell_store.h"
#include "tabulorix/model/records/cond_format.h"

namespace tabulorix::model {

// The parts of `range` no range of `cuts` covers, as disjoint rectangles (bands above and below a
// cut first, then its left and right sides); empty when the range is covered entirely.
std::vector<core::RangeRef> subtract_ranges(const core::RangeRef& range,
                                            std::span<const core::RangeRef> cuts);

// The formula text with its relative references moved from `from` to `to` (wrapping around the
// grid). A text that does not parse, or reprints unchanged, is returned exactly; one leading "="
// stays in front.
std::string shift_formula_text(std::string_view text, core::CellRef from, core::CellRef to);

// The formula text with every reference that names no sheet naming `sheet`; texts that do not
// parse or do not change stay as they are.
std::string qualify_formula_sheet(std::string_view text, std::string_view sheet);

// The top-left corner over several ranges (smallest first row and smallest first column, taken
// separately); none for no ranges.
std::optional<core::CellRef> ranges_top_left(std::span<const core::RangeRef> ranges);

// Carves `cuts` out of every record, moves each survivor's formulas to its new top-left cell and
// drops the records left without a range.
void update_validation_ranges(std::vector<Validation>& validations,
                              std::span<const core::RangeRef> cuts);
void update_cond_format_ranges(std::vector<CondFormat>& cond_formats,
                               std::span<const core::RangeRef> cuts);

// References without a sheet part in the records' formulas name `source_sheet`.
void qualify_validation_formulas(std::vector<Validation>& validations,
                                 std::string_view source_sheet);
void qualify_cond_format_formulas(std::vector<CondFormat>& cond_formats,
                                  std::string_view source_sheet);

// The formula texts a rule's formulas are written in (`a`/`b` of a cell-value rule, the formula
// of an expression rule; nothing for other kinds); `fn(std::string&)`.
template <class Fn>
void each_rule_formula(CfRule& rule, Fn&& fn) {
  if (auto* r = rule.get_if<CfRule::CellIs>()) {
    fn(r->a);
    if (r->b) fn(*r->b);
  } else if (auto* e = rule.get_if<CfRule::Expression>()) {
    fn(e->formula);
  }
}
template <class Fn>
void each_validation_formula(Validation& v, Fn&& fn) {
  fn(v.f1);
  if (v.f2) fn(*v.f2);
}

struct ArrayFormulaCell {
  std::uint32_t row = 0, col = 0;
  base::Arc<CellFormula> formula;
};
// The cells holding a legacy array formula, rows ascending then columns.
std::vector<ArrayFormulaCell> legacy_array_formula_cells(const CellStore& cells);

}  // namespace tabulorix::model

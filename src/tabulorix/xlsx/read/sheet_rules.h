#pragma once
// Conditional formats and data validations of a worksheet, in their base form and in the 2010
// extension form of the worksheet's extLst. A sheet keeps at most 4,000,000 range cells of
// conditional formatting; every rule dropped or only partly kept leaves a notice.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tabulorix/model/records/cond_format.h"
#include "tabulorix/model/sheet.h"
#include "tabulorix/xlsx/read/part_xml.h"
#include "tabulorix/xlsx/read/style_elements.h"
#include "vexil/xlsx/error.h"

namespace tabulorix::xlsx {

inline constexpr std::uint64_t kMaxCondFormatCells = 4'000'000;

// What the rule readers need of the workbook, and the state of one sheet.
struct RuleReadContext {
  std::span<const model::Style> dxfs;
  std::span<const std::uint32_t> palette;
  const NumberFormatMap* number_formats = nullptr;
  vexil::xlsx::ReaderNotices* notices = nullptr;
  // Per sheet: range cells kept so far, and the base rules extension rules refer to by id.
  std::uint64_t kept_cells = 0;
  std::vector<std::pair<std::string, std::size_t>> extension_ids;
};

model::CompareOp parse_compare_op(std::optional<std::string_view> text);
model::CfValueKind read_cfvo(const XlsxElement& cfvo);
// The rule of a cfRule element of either form; none for a type this reader does not take.
std::optional<model::CfRule> build_cf_rule(const RuleReadContext& context, const XlsxElement& rule,
                                           std::string_view type,
                                           const std::vector<std::string>& formulas,
                                           model::Style style);
// Appends one rule over `ranges` within the sheet's budget; false once the budget is spent.
bool push_cond_format(RuleReadContext& context, model::Sheet& sheet,
                      const std::vector<core::RangeRef>& ranges, std::uint64_t cells,
                      const XlsxElement& rule_element, model::CfRule rule);
// One base conditionalFormatting element.
void read_conditional_formats(RuleReadContext& context, const XlsxElement& element,
                              model::Sheet& sheet);
// One extension conditionalFormattings element.
void read_x14_conditional_formats(RuleReadContext& context, const XlsxElement& element,
                                  model::Sheet& sheet);
// One dataValidation element of either form; none without a readable range.
std::optional<model::Validation> read_data_validation(const XlsxElement& element);

// The conditional formats and validations of a worksheet element's children, in reading order:
// base elements, then the extension list.
void read_sheet_rules(RuleReadContext& context, std::span<const XlsxElement> worksheet_children,
                      model::Sheet& sheet);

}  // namespace tabulorix::xlsx

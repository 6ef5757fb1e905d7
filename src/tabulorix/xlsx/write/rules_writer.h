#pragma once
// Conditional formats and data validations of a worksheet.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tabulorix/model/records/cond_format.h"
#include "tabulorix/xlsx/write/styles_writer.h"

namespace tabulorix::xlsx {

// What writing rules shares across a save: their differential formats, the custom number
// formats of inline ones and the numbering of rules in the extension list.
struct RuleWriteContext {
  DxfList& dxfs;
  NumFmtRegistry& number_formats;
  std::uint32_t& x14_rule_count;
};

// "A1:B2 C3", the ranges in list order.
std::string ranges_to_sqref(std::span<const core::RangeRef> ranges);

// The priority written for each format: its place, from 1, in a stable sort by priority.
std::vector<std::uint32_t> written_cf_priorities(std::span<const model::CondFormat> formats);

// One main-namespace cfRule (also for a data bar, which points to its extension twin).
void write_cf_rule(std::string& out, const model::CondFormat& format, std::uint32_t priority,
                   RuleWriteContext& context);
// An x14:cfRule for a cellIs or expression rule whose formulas cite another sheet (and no span
// of sheets); empty when the rule stays in the main namespace.
std::string write_x14_formula_rule(const model::CondFormat& format, std::string_view sheet_name,
                                   std::uint32_t priority, RuleWriteContext& context);
// The extension twin of a data bar without gradient; empty for every other rule.
std::string write_x14_data_bar_rule(const model::CondFormat& format, std::uint32_t priority);

std::string write_data_validation(const model::Validation& validation);

// conditionalFormatting and dataValidations for the sheet's part; the extension list's
// x14:conditionalFormatting elements go to `x14_rules`.
std::string write_sheet_rules(const model::Sheet& sheet, RuleWriteContext& context,
                              std::string& x14_rules);

}  // namespace tabulorix::xlsx

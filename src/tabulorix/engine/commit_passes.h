#pragma once
// The passes a commit runs between the body and publication that belong to other parts of the
// command system: table headers, protection, precision as displayed, form controls and row
// heights. Each does nothing until its part lands; the commit calls them in a fixed order.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tabulorix/engine/command_types.h"
#include "tabulorix/model/workbook.h"

namespace tabulorix::engine {

struct EditContext;

void sync_table_headers(EditContext& context);
// protection.cpp: locked cells of protected sheets and parts of legacy array formulas.
std::optional<CommandError> check_locked_cells(
    const model::Workbook& old_workbook, const model::Workbook& new_workbook,
    const std::vector<std::pair<std::string, std::string>>& unlocked_edit_ranges);
std::optional<CommandError> check_array_parts(const model::Workbook& old_workbook,
                                              const model::Workbook& new_workbook);
void apply_precision_as_displayed(const model::Workbook& old_workbook, EditContext& context);
void sync_form_controls(model::Workbook& workbook);

// One per run of rows on the same sheet; the work budget carries over between sheets.
struct RowFitState {
  std::uint64_t sheet = 0;
  std::uint64_t budget = 0;
};
void refresh_row_heights(model::Workbook& workbook, std::uint64_t sheet, std::uint32_t row,
                         RowFitState& state);

}  // namespace tabulorix::engine

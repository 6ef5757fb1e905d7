#include "tabulorix/engine/commit_passes.h"

#include "tabulorix/engine/edit.h"

namespace tabulorix::engine {

void sync_table_headers(EditContext&) {}

std::optional<CommandError> check_locked_cells(
    const model::Workbook&, const model::Workbook&,
    const std::vector<std::pair<std::string, std::string>>&) {
  return std::nullopt;
}

std::optional<CommandError> check_array_parts(const model::Workbook&, const model::Workbook&) {
  return std::nullopt;
}

void apply_precision_as_displayed(const model::Workbook&, EditContext&) {}

void sync_form_controls(model::Workbook&) {}

void refresh_row_heights(model::Workbook&, std::uint64_t, std::uint32_t, RowFitState&) {}

}  // namespace tabulorix::engine

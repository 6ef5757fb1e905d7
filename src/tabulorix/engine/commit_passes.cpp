#include "tabulorix/engine/commit_passes.h"

#include "tabulorix/engine/edit.h"

namespace tabulorix::engine {

void sync_table_headers(EditContext&) {}

void apply_precision_as_displayed(const model::Workbook&, EditContext&) {}

void sync_form_controls(model::Workbook&) {}

void refresh_row_heights(model::Workbook&, std::uint64_t, std::uint32_t, RowFitState&) {}

}  // namespace tabulorix::engine

#include "tabulorix/engine/commands/file/samples.h"

#include "base/log.h"
#include "tabulorix/engine/document.h"
#include "tabulorix/engine/engine_state.h"
#include "tabulorix/engine/executor.h"

namespace tabulorix::engine {
namespace {

constexpr std::string_view kLogTarget = "tabulorix_engine::sample";

struct SampleInfo {
  std::string_view id, title, sheet;
};
constexpr SampleInfo kSamples[] = {
    {"budget", "Household Budget", "Budget"},
    {"sales", "Quarterly Sales Dashboard", "Sales"},
    {"grades", "Gradebook", "Grades"},
};

const SampleInfo* find_sample(std::string_view id) {
  for (const auto& s : kSamples)
    if (s.id == id) return &s;
  return nullptr;
}

}  // namespace

std::string sample_title(std::string_view id) {
  const SampleInfo* s = find_sample(id);
  return std::string(s ? s->title : "Sample");
}

std::optional<model::Workbook> new_sample_workbook_with(std::span<const CommandInfo> catalogue,
                                                        std::string_view id) {
  const SampleInfo* info = find_sample(id);
  auto script = sample_script(id);
  if (!info || !script) return std::nullopt;
  EngineState scratch = new_engine_state();
  model::Workbook wb = model::new_workbook();
  model::sheet_make_mut(wb, 0).name = std::string(info->sheet);
  add_document(scratch,
               make_document(std::move(wb), std::nullopt, std::string(info->title), false));
  bool ok = true;
  for (const SampleStep& step : *script) {
    if (step.edit) {
      step.edit(scratch);
      continue;
    }
    // A command listed but without its handler is not built yet either.
    if (const CommandInfo* c = find_command(catalogue, step.id); !c || !c->handler) {
      base::log_info(kLogTarget, "sample: " + std::string(id) + " skips " + step.id +
                                     ": the command is not available yet");
      continue;
    }
    auto result = execute_with(catalogue, scratch, step.id, step.params);
    if (!result) {
      base::log_warn(kLogTarget,
                     "sample: " + step.id + " failed: " + format_command_error(result.error()));
      ok = false;
    }
  }
  if (!ok) return std::nullopt;
  const Document* doc = active_document_or_null(scratch);
  if (!doc) return std::nullopt;
  model::Workbook out = *doc->workbook;
  out.active_sheet = 0;
  if (!out.sheets.empty()) model::sheet_make_mut(out, 0).view_active = core::CellRef{0, 0};
  return out;
}

std::optional<model::Workbook> new_sample_workbook(std::string_view id) {
  return new_sample_workbook_with(command_catalogue(), id);
}

}  // namespace tabulorix::engine

// tabulorix-dev run --file PATH | --sample ID: opens a file through `file.open` or a sample through
// `file.new` on a fresh engine, as the application's start-up does, and prints the sheets, the
// notices the interface would show and the first sheet as CSV (as displayed). `make run` calls it.
#include <cstdio>
#include <string>

#include "base/json/value.h"
#include "dev_command.h"
#include "tabulorix/engine/document.h"
#include "tabulorix/engine/engine_state.h"
#include "tabulorix/engine/executor.h"
#include "tabulorix/files/save.h"
#include "tabulorix/model/sheet_access.h"

namespace tabulorix::dev {
namespace {

constexpr const char* kUsage = "usage: tabulorix-dev run --file PATH | --sample ID\n";

engine::EngineState* g_engine = nullptr;

int run_run(std::span<const std::string_view> args) {
  std::string id, key, value;
  if (args.size() == 2 && args[0] == "--file") {
    id = "file.open";
    key = "path";
  } else if (args.size() == 2 && args[0] == "--sample") {
    id = "file.new";
    key = "sample";
  } else {
    std::fputs(kUsage, stderr);
    return 2;
  }
  base::json::Object params;
  params.set(key, std::string(args[1]));
  g_engine = new engine::EngineState(engine::new_engine_state());
  engine::EngineState& e = *g_engine;
  engine::new_document(e);
  auto result = engine::execute_command(e, id, base::json::Value(std::move(params)));
  if (!result) {
    std::fprintf(stderr, "%s\n", engine::format_command_error(result.error()).c_str());
    return 1;
  }
  const engine::Document* doc = engine::active_document_or_null(e);
  if (!doc) return 1;
  const model::Workbook& wb = *doc->workbook;
  std::printf("%s\n", engine::document_name(*doc).c_str());
  for (std::size_t i = 0; i < wb.sheets.size(); ++i) {
    const auto used = model::sheet_used_range(*wb.sheets[i]);
    std::printf("%zu. %s  %s\n", i + 1, wb.sheets[i]->name.c_str(),
                used ? core::range_to_a1(*used).c_str() : "(empty)");
  }
  for (const auto& effect : e.pending_effects)
    if (effect.name == "message")
      if (const auto* o = effect.args.as_object())
        if (const auto* text = o->find("text"); text && text->as_string())
          std::printf("notice: %s\n", text->as_string()->c_str());
  if (wb.sheets.empty()) return 0;
  auto csv =
      files::write_csv(wb, *wb.sheets[0], ',', files::kMaxCsvBytes, files::CsvMode::Displayed);
  if (!csv) {
    std::fprintf(stderr, "%s\n", csv.error().c_str());
    return 1;
  }
  std::string text;
  for (std::size_t i = 0; i < csv->size(); ++i)
    if (!((*csv)[i] == '\r' && i + 1 < csv->size() && (*csv)[i + 1] == '\n')) text += (*csv)[i];
  std::fwrite(text.data(), 1, text.size(), stdout);
  return 0;
}

}  // namespace
TBX_DEV_COMMAND("run", "--file PATH | --sample ID  open a file or a sample as start-up does",
                run_run);
}  // namespace tabulorix::dev

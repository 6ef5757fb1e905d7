#pragma once
// The sample workbooks of File > New: each built by running a command script on a scratch engine,
// so a sample holds exactly what its commands make.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/value.h"
#include "tabulorix/engine/catalogue.h"
#include "tabulorix/model/workbook.h"

namespace tabulorix::engine {

struct EngineState;

// One command of a sample's script.
// One step of a sample's script: a command, or (with `edit` set) a direct model edit.
struct SampleStep {
  std::string id;
  base::json::Value params;
  void (*edit)(EngineState&) = nullptr;
};

// "budget", "sales" and "grades" (exact); none for any other id.
std::optional<std::vector<SampleStep>> sample_script(std::string_view id);
// The document name of a sample ("Quarterly Sales Dashboard", …).
std::string sample_title(std::string_view id);
// Builds the sample on a scratch engine through `catalogue`: a step whose command the catalogue
// lacks is skipped (one log line), a failing step logged ("sample: {id} failed: {error}", target
// "tabulorix_engine::sample") and the sample refused. The first sheet active, A1 its active cell.
std::optional<model::Workbook> new_sample_workbook_with(std::span<const CommandInfo> catalogue,
                                                        std::string_view id);
// The same through the process's catalogue.
std::optional<model::Workbook> new_sample_workbook(std::string_view id);

}  // namespace tabulorix::engine

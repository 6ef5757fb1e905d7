#pragma once
// Helpers shared by the tests that drive the engine's real commands: run one by its id and read
// the answer as compact JSON text, and open a workbook as the only document.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>

#include "base/json/reader.h"
#include "base/json/writer.h"
#include "tabulorix/engine/document.h"
#include "tabulorix/engine/engine_state.h"
#include "tabulorix/engine/executor.h"

namespace tabulorix::engine::command_testing {

// The command's result as compact JSON, or "error: " and its message.
inline std::string run_value(EngineState& e, std::string_view id, base::json::Value params) {
  auto r = execute_command(e, id, std::move(params));
  if (!r) return "error: " + format_command_error(r.error());
  return base::json::print_value(*r, base::json::Layout::Compact);
}

inline std::string run(EngineState& e, std::string_view id, std::string_view params = "{}") {
  auto p = base::json::parse_value(params);
  EXPECT_TRUE(p.has_value()) << params;
  return run_value(e, id, p ? std::move(*p) : base::json::Value());
}

inline EngineState engine_with(model::Workbook wb) {
  EngineState e = new_engine_state();
  add_document(e, make_document(std::move(wb), std::nullopt, "Book1", false));
  return e;
}

}  // namespace tabulorix::engine::command_testing

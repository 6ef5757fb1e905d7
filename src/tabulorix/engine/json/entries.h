#pragma once
// Reading entries of whole JSON texts. Each reads one top-level value from the start of the text
// (a byte-order mark is not skipped), allows only space, tab, line feed and carriage return after
// it, and returns the result or the first error with its line and column.

#include <expected>
#include <string_view>
#include <vector>

#include "base/json/error.h"
#include "base/json/value.h"
#include "tabulorix/engine/json/scenario.h"
#include "tabulorix/model/workbook.h"

namespace tabulorix::engine {

// A JSON workbook file, as the open command hands it over (the file's bytes, unchanged).
// Not wired yet: the Workbook record has no reader, so every well-formed text is refused with
// "not a Tabulorix JSON workbook: this build cannot read workbook records yet" at the position
// where the workbook value starts (this message carries the format's lead-in already). Texts
// that are not well-formed JSON fail with the reader's own error.
std::expected<model::Workbook, base::json::JsonError> read_workbook_json(std::string_view bytes);

// A top-level array of any JSON values (the data import of texts that begin with "[").
std::expected<std::vector<base::json::Value>, base::json::JsonError> read_json_value_array(
    std::string_view bytes);

// A top-level array of `Scenario` records (the text of the scenario store).
std::expected<std::vector<Scenario>, base::json::JsonError> read_scenario_list_json(
    std::string_view text);

}  // namespace tabulorix::engine

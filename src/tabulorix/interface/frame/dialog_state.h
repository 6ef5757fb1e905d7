#pragma once
// The one modal dialog that may be open: its kind, title, field values and OK command.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/json/value.h"

namespace tabulorix::interface {

struct DialogOrigin {
  std::uint64_t document = 0;
  std::uint64_t sheet = 0;
};

struct DialogState {
  std::string name;   // the kind id it was opened with ("sort", "zoom", "saveChanges")
  std::string title;  // English; translated when drawn
  base::json::Object values;
  std::optional<std::string> ok_command;
  std::string tab;
  std::string search;
  std::optional<DialogOrigin> origin;        // the sheet it was opened on, when it has one
  std::optional<std::uint64_t> bound_sheet;  // the sheet its references belong to
  std::optional<std::string> ref_focus_field;
  std::optional<std::string> ref_pending_field;
};

// `params` fill the values when they are an object with members; anything else gives none.
DialogState new_dialog_state(std::string name, std::string title, base::json::Value params);
// Stores one value; the zoom dialog keeps its percent, preset and OK command consistent.
void dialog_set_field(DialogState& state, std::string_view field, base::json::Value value);
// {"name", "title", "values", "tab"} for agents.
base::json::Value dialog_state_json(const DialogState& state);

}  // namespace tabulorix::interface

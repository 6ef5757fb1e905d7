#pragma once
// The JSON forms of form controls and their actions. `FormControl` has 15 keys, every one
// defaulted, so {} and [] read as a default button. `ControlAction` is internally tagged by
// "type" ("macro" {name, input, output} or "command" {id, params}); the other entries of an
// object are held back until the tag is known, so "type" may stand anywhere. In the array form
// the tag comes first and the variant's fields follow by position. `ActionInput` is "selection",
// {"fixed": text}, or the variant index 0 / 1.

#include <expected>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/json/record.h"
#include "tabulorix/json/drawings.h"
#include "tabulorix/json/enum_names.h"
#include "tabulorix/model/records/form_control.h"

template <>
struct base::json::Codec<tabulorix::model::ActionInput> {
  static std::string_view expecting() { return "enum ActionInput"; }
  static Status read(Reader& r, tabulorix::model::ActionInput& out);
  static Status write(Writer& w, const tabulorix::model::ActionInput& in);
  static ValueResult to_value(const tabulorix::model::ActionInput& in);
  static Status from_value(const Value& v, tabulorix::model::ActionInput& out);
};

template <>
struct base::json::Codec<tabulorix::model::ControlAction> {
  static std::string_view expecting() { return "internally tagged enum ControlAction"; }
  static Status read(Reader& r, tabulorix::model::ControlAction& out);
  static Status write(Writer& w, const tabulorix::model::ControlAction& a);
  static ValueResult to_value(const tabulorix::model::ControlAction& a);
  static Status from_value(const Value& v, tabulorix::model::ControlAction& out);
};

namespace tabulorix::model {

inline const auto& json_record(base::json::RecordTag<FormControl>) {
  namespace j = base::json;
  using F = FormControl;
  static const auto desc = j::record<F>(
      "FormControl", j::defaulted("id", &F::id, 0u),
      j::defaulted("kind", &F::kind, ControlKind::button),
      j::defaulted("anchor", &F::anchor, Anchor{}), j::defaulted("name", &F::name, ""),
      j::defaulted("text", &F::text, ""), j::defaulted("link", &F::link, std::nullopt),
      j::defaulted("value", &F::value, 0u), j::defaulted("min", &F::min, 0u),
      j::defaulted("max", &F::max, 100u), j::defaulted("step", &F::step, 1u),
      j::defaulted("page", &F::page, 10u), j::defaulted("horizontal", &F::horizontal, true),
      j::defaulted("action", &F::action, std::nullopt), j::defaulted("print", &F::print, true),
      j::defaulted("locked", &F::locked, true));
  return desc;
}

}  // namespace tabulorix::model

namespace tabulorix::json {

// One entry of an action object other than "type", in the order met.
using HeldEntry = std::pair<std::string_view, const base::json::Value*>;

// ---- Readers of the text at the reader's position ----

std::expected<model::FormControl, base::json::JsonError> json_read_form_control(
    base::json::Reader& r);
std::expected<std::vector<model::FormControl>, base::json::JsonError> json_read_form_control_list(
    base::json::Reader& r);
std::expected<model::ControlKind, base::json::JsonError> json_read_control_kind(
    base::json::Reader& r);
// Errors found in the held-back entries carry the position after the action's closing bracket.
std::expected<model::ControlAction, base::json::JsonError> json_read_control_action(
    base::json::Reader& r);

// ---- Readers of in-memory values (messages without a position) ----

std::expected<model::ControlAction, base::json::JsonError> control_action_from_json_object(
    const base::json::Object& obj);
std::expected<model::ControlAction, base::json::JsonError> control_action_from_json_array(
    const base::json::Array& arr);
// The fields of a variant once its tag is known: the held-back entries of an object, or the
// elements after the tag of an array.
std::expected<model::ControlAction, base::json::JsonError> control_action_macro_from_json_value(
    std::span<const HeldEntry> entries);
std::expected<model::ControlAction, base::json::JsonError> control_action_command_from_json_value(
    std::span<const HeldEntry> entries);
std::expected<model::ControlAction, base::json::JsonError> control_action_macro_from_json_array(
    std::span<const base::json::Value> fields);
std::expected<model::ControlAction, base::json::JsonError> control_action_command_from_json_array(
    std::span<const base::json::Value> fields);

// ---- Writers and value forms ----

base::json::Status json_write_form_control(base::json::Writer& w, const model::FormControl& c);
base::json::Status json_write_control_action(base::json::Writer& w, const model::ControlAction& a);
base::json::ValueResult form_control_to_json_value(const model::FormControl& c);
base::json::ValueResult control_action_to_json_value(const model::ControlAction& a);
base::json::ValueResult control_kind_to_json_value(model::ControlKind kind);

}  // namespace tabulorix::json

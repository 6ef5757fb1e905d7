#pragma once
// The stored macro format: `Macro` (8 keys), `NamedInput` (8 keys), `OutputRule` (2 keys), every
// key defaulted, so {} and [] read; arrays may stop early and may not run long. Keys are
// camelCase ("onConflict", "colTypes", "nonEmpty", "defaultRef"). Macros are read only from
// in-memory values: a workbook keeps its "macros" entries as values until the macro loader reads
// them.
//
// `Step` is internally tagged by "type" ("command", "repeat", "if", "stop", or the variant index
// 0 … 3); "enabled", "breakpoint" and "note" stand beside the kind's keys in the same object and
// are written only when they differ from true, false and "". `RepeatAxis` and `ConditionOp` take
// a name or {"name": null | {}}, never an index.

#include <cstddef>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json/record.h"
#include "tabulorix/json/enum_names.h"
#include "tabulorix/model/records/macro.h"
#include "tabulorix/model/workbook.h"

template <>
struct base::json::Codec<tabulorix::model::Step> {
  static std::string_view expecting() { return "struct Step"; }
  // Steps are read from values; a text is read into a value first (errors placed at its end).
  static Status read(Reader& r, tabulorix::model::Step& out);
  static Status write(Writer& w, const tabulorix::model::Step& step);
  static ValueResult to_value(const tabulorix::model::Step& step);
  static Status from_value(const Value& v, tabulorix::model::Step& out);
};

namespace tabulorix::model {

inline const auto& json_record(base::json::RecordTag<OutputRule>) {
  namespace j = base::json;
  using O = OutputRule;
  static const auto desc = j::record<O>(
      "OutputRule", j::defaulted("anchor", &O::anchor, std::nullopt).omitted_when_none(),
      j::defaulted("onConflict", &O::on_conflict, OnConflict::Ask));
  return desc;
}

inline const auto& json_record(base::json::RecordTag<NamedInput>) {
  namespace j = base::json;
  using N = NamedInput;
  using Span = std::pair<std::uint32_t, std::uint32_t>;
  static const auto desc = j::record<N>(
      "NamedInput", j::defaulted("name", &N::name, "Input"),
      j::defaulted("kind", &N::kind, InputKind::Range), j::defaulted("rows", &N::rows, Span{1, 0}),
      j::defaulted("cols", &N::cols, Span{1, 0}), j::defaulted("header", &N::header, false),
      j::defaulted("colTypes", &N::col_types, std::vector<ColType>{}),
      j::defaulted("nonEmpty", &N::non_empty, false),
      j::defaulted("defaultRef", &N::default_ref, std::nullopt).omitted_when_none());
  return desc;
}

inline const auto& json_record(base::json::RecordTag<Macro>) {
  namespace j = base::json;
  using M = Macro;
  static const auto desc =
      j::record<M>("Macro", j::defaulted("v", &M::v, 1u), j::defaulted("name", &M::name, ""),
                   j::defaulted("description", &M::description, ""),
                   j::defaulted("shortcut", &M::shortcut, std::nullopt).omitted_when_none(),
                   j::defaulted("inputs", &M::inputs, std::vector<NamedInput>{}),
                   j::defaulted("steps", &M::steps, std::vector<Step>{}),
                   j::defaulted("output", &M::output, OutputRule{}),
                   j::defaulted("permissions", &M::permissions, std::vector<std::string>{}));
  return desc;
}

}  // namespace tabulorix::model

namespace tabulorix::json {

// The most Unicode characters a macro's compact JSON text may hold to be kept in a workbook.
inline constexpr std::size_t kMaxMacroChars = 4'194'304;

// ---- Text form (appended at the writer's position) ----

base::json::Status json_write_macro(base::json::Writer& w, const model::Macro& macro);
base::json::Status json_write_macro_list(base::json::Writer& w,
                                         const std::vector<model::Macro>& macros);
base::json::Status json_write_named_input(base::json::Writer& w, const model::NamedInput& input);
base::json::Status json_write_output_rule(base::json::Writer& w, const model::OutputRule& rule);
base::json::Status json_write_col_type(base::json::Writer& w, model::ColType type);
base::json::Status json_write_on_conflict(base::json::Writer& w, model::OnConflict on_conflict);
base::json::Status json_write_step(base::json::Writer& w, const model::Step& step);

// ---- Value forms (objects with keys in byte order) ----

base::json::ValueResult macro_to_json_value(const model::Macro& macro);
base::json::ValueResult named_input_to_json_value(const model::NamedInput& input);
base::json::ValueResult output_rule_to_json_value(const model::OutputRule& rule);
base::json::ValueResult col_type_to_json_value(model::ColType type);
base::json::ValueResult on_conflict_to_json_value(model::OnConflict on_conflict);
base::json::ValueResult step_to_json_value(const model::Step& step);

// ---- Readers of values (messages without a position) ----

// An object or an array; any other value is an invalid type expecting "struct Macro" (and so on).
std::expected<model::Macro, base::json::JsonError> macro_from_json_value(
    const base::json::Value& v);
std::expected<model::NamedInput, base::json::JsonError> named_input_from_json_value(
    const base::json::Value& v);
std::expected<model::OutputRule, base::json::JsonError> output_rule_from_json_value(
    const base::json::Value& v);
std::expected<model::InputKind, base::json::JsonError> input_kind_from_json_value(
    const base::json::Value& v);
std::expected<model::ColType, base::json::JsonError> col_type_from_json_value(
    const base::json::Value& v);
std::expected<model::OnConflict, base::json::JsonError> on_conflict_from_json_value(
    const base::json::Value& v);

// A step list must be an array; the first bad element ends the read.
std::expected<std::vector<model::Step>, base::json::JsonError> steps_from_json_value(
    const base::json::Value& v);
// A step must be an object (the array form is refused).
std::expected<model::Step, base::json::JsonError> step_from_json_value(const base::json::Value& v);
// The kind from a step's members other than "enabled", "breakpoint" and "note", in member order.
using StepMember = std::pair<std::string_view, const base::json::Value*>;
std::expected<model::StepKind, base::json::JsonError> step_kind_from_json_value(
    std::span<const StepMember> members);

// ---- Keeping a macro ----

// Fails with the user's sentence when the macro's compact JSON text holds more than
// kMaxMacroChars Unicode characters. The full rule check of the macro subsystem runs before this
// once it exists.
std::expected<void, std::string> check_macro_size(const model::Macro& macro);

// The most stored macros an opened workbook's values are read for; the rest count as unread.
inline constexpr std::size_t kMaxStoredMacros = 1000;
// The macro checker's limits on steps, named in the notice about macros that could not be opened.
inline constexpr std::size_t kMaxMacroSteps = 10000;
inline constexpr std::size_t kMaxStepNesting = 4;

// A stored macro value as a `Macro`, or the user's sentence: a newer format version is refused,
// "steps" must be a list of objects at every depth with Repeat and If steps nested at most
// kMaxStepNesting deep, reader errors follow "This isn't a valid macro: ", the name is trimmed and
// the size is checked.
std::expected<model::Macro, std::string> macro_from_stored_value(const base::json::Value& v);

// Takes the workbook's `macro_values` (left empty): values of a newer format (an object whose "v"
// is an integer above 1) are kept unchanged in `newer_macros`, the others read into `macros`.
// Returns the notices: how many were kept, how many could not be read.
std::vector<std::string> load_stored_macros(model::Workbook& workbook);

}  // namespace tabulorix::json

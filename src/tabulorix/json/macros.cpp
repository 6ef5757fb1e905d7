#include "tabulorix/json/macros.h"

#include <fmt/format.h>

#include <optional>

#include "base/unicode.h"

namespace j = base::json;
using tabulorix::model::Step;
using tabulorix::model::StepKind;

namespace {

constexpr std::string_view kStepNames[] = {"command", "repeat", "if", "stop"};
constexpr j::EnumDesc kStepKind{"StepKind", kStepNames};

// "of" and "op": a name, or an object of one member whose value is null or {}. No index.
template <class E>
j::Status unit_name_from_value(const j::Value& v, E& out) {
  auto var = j::variant_from_value(v, json_enum(j::EnumTag<E>{}));
  if (!var) return std::unexpected(std::move(var.error()));
  if (const j::Value* p = var->payload; p && !p->is_null()) {
    const j::Object* obj = p->as_object();
    if (!obj || !obj->empty())
      return j::fail(j::invalid_type_message(j::describe_value(*p), "unit"));
  }
  out = static_cast<E>(var->index);
  return {};
}

std::expected<StepKind::Kind, j::JsonError> step_tag_from_value(const j::Value& v) {
  if (const std::string* s = v.as_string()) {
    const int idx = kStepKind.find(*s);
    if (idx < 0) return j::fail(kStepKind.unknown_variant(*s));
    return static_cast<StepKind::Kind>(idx);
  }
  if (const j::Number* n = v.as_number(); n && n->repr == j::Number::Repr::U64) {
    if (n->u < std::size(kStepNames)) return static_cast<StepKind::Kind>(n->u);
    return j::fail(j::invalid_value_message("integer `" + base::format_unsigned(n->u) + "`",
                                            "variant index 0 <= i < 4"));
  }
  return j::fail(j::invalid_type_message(j::describe_value(v), "variant identifier"));
}

// Marks a variant key seen (values cannot repeat a key, so this only records presence).
struct Seen {
  std::uint8_t bits = 0;
  void mark(int i) { bits = static_cast<std::uint8_t>(bits | (1u << i)); }
  bool has(int i) const { return (bits >> i) & 1u; }
};

j::Status read_steps(const j::Value& v, std::vector<Step>& out) {
  return j::Codec<std::vector<Step>>::from_value(v, out);
}

void write_kind(j::Writer& w, const StepKind& kind) {
  w.key("type");
  w.string(kStepNames[static_cast<std::size_t>(kind.kind())]);
  if (const auto* c = kind.get_if<StepKind::Command>()) {
    w.key("id");
    w.string(c->id);
    w.key("params");
    w.value(c->params);
  } else if (const auto* r = kind.get_if<StepKind::Repeat>()) {
    w.key("over");
    w.string(r->over);
    w.key("of");
    w.string(tabulorix::model::kRepeatAxisJsonNames[static_cast<std::size_t>(r->of)]);
    w.key("max");
    w.u64(r->max);
    w.key("body");
    (void)j::Codec<std::vector<Step>>::write(w, r->body);
  } else if (const auto* i = kind.get_if<StepKind::If>()) {
    w.key("cell");
    w.string(i->cell);
    w.key("op");
    w.string(tabulorix::model::kConditionOpJsonNames[static_cast<std::size_t>(i->op)]);
    w.key("value");
    w.value(i->value);
    w.key("then");
    (void)j::Codec<std::vector<Step>>::write(w, i->then_steps);
    w.key("else");
    (void)j::Codec<std::vector<Step>>::write(w, i->else_steps);
  } else {
    const auto& s = std::get<StepKind::Stop>(kind.data);
    w.key("message");
    w.string(s.message);
    if (s.rollback) {
      w.key("rollback");
      w.boolean(true);
    }
  }
}

j::Value steps_value(const std::vector<Step>& steps) {
  j::Array arr;
  arr.reserve(steps.size());
  for (const Step& s : steps) arr.push_back(*j::Codec<Step>::to_value(s));
  return j::Value(std::move(arr));
}

}  // namespace

namespace base::json {

Status Codec<Step>::read(Reader& r, Step& out) {
  Value v;
  if (auto s = Codec<Value>::read(r, v); !s) return s;
  if (auto s = from_value(v, out); !s)
    return std::unexpected(r.error(std::move(s.error().message)));
  return {};
}

Status Codec<Step>::write(Writer& w, const Step& step) {
  w.begin_object();
  write_kind(w, step.kind);
  if (!step.enabled) {
    w.key("enabled");
    w.boolean(false);
  }
  if (step.breakpoint) {
    w.key("breakpoint");
    w.boolean(true);
  }
  if (!step.note.empty()) {
    w.key("note");
    w.string(step.note);
  }
  w.end_object();
  return {};
}

ValueResult Codec<Step>::to_value(const Step& step) {
  namespace m = tabulorix::model;
  Object obj;
  const StepKind& kind = step.kind;
  obj.set("type", Value(kStepNames[static_cast<std::size_t>(kind.kind())]));
  if (const auto* c = kind.get_if<StepKind::Command>()) {
    obj.set("id", Value(c->id));
    obj.set("params", c->params);
  } else if (const auto* r = kind.get_if<StepKind::Repeat>()) {
    obj.set("over", Value(r->over));
    obj.set("of", Value(m::kRepeatAxisJsonNames[static_cast<std::size_t>(r->of)]));
    obj.set("max", Value::u64(r->max));
    obj.set("body", steps_value(r->body));
  } else if (const auto* i = kind.get_if<StepKind::If>()) {
    obj.set("cell", Value(i->cell));
    obj.set("op", Value(m::kConditionOpJsonNames[static_cast<std::size_t>(i->op)]));
    obj.set("value", i->value);
    obj.set("then", steps_value(i->then_steps));
    obj.set("else", steps_value(i->else_steps));
  } else {
    const auto& s = std::get<StepKind::Stop>(kind.data);
    obj.set("message", Value(s.message));
    if (s.rollback) obj.set("rollback", Value(true));
  }
  if (!step.enabled) obj.set("enabled", Value(false));
  if (step.breakpoint) obj.set("breakpoint", Value(true));
  if (!step.note.empty()) obj.set("note", Value(step.note));
  return Value(std::move(obj));
}

Status Codec<Step>::from_value(const Value& v, Step& out) {
  const Object* obj = v.as_object();
  if (!obj) return fail(invalid_type_message(describe_value(v), expecting()));
  Step step;
  std::vector<tabulorix::json::StepMember> rest;
  for (const auto& [key, member] : *obj) {
    Status s;
    if (key == "enabled")
      s = Codec<bool>::from_value(member, step.enabled);
    else if (key == "breakpoint")
      s = Codec<bool>::from_value(member, step.breakpoint);
    else if (key == "note")
      s = Codec<std::string>::from_value(member, step.note);
    else
      rest.emplace_back(key, &member);
    if (!s) return s;
  }
  auto kind = tabulorix::json::step_kind_from_json_value(rest);
  if (!kind) return std::unexpected(std::move(kind.error()));
  step.kind = std::move(*kind);
  out = std::move(step);
  return {};
}

}  // namespace base::json

namespace tabulorix::json {

std::expected<StepKind, j::JsonError> step_kind_from_json_value(
    std::span<const StepMember> members) {
  const j::Value* tag = nullptr;
  for (const auto& [key, v] : members)
    if (key == "type") tag = v;
  if (!tag) return j::fail(j::missing_field_message("type"));
  auto which = step_tag_from_value(*tag);
  if (!which) return std::unexpected(std::move(which.error()));

  Seen seen;
  j::Status s;
  switch (*which) {
    case StepKind::Kind::Command: {
      StepKind::Command c;
      for (const auto& [key, v] : members) {
        if (key == "id") {
          seen.mark(0);
          s = j::Codec<std::string>::from_value(*v, c.id);
        } else if (key == "params") {
          c.params = *v;
        }
        if (!s) return std::unexpected(std::move(s.error()));
      }
      if (!seen.has(0)) return j::fail(j::missing_field_message("id"));
      return StepKind(std::move(c));
    }
    case StepKind::Kind::Repeat: {
      StepKind::Repeat r;
      for (const auto& [key, v] : members) {
        if (key == "over") {
          seen.mark(0);
          s = j::Codec<std::string>::from_value(*v, r.over);
        } else if (key == "of") {
          s = unit_name_from_value(*v, r.of);
        } else if (key == "max") {
          s = j::Codec<std::uint32_t>::from_value(*v, r.max);
        } else if (key == "body") {
          s = read_steps(*v, r.body);
        }
        if (!s) return std::unexpected(std::move(s.error()));
      }
      if (!seen.has(0)) return j::fail(j::missing_field_message("over"));
      return StepKind(std::move(r));
    }
    case StepKind::Kind::If: {
      StepKind::If i;
      for (const auto& [key, v] : members) {
        if (key == "cell") {
          seen.mark(0);
          s = j::Codec<std::string>::from_value(*v, i.cell);
        } else if (key == "op") {
          seen.mark(1);
          s = unit_name_from_value(*v, i.op);
        } else if (key == "value") {
          i.value = *v;
        } else if (key == "then") {
          s = read_steps(*v, i.then_steps);
        } else if (key == "else") {
          s = read_steps(*v, i.else_steps);
        }
        if (!s) return std::unexpected(std::move(s.error()));
      }
      if (!seen.has(0)) return j::fail(j::missing_field_message("cell"));
      if (!seen.has(1)) return j::fail(j::missing_field_message("op"));
      return StepKind(std::move(i));
    }
    case StepKind::Kind::Stop: {
      StepKind::Stop st;
      for (const auto& [key, v] : members) {
        if (key == "message")
          s = j::Codec<std::string>::from_value(*v, st.message);
        else if (key == "rollback")
          s = j::Codec<bool>::from_value(*v, st.rollback);
        if (!s) return std::unexpected(std::move(s.error()));
      }
      return StepKind(std::move(st));
    }
  }
  return j::fail(j::missing_field_message("type"));
}

std::expected<std::vector<Step>, j::JsonError> steps_from_json_value(const j::Value& v) {
  return j::from_json_value<std::vector<Step>>(v);
}
std::expected<Step, j::JsonError> step_from_json_value(const j::Value& v) {
  return j::from_json_value<Step>(v);
}

j::Status json_write_macro(j::Writer& w, const model::Macro& macro) {
  return j::Codec<model::Macro>::write(w, macro);
}
j::Status json_write_macro_list(j::Writer& w, const std::vector<model::Macro>& macros) {
  return j::Codec<std::vector<model::Macro>>::write(w, macros);
}
j::Status json_write_named_input(j::Writer& w, const model::NamedInput& input) {
  return j::Codec<model::NamedInput>::write(w, input);
}
j::Status json_write_output_rule(j::Writer& w, const model::OutputRule& rule) {
  return j::Codec<model::OutputRule>::write(w, rule);
}
j::Status json_write_col_type(j::Writer& w, model::ColType type) {
  return j::Codec<model::ColType>::write(w, type);
}
j::Status json_write_on_conflict(j::Writer& w, model::OnConflict on_conflict) {
  return j::Codec<model::OnConflict>::write(w, on_conflict);
}
j::Status json_write_step(j::Writer& w, const Step& step) { return j::Codec<Step>::write(w, step); }

j::ValueResult macro_to_json_value(const model::Macro& macro) { return j::to_json_value(macro); }
j::ValueResult named_input_to_json_value(const model::NamedInput& input) {
  return j::to_json_value(input);
}
j::ValueResult output_rule_to_json_value(const model::OutputRule& rule) {
  return j::to_json_value(rule);
}
j::ValueResult col_type_to_json_value(model::ColType type) { return j::to_json_value(type); }
j::ValueResult on_conflict_to_json_value(model::OnConflict on_conflict) {
  return j::to_json_value(on_conflict);
}
j::ValueResult step_to_json_value(const Step& step) { return j::to_json_value(step); }

std::expected<model::Macro, j::JsonError> macro_from_json_value(const j::Value& v) {
  return j::from_json_value<model::Macro>(v);
}
std::expected<model::NamedInput, j::JsonError> named_input_from_json_value(const j::Value& v) {
  return j::from_json_value<model::NamedInput>(v);
}
std::expected<model::OutputRule, j::JsonError> output_rule_from_json_value(const j::Value& v) {
  return j::from_json_value<model::OutputRule>(v);
}
std::expected<model::InputKind, j::JsonError> input_kind_from_json_value(const j::Value& v) {
  return j::from_json_value<model::InputKind>(v);
}
std::expected<model::ColType, j::JsonError> col_type_from_json_value(const j::Value& v) {
  return j::from_json_value<model::ColType>(v);
}
std::expected<model::OnConflict, j::JsonError> on_conflict_from_json_value(const j::Value& v) {
  return j::from_json_value<model::OnConflict>(v);
}

std::expected<void, std::string> check_macro_size(const model::Macro& macro) {
  auto v = macro_to_json_value(macro);
  if (!v) return std::unexpected(v.error().display());
  const std::string text = j::print_value(*v, j::Layout::Compact);
  // Characters, not bytes: every byte that does not continue a UTF-8 sequence starts one.
  std::size_t chars = 0;
  for (const char c : text) chars += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  if (chars > kMaxMacroChars)
    return std::unexpected(
        fmt::format("This macro is too large to keep in the workbook ({} characters at most).",
                    kMaxMacroChars));
  return {};
}

namespace {

constexpr std::uint32_t kMacroFormat = 1;

// The "v" of a stored value that is an object with an unsigned integer there.
std::optional<std::uint64_t> stored_version(const j::Value& v) {
  const j::Object* obj = v.as_object();
  if (!obj) return std::nullopt;
  const j::Value* ver = obj->find("v");
  if (!ver) return std::nullopt;
  const j::Number* n = ver->as_number();
  if (!n || n->repr != j::Number::Repr::U64) return std::nullopt;
  return n->u;
}

// A stored step list before it is read: lists of objects all the way down, and Repeat and If
// steps (those with nested lists) no deeper than kMaxStepNesting, the top-level list being depth 1.
// The depth stops the walk long before the value's own nesting could.
std::expected<void, std::string> check_step_tree(const j::Value& steps, std::size_t depth) {
  const j::Array* list = steps.as_array();
  if (!list) return std::unexpected(std::string("`steps` must be a list."));
  for (const j::Value& step : *list) {
    const j::Object* obj = step.as_object();
    if (!obj) return std::unexpected(std::string("Every step must be an object."));
    const j::Value* nested[] = {obj->find("body"), obj->find("then"), obj->find("else")};
    if (!nested[0] && !nested[1] && !nested[2]) continue;
    if (depth > kMaxStepNesting)
      return std::unexpected(
          fmt::format("Repeat and If steps can nest at most {} deep.", kMaxStepNesting));
    for (const j::Value* inner : nested)
      if (inner)
        if (auto ok = check_step_tree(*inner, depth + 1); !ok) return ok;
  }
  return {};
}

}  // namespace

std::expected<model::Macro, std::string> macro_from_stored_value(const j::Value& v) {
  if (auto ver = stored_version(v); ver && *ver > kMacroFormat)
    return std::unexpected(fmt::format(
        "This macro was made by a newer version of Tabulorix (macro format {}); this version "
        "reads format {}.",
        *ver, kMacroFormat));
  if (const j::Object* obj = v.as_object())
    if (const j::Value* steps = obj->find("steps"))
      if (auto ok = check_step_tree(*steps, 1); !ok) return std::unexpected(std::move(ok.error()));
  auto m = macro_from_json_value(v);
  if (!m) return std::unexpected("This isn't a valid macro: " + m.error().display());
  m->name = std::string(base::trim_white_space(m->name));
  if (auto ok = check_macro_size(*m); !ok) return std::unexpected(std::move(ok.error()));
  return std::move(*m);
}

std::vector<std::string> load_stored_macros(model::Workbook& workbook) {
  std::vector<j::Value> pending = std::move(workbook.macro_values);
  workbook.macro_values.clear();
  std::vector<model::Macro> read;
  std::vector<j::Value> kept;
  std::size_t unread = 0;
  for (std::size_t i = 0; i < pending.size(); ++i) {
    if (i >= kMaxStoredMacros) {
      ++unread;
      continue;
    }
    if (auto ver = stored_version(pending[i]); ver && *ver > kMacroFormat) {
      kept.push_back(std::move(pending[i]));
      continue;
    }
    auto m = macro_from_stored_value(pending[i]);
    if (m)
      read.push_back(std::move(*m));
    else
      ++unread;
  }
  if (!read.empty()) {
    if (!workbook.macros) workbook.macros = base::make_arc<std::vector<model::Macro>>();
    auto& list = workbook.macros.make_mut();
    for (model::Macro& m : read) list.push_back(std::move(m));
  }
  std::vector<std::string> notices;
  if (!kept.empty()) {
    if (!workbook.newer_macros) workbook.newer_macros = base::make_arc<std::vector<j::Value>>();
    auto& list = workbook.newer_macros.make_mut();
    for (j::Value& v : kept) list.push_back(std::move(v));
    const bool one = kept.size() == 1;
    notices.push_back(
        fmt::format("{} macro{} in the workbook {} made by a newer version of Tabulorix: this "
                    "version can't show or run {}, and saving keeps {} unchanged.",
                    kept.size(), one ? "" : "s", one ? "was" : "were", one ? "it" : "them",
                    one ? "it" : "them"));
  }
  if (unread != 0) {
    const bool one = unread == 1;
    notices.push_back(fmt::format(
        "{} macro{} in the workbook couldn't be opened: {} damaged or over the limits ({} macros, "
        "{} steps each, Repeat and If nested {} deep).",
        unread, one ? "" : "s", one ? "it is" : "they are", kMaxStoredMacros, kMaxMacroSteps,
        kMaxStepNesting));
  }
  return notices;
}

}  // namespace tabulorix::json

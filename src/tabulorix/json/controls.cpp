#include "tabulorix/json/controls.h"

#include <optional>

namespace j = base::json;
using tabulorix::model::ActionInput;
using tabulorix::model::ControlAction;

namespace {

constexpr std::string_view kInputNames[] = {"selection", "fixed"};
constexpr j::EnumDesc kInput{"ActionInput", kInputNames};
constexpr std::string_view kActionNames[] = {"macro", "command"};
constexpr j::EnumDesc kAction{"ControlAction", kActionNames};
constexpr std::string_view kMacroLength = "struct variant ControlAction::Macro with 3 elements";
constexpr std::string_view kCommandLength = "struct variant ControlAction::Command with 2 elements";

std::expected<ControlAction::Kind, j::JsonError> tag_from_value(const j::Value& v) {
  const std::string* s = v.as_string();
  if (!s) return j::fail(j::invalid_type_message(j::describe_value(v), "variant identifier"));
  const int idx = kAction.find(*s);
  if (idx < 0) return j::fail(kAction.unknown_variant(*s));
  return static_cast<ControlAction::Kind>(idx);
}

// The parameters are kept as compact text; a text that does not parse is written as null.
j::Value params_value(const std::string& text) {
  auto v = j::parse_value(text);
  return v ? std::move(*v) : j::Value();
}

std::expected<ControlAction, j::JsonError> from_entries(
    ControlAction::Kind kind, std::span<const tabulorix::json::HeldEntry> entries) {
  return kind == ControlAction::Kind::macro
             ? tabulorix::json::control_action_macro_from_json_value(entries)
             : tabulorix::json::control_action_command_from_json_value(entries);
}

// Marks `key` seen; a second time is the duplicate-field error.
j::Status see(bool& seen, std::string_view key) {
  if (seen) return j::fail(j::duplicate_field_message(key));
  seen = true;
  return {};
}

}  // namespace

namespace base::json {

Status Codec<ActionInput>::read(Reader& r, ActionInput& out) {
  Value v;
  if (auto s = Codec<Value>::read(r, v); !s) return s;
  if (auto s = from_value(v, out); !s)
    return std::unexpected(r.error(std::move(s.error().message)));
  return {};
}

Status Codec<ActionInput>::write(Writer& w, const ActionInput& in) {
  if (!in.fixed) {
    w.string("selection");
    return {};
  }
  w.begin_object();
  w.key("fixed");
  w.string(*in.fixed);
  w.end_object();
  return {};
}

ValueResult Codec<ActionInput>::to_value(const ActionInput& in) {
  if (!in.fixed) return Value("selection");
  Object obj;
  obj.set("fixed", Value(*in.fixed));
  return Value(std::move(obj));
}

Status Codec<ActionInput>::from_value(const Value& v, ActionInput& out) {
  // The variant index stands for its name.
  if (const Number* n = v.as_number(); n && n->repr == Number::Repr::U64) {
    if (n->u == 0) {
      out = ActionInput{};
      return {};
    }
    if (n->u == 1) return fail(invalid_type_message("unit variant", "newtype variant"));
    return fail(invalid_value_message("integer `" + format_unsigned(n->u) + "`",
                                      "variant index 0 <= i < 2"));
  }
  auto var = variant_from_value(v, kInput);
  if (!var) return std::unexpected(std::move(var.error()));
  if (var->index == 0) {
    if (auto s = unit_payload_from_value(var->payload); !s) return s;
    out = ActionInput{};
    return {};
  }
  if (!var->payload) return fail(invalid_type_message("unit variant", "newtype variant"));
  std::string fixed;
  if (auto s = Codec<std::string>::from_value(*var->payload, fixed); !s) return s;
  out = ActionInput{std::move(fixed)};
  return {};
}

Status Codec<ControlAction>::read(Reader& r, ControlAction& out) {
  auto a = tabulorix::json::json_read_control_action(r);
  if (!a) return std::unexpected(std::move(a.error()));
  out = std::move(*a);
  return {};
}

Status Codec<ControlAction>::write(Writer& w, const ControlAction& a) {
  w.begin_object();
  w.key("type");
  if (const auto* m = a.get_if<ControlAction::Macro>()) {
    w.string("macro");
    w.key("name");
    w.string(m->name);
    w.key("input");
    if (auto s = Codec<ActionInput>::write(w, m->input); !s) return s;
    if (m->output) {
      w.key("output");
      w.string(*m->output);
    }
  } else {
    const auto& c = std::get<ControlAction::Command>(a.data);
    w.string("command");
    w.key("id");
    w.string(c.id);
    w.key("params");
    w.value(params_value(c.params));
  }
  w.end_object();
  return {};
}

ValueResult Codec<ControlAction>::to_value(const ControlAction& a) {
  Object obj;
  if (const auto* m = a.get_if<ControlAction::Macro>()) {
    obj.set("type", Value("macro"));
    obj.set("name", Value(m->name));
    auto in = Codec<ActionInput>::to_value(m->input);
    if (!in) return in;
    obj.set("input", std::move(*in));
    if (m->output) obj.set("output", Value(*m->output));
  } else {
    const auto& c = std::get<ControlAction::Command>(a.data);
    obj.set("type", Value("command"));
    obj.set("id", Value(c.id));
    obj.set("params", params_value(c.params));
  }
  return Value(std::move(obj));
}

Status Codec<ControlAction>::from_value(const Value& v, ControlAction& out) {
  std::expected<ControlAction, JsonError> a;
  if (const Object* obj = v.as_object())
    a = tabulorix::json::control_action_from_json_object(*obj);
  else if (const Array* arr = v.as_array())
    a = tabulorix::json::control_action_from_json_array(*arr);
  else
    return fail(invalid_type_message(describe_value(v), expecting()));
  if (!a) return std::unexpected(std::move(a.error()));
  out = std::move(*a);
  return {};
}

}  // namespace base::json

namespace tabulorix::json {

namespace {

using j::read_one;

// An error of the held-back content, placed where the reader stands.
template <class T>
std::expected<T, j::JsonError> placed(j::Reader& r, std::expected<T, j::JsonError> v) {
  if (!v && !v.error().position) return std::unexpected(r.error(std::move(v.error().message)));
  return v;
}

}  // namespace

std::expected<model::FormControl, j::JsonError> json_read_form_control(j::Reader& r) {
  return read_one<model::FormControl>(r);
}
std::expected<std::vector<model::FormControl>, j::JsonError> json_read_form_control_list(
    j::Reader& r) {
  return read_one<std::vector<model::FormControl>>(r);
}
std::expected<model::ControlKind, j::JsonError> json_read_control_kind(j::Reader& r) {
  return read_one<model::ControlKind>(r);
}

std::expected<ControlAction, j::JsonError> json_read_control_action(j::Reader& r) {
  const int c = r.peek();
  if (c == '[') {
    j::Value v;
    if (auto s = j::Codec<j::Value>::read(r, v); !s) return std::unexpected(std::move(s.error()));
    return placed(r, control_action_from_json_array(*v.as_array()));
  }
  if (c != '{') return std::unexpected(r.invalid_type(j::Codec<ControlAction>::expecting()));
  if (auto s = r.begin_object(); !s) return std::unexpected(std::move(s.error()));
  std::optional<ControlAction::Kind> kind;
  std::vector<std::pair<std::string, j::Value>> held;
  bool first = true;
  std::string_view key;
  while (true) {
    auto more = r.next_key(first, key);
    if (!more) return std::unexpected(std::move(more.error()));
    if (!*more) break;
    if (key == "type") {
      if (kind) return std::unexpected(r.error(j::duplicate_field_message("type")));
      if (auto s = r.colon(); !s) return std::unexpected(std::move(s.error()));
      j::Value tag;
      if (auto s = j::Codec<j::Value>::read(r, tag); !s)
        return std::unexpected(std::move(s.error()));
      auto k = placed(r, tag_from_value(tag));
      if (!k) return std::unexpected(std::move(k.error()));
      kind = *k;
      continue;
    }
    std::string owned(key);  // the key's text may live in the reader's scratch buffer
    if (auto s = r.colon(); !s) return std::unexpected(std::move(s.error()));
    j::Value v;
    if (auto s = j::Codec<j::Value>::read(r, v); !s) return std::unexpected(std::move(s.error()));
    held.emplace_back(std::move(owned), std::move(v));
  }
  if (!kind) return std::unexpected(r.error(j::missing_field_message("type")));
  std::vector<HeldEntry> entries;
  entries.reserve(held.size());
  for (const auto& [k, v] : held) entries.emplace_back(k, &v);
  return placed(r, from_entries(*kind, entries));
}

std::expected<ControlAction, j::JsonError> control_action_from_json_object(const j::Object& obj) {
  std::optional<ControlAction::Kind> kind;
  std::vector<HeldEntry> entries;
  for (const auto& [key, v] : obj) {
    if (key == "type") {
      auto k = tag_from_value(v);
      if (!k) return std::unexpected(std::move(k.error()));
      kind = *k;
    } else {
      entries.emplace_back(key, &v);
    }
  }
  if (!kind) return j::fail(j::missing_field_message("type"));
  return from_entries(*kind, entries);
}

std::expected<ControlAction, j::JsonError> control_action_from_json_array(const j::Array& arr) {
  if (arr.empty()) return j::fail(j::missing_field_message("type"));
  auto kind = tag_from_value(arr[0]);
  if (!kind) return std::unexpected(std::move(kind.error()));
  const std::span<const j::Value> fields(arr.data() + 1, arr.size() - 1);
  return *kind == ControlAction::Kind::macro ? control_action_macro_from_json_array(fields)
                                             : control_action_command_from_json_array(fields);
}

std::expected<ControlAction, j::JsonError> control_action_macro_from_json_value(
    std::span<const HeldEntry> entries) {
  ControlAction::Macro m;
  bool seen_name = false, seen_input = false, seen_output = false;
  for (const auto& [key, v] : entries) {
    j::Status s;
    if (key == "name") {
      s = see(seen_name, key);
      if (s) s = j::Codec<std::string>::from_value(*v, m.name);
    } else if (key == "input") {
      s = see(seen_input, key);
      if (s) s = j::Codec<ActionInput>::from_value(*v, m.input);
    } else if (key == "output") {
      s = see(seen_output, key);
      if (s) s = j::Codec<std::optional<std::string>>::from_value(*v, m.output);
    }
    if (!s) return std::unexpected(std::move(s.error()));
  }
  if (!seen_name) return j::fail(j::missing_field_message("name"));
  return ControlAction(std::move(m));
}

std::expected<ControlAction, j::JsonError> control_action_command_from_json_value(
    std::span<const HeldEntry> entries) {
  ControlAction::Command c;
  bool seen_id = false, seen_params = false;
  for (const auto& [key, v] : entries) {
    j::Status s;
    if (key == "id") {
      s = see(seen_id, key);
      if (s) s = j::Codec<std::string>::from_value(*v, c.id);
    } else if (key == "params") {
      s = see(seen_params, key);
      if (s) c.params = j::print_value(*v, j::Layout::Compact);
    }
    if (!s) return std::unexpected(std::move(s.error()));
  }
  if (!seen_id) return j::fail(j::missing_field_message("id"));
  return ControlAction(std::move(c));
}

std::expected<ControlAction, j::JsonError> control_action_macro_from_json_array(
    std::span<const j::Value> fields) {
  if (fields.empty()) return j::fail(j::invalid_length_message(0, kMacroLength));
  if (fields.size() > 3)
    return j::fail(j::invalid_length_message(fields.size(), "fewer elements in array"));
  ControlAction::Macro m;
  if (auto s = j::Codec<std::string>::from_value(fields[0], m.name); !s)
    return std::unexpected(std::move(s.error()));
  if (fields.size() > 1)
    if (auto s = j::Codec<ActionInput>::from_value(fields[1], m.input); !s)
      return std::unexpected(std::move(s.error()));
  if (fields.size() > 2)
    if (auto s = j::Codec<std::optional<std::string>>::from_value(fields[2], m.output); !s)
      return std::unexpected(std::move(s.error()));
  return ControlAction(std::move(m));
}

std::expected<ControlAction, j::JsonError> control_action_command_from_json_array(
    std::span<const j::Value> fields) {
  if (fields.empty()) return j::fail(j::invalid_length_message(0, kCommandLength));
  if (fields.size() > 2)
    return j::fail(j::invalid_length_message(fields.size(), "fewer elements in array"));
  ControlAction::Command c;
  if (auto s = j::Codec<std::string>::from_value(fields[0], c.id); !s)
    return std::unexpected(std::move(s.error()));
  if (fields.size() > 1) c.params = j::print_value(fields[1], j::Layout::Compact);
  return ControlAction(std::move(c));
}

j::Status json_write_form_control(j::Writer& w, const model::FormControl& c) {
  return j::Codec<model::FormControl>::write(w, c);
}
j::Status json_write_control_action(j::Writer& w, const ControlAction& a) {
  return j::Codec<ControlAction>::write(w, a);
}
j::ValueResult form_control_to_json_value(const model::FormControl& c) {
  return j::to_json_value(c);
}
j::ValueResult control_action_to_json_value(const ControlAction& a) { return j::to_json_value(a); }
j::ValueResult control_kind_to_json_value(model::ControlKind kind) {
  return j::to_json_value(kind);
}

}  // namespace tabulorix::json

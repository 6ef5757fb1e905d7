#include "tabulorix/engine/commands/file/stored_macros.h"

#include <algorithm>

#include "base/json/reader.h"
#include "base/json/writer.h"
#include "base/unicode.h"
#include "tabulorix/engine/hidden_data.h"
#include "tabulorix/json/controls.h"
#include "tabulorix/json/macros.h"
#include "tabulorix/model/workbook.h"

namespace tabulorix::engine {
namespace {

constexpr std::string_view kMacroKeyPrefix = "macro_";

std::optional<std::string> key_of(const DataName& name) {
  if (const auto* whole = std::get_if<WholeDataName>(&name)) return whole->key;
  if (const auto* chunk = std::get_if<ChunkDataName>(&name)) return chunk->key;
  return std::nullopt;
}

// The number of "macro_{n}", or none for any other key.
std::optional<std::uint64_t> macro_key_number(std::string_view key) {
  const std::string lower = base::ascii_to_lower(key);
  if (!lower.starts_with(kMacroKeyPrefix) || lower.size() == kMacroKeyPrefix.size())
    return std::nullopt;
  std::uint64_t n = 0;
  for (const char c : std::string_view(lower).substr(kMacroKeyPrefix.size())) {
    if (!base::ascii_is_digit(c) || __builtin_mul_overflow(n, 10u, &n) ||
        __builtin_add_overflow(n, std::uint64_t(c - '0'), &n))
      return std::nullopt;
  }
  return n;
}

}  // namespace

std::expected<std::optional<model::Workbook>, std::string> store_macros(
    const model::Workbook& workbook) {
  const bool own = workbook.macros && !workbook.macros->empty();
  const bool newer = workbook.newer_macros && !workbook.newer_macros->empty();
  if (!own && !newer) return std::optional<model::Workbook>();
  std::vector<std::string> reserved;
  for (const model::DefinedName& n : workbook.names)
    if (!n.scope && !n.hidden)
      if (auto key = key_of(parse_hidden_data_name(n.name)))
        reserved.push_back(base::ascii_to_lower(*key));
  std::uint64_t counter = 0;
  auto next_key = [&] {
    for (;;) {
      std::string key = std::string(kMacroKeyPrefix) + std::to_string(counter++);
      if (std::find(reserved.begin(), reserved.end(), key) == reserved.end()) return key;
    }
  };
  std::vector<std::pair<std::string, std::string>> entries;
  if (own)
    for (const model::Macro& m : *workbook.macros) {
      auto value = json::macro_to_json_value(m);
      if (!value) return std::unexpected("This macro can't be saved: " + value.error().display());
      entries.emplace_back(next_key(),
                           base::json::print_value(*value, base::json::Layout::Compact));
    }
  if (newer)
    for (const base::json::Value& v : *workbook.newer_macros)
      entries.emplace_back(next_key(), base::json::print_value(v, base::json::Layout::Compact));
  model::Workbook copy = workbook;
  if (auto error = store_hidden_data(copy, entries)) return std::unexpected(std::move(*error));
  return std::optional<model::Workbook>(std::move(copy));
}

void collect_stored_macros(model::Workbook& workbook) {
  std::vector<std::pair<std::uint64_t, std::string>> keys;
  for (const model::DefinedName& n : workbook.names) {
    if (n.scope || !n.hidden) continue;
    auto key = key_of(parse_hidden_data_name(n.name));
    if (!key) continue;
    auto number = macro_key_number(*key);
    if (!number) continue;
    const std::string lower = base::ascii_to_lower(*key);
    if (std::none_of(keys.begin(), keys.end(), [&](const auto& k) { return k.second == lower; }))
      keys.emplace_back(*number, lower);
  }
  if (keys.empty()) return;
  std::sort(keys.begin(), keys.end());
  std::vector<std::string> lower_keys;
  for (const auto& [number, key] : keys) {
    lower_keys.push_back(key);
    auto text = read_hidden_data(workbook, key);
    if (!text) continue;
    auto value = base::json::parse_value(*text);
    // A damaged text still reaches the loader, which reports what it can't read.
    workbook.macro_values.push_back(value ? std::move(*value) : base::json::Value(*text));
  }
  remove_stale_data_names(workbook.names.make_mut(), lower_keys);
}

namespace {
constexpr std::string_view kControlActionsKey = "control_actions";
}  // namespace

std::expected<std::optional<model::Workbook>, std::string> store_control_actions(
    const model::Workbook& workbook) {
  base::json::Array list;
  for (std::size_t s = 0; s < workbook.sheets.size(); ++s) {
    const auto& controls = workbook.sheets[s]->controls;
    for (std::size_t i = 0; i < controls.size(); ++i) {
      if (!controls[i].action) continue;
      auto action = json::control_action_to_json_value(*controls[i].action);
      if (!action)
        return std::unexpected("A control's action can't be saved: " + action.error().display());
      base::json::Object entry;
      entry.set("sheet", base::json::Value::u64(s));
      entry.set("index", base::json::Value::u64(i));
      entry.set("action", std::move(*action));
      list.push_back(base::json::Value(std::move(entry)));
    }
  }
  if (list.empty()) return std::optional<model::Workbook>();
  model::Workbook copy = workbook;
  if (auto error = write_hidden_json(copy, kControlActionsKey, base::json::Value(std::move(list))))
    return std::unexpected(std::move(*error));
  return std::optional<model::Workbook>(std::move(copy));
}

void load_control_actions(model::Workbook& workbook) {
  auto stored = read_hidden_json(workbook, kControlActionsKey);
  if (!stored) return;
  if (const auto* list = stored->as_array())
    for (const base::json::Value& entry : *list) {
      const auto* o = entry.as_object();
      const auto* sheet = o ? o->find("sheet") : nullptr;
      const auto* index = o ? o->find("index") : nullptr;
      const auto* action = o ? o->find("action") : nullptr;
      const auto* s = sheet ? sheet->as_number() : nullptr;
      const auto* i = index ? index->as_number() : nullptr;
      const auto* a = action ? action->as_object() : nullptr;
      if (!s || !i || !a || s->repr != base::json::Number::Repr::U64 ||
          i->repr != base::json::Number::Repr::U64 || s->u >= workbook.sheets.size() ||
          i->u >= workbook.sheets[s->u]->controls.size() ||
          workbook.sheets[s->u]->controls[i->u].action)
        continue;
      auto read = json::control_action_from_json_object(*a);
      if (!read) continue;
      model::sheet_make_mut(workbook, s->u).controls[i->u].action = std::move(*read);
    }
  remove_stale_data_names(workbook.names.make_mut(), {std::string(kControlActionsKey)});
}

std::expected<std::optional<model::Workbook>, std::string> store_engine_data(
    const model::Workbook& workbook) {
  auto macros = store_macros(workbook);
  if (!macros) return macros;
  auto actions = store_control_actions(*macros ? **macros : workbook);
  if (!actions) return actions;
  return *actions ? std::move(actions) : std::move(macros);
}

void collect_engine_data(model::Workbook& workbook) {
  collect_stored_macros(workbook);
  load_control_actions(workbook);
}

}  // namespace tabulorix::engine

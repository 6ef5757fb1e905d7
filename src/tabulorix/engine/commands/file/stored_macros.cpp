#include "tabulorix/engine/commands/file/stored_macros.h"

#include <algorithm>

#include "base/json/reader.h"
#include "base/json/writer.h"
#include "base/unicode.h"
#include "tabulorix/engine/hidden_data.h"
#include "tabulorix/json/macros.h"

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

}  // namespace tabulorix::engine

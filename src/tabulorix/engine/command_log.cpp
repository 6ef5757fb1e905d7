#include "tabulorix/engine/command_log.h"

#include <algorithm>
#include <limits>

#include "base/json/writer.h"
#include "tabulorix/engine/engine_state.h"

namespace tabulorix::engine {

namespace {

std::uint64_t sat_add(std::uint64_t a, std::uint64_t b) {
  std::uint64_t r;
  return __builtin_add_overflow(a, b, &r) ? std::numeric_limits<std::uint64_t>::max() : r;
}

}  // namespace

std::uint64_t encoded_entry_size(std::string_view id, const base::json::Value& params) {
  std::string quoted;
  base::json::append_quoted(quoted, id);
  std::uint64_t n = quoted.size();
  n = sat_add(n, base::json::print_value(params, base::json::Layout::Compact).size());
  return sat_add(n, 3);
}

std::vector<std::uint64_t> history_entry_sizes(const std::vector<CommandLogEntry>& entries) {
  std::vector<std::uint64_t> out;
  out.reserve(entries.size());
  for (const auto& e : entries) out.push_back(encoded_entry_size(e.id, e.params));
  return out;
}

void append_command_log(CommandLog& log, std::string id, base::json::Value params) {
  if (log.sizes.size() != log.entries.size()) {
    log.sizes = history_entry_sizes(log.entries);
    log.total = 0;
    for (auto s : log.sizes) log.total = sat_add(log.total, s);
  }
  std::uint64_t size = encoded_entry_size(id, params);
  log.entries.push_back(CommandLogEntry{std::move(id), std::move(params)});
  log.sizes.push_back(size);
  log.total = sat_add(log.total, size);

  std::size_t marked = 0;
  std::uint64_t marked_bytes = 0;
  if (log.entries.size() > kCommandLogMaxEntries) {
    marked = log.entries.size() - kCommandLogKeptEntries;
    for (std::size_t i = 0; i < marked; ++i) marked_bytes = sat_add(marked_bytes, log.sizes[i]);
  }
  if (log.total > kCommandLogMaxBytes) {
    while (log.total - std::min(log.total, marked_bytes) > kCommandLogKeptBytes &&
           marked + 1 < log.entries.size()) {
      marked_bytes = sat_add(marked_bytes, log.sizes[marked]);
      ++marked;
    }
  }
  if (marked == 0) return;
  log.entries.erase(log.entries.begin(), log.entries.begin() + std::ptrdiff_t(marked));
  log.sizes.erase(log.sizes.begin(), log.sizes.begin() + std::ptrdiff_t(marked));
  log.total = 0;
  for (auto s : log.sizes) log.total = sat_add(log.total, s);
  if (log.recording_start) *log.recording_start -= std::min(*log.recording_start, marked);
}

void truncate_command_log(EngineState& engine, std::size_t n) {
  CommandLog& log = engine.command_log;
  if (log.sizes.size() == log.entries.size()) {
    if (log.sizes.size() > n) log.sizes.resize(n);
    log.total = 0;
    for (auto s : log.sizes) log.total = sat_add(log.total, s);
  }
  if (log.entries.size() > n) log.entries.resize(n);
  if (log.recording_start) *log.recording_start = std::min(*log.recording_start, n);
}

bool is_password_key(std::string_view key) {
  return key == "password" || (key.size() >= 8 && key.substr(key.size() - 8) == "Password");
}

std::vector<base::json::Object::Member> collect_unredacted_entries(
    const base::json::Object& object) {
  std::vector<base::json::Object::Member> out;
  for (const auto& [key, value] : object)
    if (!is_password_key(key)) out.emplace_back(key, value);
  return out;
}

base::json::Value recorded_params(const base::json::Value& params) {
  const auto* obj = params.as_object();
  if (!obj) return params;
  return base::json::Value(base::json::Object::from_members(collect_unredacted_entries(*obj)));
}

std::string snake_case_key(std::string_view key) {
  if (key.empty() || key[0] < 'a' || key[0] > 'z') return std::string(key);
  std::string out;
  out.reserve(key.size() + 4);
  for (char c : key) {
    if (c >= 'A' && c <= 'Z') {
      out.push_back('_');
      out.push_back(char(c - 'A' + 'a'));
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::vector<base::json::Object::Member> collect_snake_case_entries(
    const base::json::Object& object) {
  std::vector<base::json::Object::Member> out;
  for (const auto& [key, value] : object)
    out.emplace_back(snake_case_key(key), snake_case_keys(value));
  return out;
}

base::json::Value snake_case_keys(const base::json::Value& value) {
  const auto* obj = value.as_object();
  if (!obj) return value;
  // Of two keys that convert alike, the later entry (greater source key) wins.
  base::json::Object out;
  for (auto& [key, v] : collect_snake_case_entries(*obj)) out.set(std::move(key), std::move(v));
  return base::json::Value(std::move(out));
}

std::vector<std::string> default_recent_functions() {
  return {"SUM", "AVERAGE", "IF", "COUNT", "MAX", "MIN", "SUMIF", "XLOOKUP", "PMT", "TODAY"};
}

namespace {

constexpr std::size_t kRecentFunctions = 10;

void collect_function_names(std::string_view text, std::vector<std::string>& out) {
  if (!text.starts_with('=')) return;
  bool in_string = false;
  std::size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c == '"') {
      in_string = !in_string;
      ++i;
      continue;
    }
    auto is_name_char = [](char ch) {
      return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') ||
             ch == '.' || ch == '_';
    };
    if (in_string || !((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) {
      ++i;
      continue;
    }
    std::size_t start = i;
    while (i < text.size() && is_name_char(text[i])) ++i;
    if (i < text.size() && text[i] == '(') {
      std::string name(text.substr(start, i - start));
      for (auto& ch : name)
        if (ch >= 'a' && ch <= 'z') ch = char(ch - 'a' + 'A');
      out.push_back(std::move(name));
    }
  }
}

void collect_from_value(const base::json::Value& v, std::vector<std::string>& out) {
  if (const auto* s = v.as_string()) {
    collect_function_names(*s, out);
  } else if (const auto* a = v.as_array()) {
    for (const auto& e : *a) collect_from_value(e, out);
  }
}

}  // namespace

void note_used_functions(std::vector<std::string>& recent, std::string_view id,
                         const base::json::Value& params) {
  if (!id.starts_with("cell.") && !id.starts_with("range.")) return;
  const auto* obj = params.as_object();
  if (!obj) return;
  std::vector<std::string> names;
  for (const char* key : {"formula", "values", "value", "input"})
    if (const auto* v = obj->find(key)) collect_from_value(*v, names);
  for (auto& name : names) {
    std::erase(recent, name);
    recent.insert(recent.begin(), std::move(name));
  }
  if (recent.size() > kRecentFunctions) recent.resize(kRecentFunctions);
}

}  // namespace tabulorix::engine

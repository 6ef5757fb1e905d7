#pragma once
// The command log: id and redacted parameters of every successful recordable command, with the
// encoded size of each entry. Trimmed to 5,000 entries past 10,000, and to 32 MiB past 64 MiB.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/json/value.h"
#include "tabulorix/engine/command_types.h"

namespace tabulorix::engine {

inline constexpr std::size_t kCommandLogMaxEntries = 10'000;
inline constexpr std::size_t kCommandLogKeptEntries = 5'000;
inline constexpr std::uint64_t kCommandLogMaxBytes = 67'108'864;
inline constexpr std::uint64_t kCommandLogKeptBytes = 33'554'432;

struct CommandLogEntry {
  std::string id;
  base::json::Value params;
};

struct CommandLog {
  std::vector<CommandLogEntry> entries;
  std::vector<std::uint64_t> sizes;  // parallel to entries
  std::uint64_t total = 0;
  std::optional<std::size_t> recording_start;  // set by automate.recordActions
};

// Bytes of the compact JSON text [id,params]; saturating.
std::uint64_t encoded_entry_size(std::string_view id, const base::json::Value& params);
std::vector<std::uint64_t> history_entry_sizes(const std::vector<CommandLogEntry>& entries);

// Appends one entry and trims by count and by size.
void append_command_log(CommandLog& log, std::string id, base::json::Value params);
void truncate_command_log(EngineState& engine, std::size_t n);

// ---- Parameter transforms ----

// The top-level keys "password" and those ending in "Password" (case-sensitive) are left out.
bool is_password_key(std::string_view key);
std::vector<base::json::Object::Member> collect_unredacted_entries(
    const base::json::Object& object);
// The parameters as the log and the recording keep them: an object without its password members;
// any other value unchanged.
base::json::Value recorded_params(const base::json::Value& params);
// camelCase keys of objects (not inside arrays) become snake_case, recursively.
std::vector<base::json::Object::Member> collect_snake_case_entries(
    const base::json::Object& object);
base::json::Value snake_case_keys(const base::json::Value& value);
std::string snake_case_key(std::string_view key);

// The worksheet functions named in the texts of "formula", "values", "value" and "input" of a
// "cell." or "range." command go to the front of the recently used list.
void note_used_functions(std::vector<std::string>& recent, std::string_view id,
                         const base::json::Value& params);
std::vector<std::string> default_recent_functions();

}  // namespace tabulorix::engine

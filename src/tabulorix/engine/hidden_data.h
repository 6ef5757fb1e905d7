#pragma once
// Engine data kept in hidden workbook-level defined names, so it travels through every file format
// that keeps names. Chunk names `_xq_{key}_{n}` hold a text split into string literals; whole
// names `_qz_{key}` hold one literal. Reading never fails: damaged data reads as none.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/json/value.h"
#include "tabulorix/model/workbook.h"

namespace tabulorix::engine {

inline constexpr std::size_t kMaxHiddenKeyBytes = 200;
inline constexpr std::size_t kMaxLiteralWeight = 255;
inline constexpr std::size_t kMaxChunkUnits = 8'192;       // UTF-16 units of one chunk formula
inline constexpr std::size_t kMaxHiddenChars = 4'194'304;  // per key, stored and read back
inline constexpr std::size_t kMaxJoinedChunkBytes = 29'360'128;

struct WholeDataName {
  std::string key;
};
struct ChunkDataName {
  std::string key;
  std::uint32_t number = 0;
};
using DataName = std::variant<std::monostate, WholeDataName, ChunkDataName>;
DataName parse_hidden_data_name(std::string_view name);

bool is_hidden_data_name(const std::vector<model::DefinedName>& names, std::string_view text);
std::optional<std::string> read_hidden_data(const model::Workbook& workbook, std::string_view key);
std::optional<base::json::Value> read_hidden_json(const model::Workbook& workbook,
                                                  std::string_view key);
// Checks everything first; on error the names are unchanged and the message is returned.
std::optional<std::string> store_hidden_data(
    model::Workbook& workbook, const std::vector<std::pair<std::string, std::string>>& entries);
std::optional<std::string> store_hidden_text(model::Workbook& workbook, std::string_view key,
                                             std::string_view text);
std::optional<std::string> write_hidden_json(model::Workbook& workbook, std::string_view key,
                                             const base::json::Value& value);
// JSON null when the name is missing, not one literal, or not JSON.
base::json::Value read_named_json(const model::Workbook& workbook, std::string_view name);
void write_named_json(model::Workbook& workbook, std::string_view name,
                      const base::json::Value& value);

// The chunk formulas a text is stored as (exposed for tests of the encoding).
std::vector<std::string> encode_hidden_chunks(std::string_view text);

// ---- Defined-name filters ----
void remove_names_equal(std::vector<model::DefinedName>& names, std::string_view name);
// Removes workbook-level whole names and hidden chunk names whose lower-cased key is in `keys`.
void remove_stale_data_names(std::vector<model::DefinedName>& names,
                             const std::vector<std::string>& keys);
bool is_not_scenarios_name(const model::DefinedName& name);

}  // namespace tabulorix::engine

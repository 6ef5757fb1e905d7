#pragma once
// Pivot tables of a package read into the model: each cache definition part read at most once
// and shared, each table part turned into a PivotTable. What cannot be shown is left as the
// plain cells already read, with a notice.

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tabulorix/core/value.h"
#include "tabulorix/model/records/pivot.h"
#include "tabulorix/xlsx/read/package.h"

namespace tabulorix::xlsx {

inline constexpr std::size_t kMaxPivotListEntries = 16'384;  // hostile parts cost bounded work

enum class CacheFieldGroup : std::uint8_t { WithoutBase = 0, WithBase = 1, NoGroup = 2 };

struct PivotCacheField {
  CacheFieldGroup group = CacheFieldGroup::NoGroup;
  std::uint32_t base = 0;
  std::uint8_t grouping = 0;  // 1-4 a date grouping, 255 one the model lacks
  std::vector<std::string> group_items;
  std::string name;
  std::vector<std::string> shared_items;
  std::optional<std::string> formula;
  bool database_field = true;
  const std::vector<std::string>& items() const {
    return group != CacheFieldGroup::NoGroup && !group_items.empty() ? group_items : shared_items;
  }
};

struct PivotCache {
  std::string source;
  std::vector<PivotCacheField> fields;
};

struct PivotReadState {
  std::map<std::uint32_t, std::string> cache_parts_by_id;
  std::map<std::string, std::optional<PivotCache>> caches;  // by part name; none: refused
  std::uint32_t next_id = 1;
};

std::map<std::uint32_t, std::string> read_pivot_cache_ids(const XlsxElement& workbook_root,
                                                          const RelList& rels);
const std::optional<PivotCache>& read_pivot_cache_part(XlsxReader& reader, PivotReadState& state,
                                                       std::string_view part,
                                                       std::string_view sheet_name);
std::string cache_item_text(const XlsxElement& item, bool date1904);
// The sheet's pivot tables, or the error that stops them.
std::expected<std::vector<model::PivotTable>, XlsxReadError> read_pivot_caches(
    XlsxReader& reader, PivotReadState& state, std::string_view sheet_part,
    std::string_view sheet_name);

}  // namespace tabulorix::xlsx

#pragma once
// Pivot caches and pivot tables written on save: each cache built afresh from the source cells,
// with its fields, statistics, shared items and (when small enough) records; each table part
// translating the model's fields by name into cache field and item indexes. Nothing here fails a
// save: a pivot table whose source does not resolve or is too large is left out.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/hash.h"
#include "tabulorix/core/value.h"
#include "tabulorix/model/workbook.h"
#include "tabulorix/xlsx/write/package_parts.h"

namespace tabulorix::xlsx {

inline constexpr std::uint64_t kMaxPivotSourceCells = 10'000'000;
inline constexpr std::uint64_t kMaxPivotRecordCells = 2'000'000;
inline constexpr std::size_t kMaxPivotSharedItems = 1'048'576;
inline constexpr int kMaxPivotNameDepth = 4;

struct PivotSourceRange {
  std::uint32_t start_row = 0, start_col = 0, end_row = 0, end_col = 0;
  std::size_t sheet = 0;
  std::string source_element;
};

std::optional<PivotSourceRange> resolve_pivot_source(const model::Workbook& wb,
                                                     std::string_view text, std::size_t sheet,
                                                     int depth);
std::string worksheet_source_element(std::string_view sheet_name, const core::RangeRef& range);

struct PivotDateGrouping {
  std::optional<std::size_t> parent;
  std::size_t base = 0;
  double start = 0, end = 0;
  model::PivotDateGroup group_by = model::PivotDateGroup::Years;
  std::vector<std::string> labels;
};

struct PivotWriteField {
  std::string name;
  std::optional<std::uint32_t> column;
  std::optional<std::string> formula;
  double min = 0, max = 0;
  bool has_blank = false, has_text = false, has_number = false, has_fraction = false,
       has_bool = false, has_error = false, has_long_text = false;
  bool keeps_items = false;
  std::vector<core::Value> items;
  base::FlatMap<std::string, std::size_t> item_index;
  std::optional<PivotDateGrouping> group;
};

struct PivotTableJob {
  std::string part_name;
  std::vector<PivotWriteField> fields;
  std::vector<std::optional<std::size_t>> axis_map;  // rows then columns
  std::size_t sheet = 0;
  std::size_t pivot = 0;
  std::uint32_t cache_id = 0;
};

struct PivotPartsState {
  std::vector<std::pair<std::uint32_t, std::string>>
      caches;  // (cache id, workbook-relative target)
  std::vector<PivotTableJob> jobs;
  std::uint32_t table_count = 0;
};

void update_cache_field_stats(PivotWriteField& field, const core::Value& value);
void apply_date_groups(std::vector<PivotWriteField>& fields, const model::PivotTable& pivot,
                       bool date1904);
std::vector<std::string> date_group_items(bool date1904, model::PivotDateGroup group_by,
                                          double start, double end);
std::string write_field_group(const PivotWriteField& field, bool date1904);
std::string write_cache_value(const core::Value& value, bool date1904, bool as_date);
// Unicode-lowercase key under which equal items meet.
std::string pivot_item_key(const core::Value& value);
std::string pivot_item_text(const core::Value& value);

void write_pivot_cache(PivotPartsState& state, const model::Workbook& wb, std::size_t sheet,
                       PackageParts& parts, RelationshipList& sheet_relationships);
std::string write_pivot_caches_element(const PivotPartsState& state,
                                       RelationshipList& workbook_relationships);
std::vector<std::string> collect_pivot_number_formats(const PivotPartsState& state,
                                                      const model::Workbook& wb);
void write_pivot_table(
    const PivotPartsState& state, const model::Workbook& wb, PackageParts& parts,
    const std::function<std::optional<std::uint32_t>(std::string_view)>& num_fmt_id);

}  // namespace tabulorix::xlsx

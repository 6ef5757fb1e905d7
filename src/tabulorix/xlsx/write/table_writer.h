#pragma once
// Table parts and the autoFilter element (of a sheet or inside a table part).

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "tabulorix/model/records/tables.h"
#include "tabulorix/xlsx/write/styles_writer.h"

namespace tabulorix::xlsx {

// The name written for a table: sanitized, "Table{id}" when that cannot stand as a name, and
// made unique on its sheet by a numeric suffix (`used` holds ASCII-lower-cased names).
std::string unique_table_name(std::string_view name, std::unordered_set<std::string>& used,
                              std::uint32_t id);

// One name per column of the table's range: blank names become "Column{i}", repeats (compared
// in Unicode lower case) take a suffix from 2.
std::vector<std::string> table_column_names(const model::Table& table);

// Colour criteria intern their colour styles into `dxfs`.
std::string write_autofilter(const core::RangeRef& range,
                             std::span<const model::FilterPair> criteria, DxfList& dxfs);

std::string write_table_part(const model::Table& table, std::span<const std::string> column_names,
                             std::string_view name, std::uint32_t id, DxfList& dxfs);

// The tables a sheet writes: those with more rows than totals rows. A table takes the sheet
// filter's criteria when the filter lies in its header row and it has none of its own.
std::vector<model::Table> tables_to_write(const model::Sheet& sheet);

}  // namespace tabulorix::xlsx

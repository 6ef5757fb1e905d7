#pragma once
// Compact JSON texts of the action history: one recorded command and the named values a recorded
// macro or script run left behind. The history keeps only their lengths in bytes.

#include <cstdint>
#include <expected>
#include <string>
#include <utility>
#include <vector>

#include "base/json/record.h"
#include "tabulorix/core/references.h"
#include "tabulorix/json/records.h"

namespace tabulorix::json {

// A document's selection: the ranges in their stored order, the active cell and the anchor cell.
struct Selection {
  std::vector<core::RangeRef> ranges;
  core::CellRef active;
  core::CellRef anchor;
  bool operator==(const Selection&) const = default;
};

// Written only; the keys in this order.
inline const auto& json_record(base::json::RecordTag<Selection>) {
  namespace j = base::json;
  static const auto desc = j::record<Selection>(
      "Selection", j::required("active", &Selection::active),
      j::required("anchor", &Selection::anchor), j::required("ranges", &Selection::ranges));
  return desc;
}

struct ActionRecord {
  std::uint64_t doc = 0;    // the document the command ran on
  std::uint64_t sheet = 0;  // that document's active sheet
  std::string sheet_name;   // empty when there was none
  Selection selection;
  std::string id;            // the command id ("home.bold")
  base::json::Value params;  // as recorded, passwords already left out
};

inline const auto& json_record(base::json::RecordTag<ActionRecord>) {
  namespace j = base::json;
  static const auto desc = j::record<ActionRecord>(
      "ActionRecord", j::required("doc", &ActionRecord::doc),
      j::required("sheet", &ActionRecord::sheet),
      j::required("sheetName", &ActionRecord::sheet_name),
      j::required("selection", &ActionRecord::selection), j::required("id", &ActionRecord::id),
      j::required("params", &ActionRecord::params));
  return desc;
}

using NamedValues = std::vector<std::pair<std::string, base::json::Value>>;

// Appends the compact selection object: "active", "anchor", then "ranges" ([] when none).
base::json::Status json_write_selection(base::json::Writer& w, const Selection& selection);
// {"doc":…,"sheet":…,"sheetName":…,"selection":…,"id":…,"params":…} with no whitespace.
std::expected<std::string, base::json::JsonError> action_record_json(const ActionRecord& record);
// [["name",value],…] with no whitespace; [] for an empty list.
std::string recorded_values_json(const NamedValues& values);

}  // namespace tabulorix::json

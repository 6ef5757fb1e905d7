#pragma once
// Sorting the lines of a range: the one-key sort of "data.sortAscending" and
// "data.sortDescending", `run_sort` (protection, size limit, header line) and the sort edit that
// moves cells, formulas, remarks, links, in-cell pictures, row records and object anchors.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/json/value.h"
#include "tabulorix/core/references.h"
#include "tabulorix/core/value.h"
#include "tabulorix/engine/command_types.h"
#include "tabulorix/engine/edit.h"
#include "tabulorix/engine/edit_walks.h"
#include "tabulorix/model/sheet.h"

namespace tabulorix::engine {

// More cells than this are not sorted in one command.
inline constexpr std::uint64_t kMaxSortCells = 20'000'000;

struct SortKey {
  std::string by = "values";  // "values", "cellColor", "fontColor"; other texts never decide
  std::optional<std::vector<std::string>> custom_list;
  std::uint32_t index = 0;  // absolute column when sorting rows, absolute row when sorting columns
  bool descending = false;
};

// A line's value at one key and its colour (0xRRGGBB; no colour is 0xFFFFFFFF).
struct KeyValue {
  core::Value value;
  std::uint32_t color = 0;
};

inline constexpr std::uint32_t kNoColor = 0xFFFF'FFFFu;

// Whether line a goes before line b; `values` holds keys.size() entries per line, line by line.
bool compare_sort_lines(std::span<const KeyValue> values, std::uint32_t a, std::uint32_t b,
                        std::span<const SortKey> keys, bool match_case);

// The anchor an object takes once the lines of `data` moved (inverse[k]: new place of line k);
// `end` is where its bottom-right corner was before the move.
model::Anchor remap_anchor_after_sort(const model::Sheet& sheet, model::Anchor anchor,
                                      const ObjectEnd& end, bool by_columns,
                                      const core::RangeRef& data,
                                      std::span<const std::uint32_t> inverse);

// The edit body: reorders the lines of `data` (the header line already taken out).
std::optional<CommandError> sort_lines(EditContext& ctx, std::size_t sheet,
                                       const core::RangeRef& data, bool by_columns,
                                       std::span<const SortKey> keys, bool match_case);

// Checks protection and size, drops the header line and sorts; {"sorted": A1 of the data range}.
CommandResult run_sort(EngineState& engine, std::size_t sheet, const core::RangeRef& range,
                       bool header, std::vector<SortKey> keys, bool by_columns, bool match_case);

// "data.sortAscending" / "data.sortDescending" {sheet?, range?, column?}.
CommandResult handle_sort_by_column(EngineState& engine, const base::json::Value& params,
                                    bool ascending);

}  // namespace tabulorix::engine

#pragma once
// What GROUPBY and PIVOTBY share: the aggregation named by the function argument (or the lambda
// attached to the call), one group's aggregate, the prepared data (header row, header texts,
// filtered rows) and the distinct keys in sorted order.
#include <cstdint>
#include <expected>
#include <span>
#include <vector>

#include "tabulorix/core/value.h"
#include "tabulorix/functions/args.h"
#include "tabulorix/functions/dynamic/array_ops.h"
#include "tabulorix/functions/function_record.h"

namespace tabulorix::functions::dynamic {

enum class AggregationKind : std::uint8_t {
  Sum,
  Average,
  Count,
  CountA,
  Max,
  Min,
  Product,
  Median,
  StdevS,
  StdevP,
  VarS,
  VarP,
  Lambda,
};

// A function number (9 or 109 SUM ...) or name ("SUM", "_xlfn.VAR.S" ...); unknown #VALUE!.
std::expected<AggregationKind, ErrorKind> aggregation_from_value(const core::Value& value);

// One result cell; problems are result values (#DIV/0!, #NUM!, the data's errors, #CALC!).
core::Value aggregate_cells(AggregationKind kind, std::span<const core::Value> cells,
                            FunctionCallContext& context);

struct GroupingFrame {
  std::vector<core::Value> field_headers;  // row fields' columns, then column fields'
  std::vector<core::Value> value_headers;
  std::vector<std::uint32_t> kept_rows;  // data rows taking part, ascending
  bool show_headers = false;
};

// #VALUE! for field arrays of another height than values, a header mode outside 0..3 or text in
// the filter; an error in the filter is returned.
std::expected<GroupingFrame, ErrorKind> prepare_grouping(
    std::span<const core::Array* const> field_arrays, const core::Array& values, bool headers_given,
    std::int64_t headers, const core::Array* filter);

// The kept rows grouped by the key text of their row in `keys`: ids in order of first appearance,
// each with its rows in ascending order.
struct KeyGroups {
  std::vector<std::uint32_t> first_row;  // per id: its first row of `keys`
  std::vector<std::uint32_t> offsets;    // per id: its rows are members[offsets[id] ..
  std::vector<std::uint32_t> members;    //   offsets[id + 1])
  std::vector<std::uint32_t> row_id;     // per entry of the rows given: its id

  std::span<const std::uint32_t> rows_of(std::uint32_t id) const {
    return {members.data() + offsets[id], offsets[id + 1] - offsets[id]};
  }
};
KeyGroups group_keys(const core::Array& keys, std::span<const std::uint32_t> rows);

// The group ids in sorted order: by field |s| (descending for s < 0) with all fields ascending as
// tie-break when 0 < |s| <= the key width, else by all fields ascending.
std::vector<std::uint32_t> distinct_sorted_keys(const core::Array& keys, const KeyGroups& groups,
                                                std::int64_t sort_order);

// The cells of column k of `values` at the given rows, in order (into `cells`, reused).
void gather_column(const core::Array& values, std::size_t k, std::span<const std::uint32_t> rows,
                   std::vector<core::Value>& cells);

}  // namespace tabulorix::functions::dynamic

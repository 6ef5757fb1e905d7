#pragma once
// What the dynamic-array functions share: reading arguments as arrays and whole numbers, building
// a result from rows of unequal length, the distinctness key of a row and the one sort order of
// the family (stable, blanks last in both directions, errors tied).
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/arc.h"
#include "base/hash.h"
#include "tabulorix/core/value.h"
#include "tabulorix/functions/args.h"
#include "tabulorix/functions/function_record.h"

namespace tabulorix::functions::dynamic {

using Row = std::vector<core::Value>;

// A result array holds at most this many cells; SEQUENCE, RANDARRAY and EXPAND also stay inside
// the grid.
inline constexpr std::size_t kMaxResultCells = 10'000'000;
inline constexpr std::int64_t kMaxGridRows = 1'048'576;
inline constexpr std::int64_t kMaxGridCols = 16'384;
// Whole-number arguments beyond this magnitude are refused before truncation.
inline constexpr double kMaxWholeMagnitude = 1e15;

inline void store_error(core::Value& out, ErrorKind kind) { out = core::Value::error(kind); }

// Argument i is missing, or Empty without coming from a reference or an expression.
inline bool arg_omitted(std::span<const FunctionArg> args, std::size_t count, std::size_t i) {
  return i >= count || i >= args.size() || args[i].omitted();
}

// The argument as an array (shared, never changed): an Error value is refused with its kind; any
// other scalar is a 1 × 1 array. An array whose data does not fill rows × cols is completed with
// Empty cells, so every cell can be read by index.
std::expected<base::Arc<core::Array>, ErrorKind> array_arg(const FunctionArg& arg);

// value_to_number of the scalar of a value, 1900 date system for text.
std::expected<double, ErrorKind> read_number(const core::Value& value);

// Every element as a whole number (truncated): an error stops with its kind; not finite or
// magnitude above 1e15 gives #VALUE!.
std::expected<std::vector<std::int64_t>, ErrorKind> arg_index_list(const FunctionArg& arg);

// None when argument i is omitted; arg_number otherwise, not finite or magnitude above 1e15 #NUM!,
// then truncated.
std::expected<std::optional<std::int64_t>, ErrorKind> optional_int_arg(
    std::span<const FunctionArg> args, std::size_t count, std::size_t i);

// Truncated toward zero with saturation (NaN 0, beyond the 64-bit range its nearest limit).
std::int64_t saturate(double x) noexcept;

// Rows of possibly different lengths, shorter ones padded on the right: #CALC! when there is no
// cell at all, #NUM! beyond 10,000,000 cells.
ScalarResult rows_to_array(std::vector<Row> rows, const core::Value& pad);

// The array's rows, each as a list of values.
std::vector<Row> array_rows(const core::Array& array);
// The array with rows and columns swapped.
core::Array transposed(const core::Array& array);
// The array's row r as a view (the array's data must fill rows × cols, as array_arg ensures).
inline std::span<const core::Value> row_view(const core::Array& array, std::size_t r) {
  return {array.data.data() + r * array.cols, array.cols};
}

// Appends the distinctness key of a row: per value its piece's byte length, ":" and the piece
// (numbers by their bits, texts lower-cased, errors by code). Equal keys mean the same row.
void append_row_key(std::string& out, std::span<const core::Value> values);
std::string row_key_text(std::span<const core::Value> values);
// A compact binary form with the same equalities as row_key_text (numbers as their 8 bytes, texts
// lower-cased behind their length), short enough to stay in a string's inline buffer for one
// number. The hash containers of the family key on it.
void append_row_identity(std::string& out, std::span<const core::Value> values);

// One sort key: a column of the compared rows and its direction.
struct SortKey {
  std::size_t column = 0;
  bool descending = false;
};
// One key of compare_sort_keys: -1 when x goes before y, 1 when that is decided against it, 0 for
// a tie (go on with the next key).
int compare_sort_key(const core::Value& x, const core::Value& y, bool descending) noexcept;
// Whether row a goes before row b: keys in order, a key skipped where either row has no such
// cell; blanks last in both directions; two errors tie; otherwise compare_values.
bool compare_sort_keys(std::span<const core::Value> a, std::span<const core::Value> b,
                       std::span<const SortKey> keys) noexcept;

// The rows of `keys` (by row number) stably sorted with compare_sort_keys. The first key's cells
// travel with the row numbers, so most comparisons read no other memory.
std::vector<std::uint32_t> sorted_row_order(const core::Array& keys, std::span<const SortKey> by);

// Ids of distinct rows by their key text, given in order of first appearance.
class RowGrouper {
 public:
  // The id of the row's key, a new one when the key is new.
  std::uint32_t add(std::span<const core::Value> values);
  std::size_t size() const noexcept { return ids_.size(); }

 private:
  base::FlatMap<std::string, std::uint32_t> ids_;
  std::string scratch_;
};

}  // namespace tabulorix::functions::dynamic

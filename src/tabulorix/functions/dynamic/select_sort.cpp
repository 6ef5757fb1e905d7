// FILTER, SORT, SORTBY and UNIQUE: rows (or columns) selected or reordered, never changed. Sorts
// order a permutation of row numbers and copy each row once into the result.
#include <algorithm>
#include <numeric>

#include "tabulorix/functions/dynamic/array_ops.h"
#include "tabulorix/functions/dynamic/dynamic_functions.h"

namespace tabulorix::functions::dynamic {

using core::Value;
using core::ValueKind;

namespace {

// The rows of `array` in the given order, as a result of the array's width.
ScalarResult rows_in_order(const core::Array& array, std::span<const std::uint32_t> order) {
  std::vector<Value> data;
  data.reserve(order.size() * array.cols);
  for (std::uint32_t r : order) {
    auto row = row_view(array, r);
    data.insert(data.end(), row.begin(), row.end());
  }
  return array_result(order.size(), array.cols, std::move(data));
}

ScalarResult transposed_result(ScalarResult result) {
  if (auto* v = std::get_if<Value>(&result); v && v->is_array())
    return Value::array(transposed(v->as_array()));
  return result;
}

// An include flag: Empty false, text refused, errors passed on, the rest by value_to_bool.
std::expected<bool, ErrorKind> include_flag(const Value& v) {
  switch (v.kind()) {
    case ValueKind::Empty:
      return false;
    case ValueKind::Text:
      return std::unexpected(ErrorKind::Value);
    case ValueKind::Error:
      return std::unexpected(v.as_error());
    default:
      return core::value_to_bool(v);
  }
}

// by_col, exactly_once and the like: value_to_bool of the argument's scalar; false when missing.
std::expected<bool, ErrorKind> switch_arg(std::span<const FunctionArg> args, std::size_t count,
                                          std::size_t i) {
  if (i >= count || i >= args.size()) return false;
  return core::value_to_bool(core::value_to_scalar(args[i].value));
}

}  // namespace

void fn_filter(Value& out, std::span<const FunctionArg> args, std::size_t count,
               FunctionCallContext&) {
  if (count == 0) return store_error(out, ErrorKind::Value);
  auto a = array_arg(args[0]);
  if (!a) return store_error(out, a.error());
  if (count < 2) return store_error(out, ErrorKind::Value);
  auto b = array_arg(args[1]);
  if (!b) return store_error(out, b.error());
  const core::Array& array = **a;
  const core::Array& include = **b;
  bool by_rows;
  if (include.cols == 1 && include.rows == array.rows)
    by_rows = true;
  else if (include.rows == 1 && include.cols == array.cols)
    by_rows = false;
  else
    return store_error(out, ErrorKind::Value);

  std::vector<std::uint32_t> kept;
  kept.reserve(include.data.size());
  for (std::size_t i = 0; i < include.data.size(); ++i) {
    auto flag = include_flag(include.data[i]);
    if (!flag) return store_error(out, flag.error());
    if (*flag) kept.push_back(static_cast<std::uint32_t>(i));
  }
  if (!kept.empty()) {
    if (by_rows) return store_result(out, rows_in_order(array, kept));
    std::vector<Value> data;
    data.reserve(array.rows * kept.size());
    for (std::size_t r = 0; r < array.rows; ++r)
      for (std::uint32_t c : kept) data.push_back(array.data[r * array.cols + c]);
    return store_result(out, array_result(array.rows, kept.size(), std::move(data)));
  }
  // Nothing kept: if_empty decides; a reference to an empty cell gives an empty result.
  if (arg_omitted(args, count, 2)) return store_error(out, ErrorKind::Calc);
  store_result(out, args[2].value);
}

void fn_sort(Value& out, std::span<const FunctionArg> args, std::size_t count,
             FunctionCallContext&) {
  if (count == 0) return store_error(out, ErrorKind::Value);
  auto a = array_arg(args[0]);
  if (!a) return store_error(out, a.error());
  bool by_col = false;
  if (count >= 4) {
    auto b = switch_arg(args, count, 3);
    if (!b) return store_error(out, b.error());
    by_col = *b;
  }
  std::vector<std::int64_t> indices{1};
  if (!arg_omitted(args, count, 1)) {
    auto list = arg_index_list(args[1]);
    if (!list) return store_error(out, list.error());
    indices = std::move(*list);
  }
  std::vector<std::int64_t> orders{1};
  if (!arg_omitted(args, count, 2)) {
    auto list = arg_index_list(args[2]);
    if (!list) return store_error(out, list.error());
    orders = std::move(*list);
  }
  core::Array flipped;
  if (by_col) flipped = transposed(**a);
  const core::Array& work = by_col ? flipped : **a;

  const auto width = static_cast<std::int64_t>(work.cols);
  if (indices.empty()) return store_error(out, ErrorKind::Value);
  for (std::int64_t i : indices)
    if (i < 1 || i > width) return store_error(out, ErrorKind::Value);
  for (std::int64_t o : orders)
    if (o != 1 && o != -1) return store_error(out, ErrorKind::Value);
  if (orders.size() != 1 && orders.size() != indices.size())
    return store_error(out, ErrorKind::Value);

  std::vector<SortKey> keys;
  for (std::size_t k = 0; k < indices.size(); ++k) {
    const auto column = static_cast<std::size_t>(indices[k] - 1);
    // A repeated index keeps the order of its first occurrence.
    if (std::any_of(keys.begin(), keys.end(), [&](const SortKey& s) { return s.column == column; }))
      continue;
    keys.push_back({column, (orders.size() == 1 ? orders[0] : orders[k]) < 0});
  }
  ScalarResult result = rows_in_order(work, sorted_row_order(work, keys));
  store_result(out, by_col ? transposed_result(std::move(result)) : std::move(result));
}

void fn_sortby(Value& out, std::span<const FunctionArg> args, std::size_t count,
               FunctionCallContext&) {
  if (count == 0) return store_error(out, ErrorKind::Value);
  auto a = array_arg(args[0]);
  if (!a) return store_error(out, a.error());
  std::vector<base::Arc<core::Array>> by;
  std::vector<SortKey> keys;
  for (std::size_t i = 1; i < count; i += 2) {
    auto b = array_arg(args[i]);
    if (!b) return store_error(out, b.error());
    bool descending = false;
    if (!arg_omitted(args, count, i + 1)) {
      auto o = arg_number(args, count, i + 1);
      if (!o) return store_error(out, o.error());
      const std::int64_t order = saturate(*o);
      if (order != 1 && order != -1) return store_error(out, ErrorKind::Value);
      descending = order < 0;
    }
    keys.push_back({by.size(), descending});
    by.push_back(std::move(*b));
  }
  if (by.empty()) return store_error(out, ErrorKind::Value);

  const core::Array& array = **a;
  const std::size_t r = by.front()->rows;
  const std::size_t c = by.front()->cols;
  bool sort_columns;
  if (c == 1 && r == array.rows) {
    sort_columns = false;
    for (const auto& b : by)
      if (b->cols != 1 || b->rows != array.rows) return store_error(out, ErrorKind::Value);
  } else if (r == 1 && (c == array.cols || (c == 1 && array.cols == 1))) {
    sort_columns = true;
    for (const auto& b : by)
      if (b->rows != 1 || b->cols != c) return store_error(out, ErrorKind::Value);
  } else {
    return store_error(out, ErrorKind::Value);
  }

  core::Array flipped;
  if (sort_columns) flipped = transposed(array);
  const core::Array& work = sort_columns ? flipped : array;
  // One row of keys per working row: the i-th element of every by array.
  core::Array key_rows;
  key_rows.rows = work.rows;
  key_rows.cols = by.size();
  key_rows.data.reserve(work.rows * by.size());
  for (std::size_t i = 0; i < work.rows; ++i)
    for (const auto& b : by) key_rows.data.push_back(i < b->data.size() ? b->data[i] : Value());
  ScalarResult result = rows_in_order(work, sorted_row_order(key_rows, keys));
  store_result(out, sort_columns ? transposed_result(std::move(result)) : std::move(result));
}

void fn_unique(Value& out, std::span<const FunctionArg> args, std::size_t count,
               FunctionCallContext&) {
  if (count == 0) return store_error(out, ErrorKind::Value);
  auto a = array_arg(args[0]);
  if (!a) return store_error(out, a.error());
  auto by_col = switch_arg(args, count, 1);
  if (!by_col) return store_error(out, by_col.error());
  auto exactly_once = switch_arg(args, count, 2);
  if (!exactly_once) return store_error(out, exactly_once.error());

  core::Array flipped;
  if (*by_col) flipped = transposed(**a);
  const core::Array& work = *by_col ? flipped : **a;

  // Ids follow first appearance, so the first row of every id is where UNIQUE emits it.
  RowGrouper grouper;
  std::vector<std::uint32_t> row_id(work.rows);
  std::vector<std::uint32_t> occurrences;
  for (std::size_t r = 0; r < work.rows; ++r) {
    const std::uint32_t id = grouper.add(row_view(work, r));
    if (id == occurrences.size()) occurrences.push_back(0);
    ++occurrences[id];
    row_id[r] = id;
  }
  std::vector<std::uint32_t> emitted;
  std::uint32_t next_new = 0;
  for (std::size_t r = 0; r < work.rows; ++r) {
    const std::uint32_t id = row_id[r];
    if (id != next_new) continue;  // seen before
    ++next_new;
    if (*exactly_once && occurrences[id] > 1) continue;
    emitted.push_back(static_cast<std::uint32_t>(r));
  }
  if (emitted.empty()) return store_error(out, ErrorKind::Calc);
  ScalarResult result = rows_in_order(work, emitted);
  store_result(out, *by_col ? transposed_result(std::move(result)) : std::move(result));
}

}  // namespace tabulorix::functions::dynamic

// GROUPBY and PIVOTBY: one result row per distinct key (PIVOTBY: one cell per pair of row and
// column keys), with subtotal, total and header rows around them. The evaluator attaches a lambda
// given as the function argument to the call context, and hands a bare function name over as its
// name text.
#include <algorithm>
#include <cmath>
#include <optional>

#include "base/hash.h"
#include "base/saturating.h"
#include "tabulorix/functions/dynamic/dynamic_functions.h"
#include "tabulorix/functions/dynamic/grouping.h"

namespace tabulorix::functions::dynamic {

using core::Value;

namespace {

const Value kEmpty;

// field_headers, a depth or a sort order: omitted gives none; otherwise arg_number, not finite or
// beyond 1e15 #NUM!, truncated with saturation.
std::expected<std::optional<std::int64_t>, ErrorKind> setting_arg(std::span<const FunctionArg> args,
                                                                  std::size_t count,
                                                                  std::size_t i) {
  if (arg_omitted(args, count, i)) return std::optional<std::int64_t>{};
  auto x = arg_number(args, count, i);
  if (!x) return std::unexpected(x.error());
  if (!std::isfinite(*x) || std::fabs(*x) > kMaxWholeMagnitude)
    return std::unexpected(ErrorKind::Num);
  return std::optional<std::int64_t>{saturate(*x)};
}

std::uint64_t magnitude(std::int64_t x) {
  return x < 0 ? 0 - static_cast<std::uint64_t>(x) : static_cast<std::uint64_t>(x);
}

std::expected<AggregationKind, ErrorKind> function_arg(std::span<const FunctionArg> args,
                                                       std::size_t count, std::size_t i,
                                                       FunctionCallContext& context) {
  if (context.has_lambda()) return AggregationKind::Lambda;
  if (count <= i) return std::unexpected(ErrorKind::Value);
  return aggregation_from_value(args[i].value);
}

// Aggregates every value column over `rows` onto the end of `row`.
void append_aggregates(Row& row, AggregationKind kind, const core::Array& values,
                       std::span<const std::uint32_t> rows, FunctionCallContext& context,
                       std::vector<Value>& cells) {
  for (std::size_t k = 0; k < values.cols; ++k) {
    gather_column(values, k, rows, cells);
    row.push_back(aggregate_cells(kind, cells, context));
  }
}

// The first `take` cells of `key`, then Empty up to `width` cells.
Row label_row(std::span<const Value> key, std::size_t take, std::size_t width) {
  Row row(key.begin(), key.begin() + std::ptrdiff_t(std::min(take, key.size())));
  row.resize(std::max(width, row.size()));
  return row;
}

Row total_label(std::string_view label, std::size_t width) {
  Row row;
  row.push_back(Value::text(label));
  row.resize(std::max<std::size_t>(width, 1));
  return row;
}

struct DataRow {
  Row cells;
  std::uint32_t group = 0;  // the key's group id
};

struct SubtotalGroup {
  std::size_t level = 0;
  std::vector<std::uint32_t> rows;  // kept rows beneath it, in data-row order
};

// Subtotal rows for the leading key fields of GROUPBY (depth >= 2), around the data rows.
std::expected<std::vector<Row>, ErrorKind> insert_subtotals(
    std::vector<DataRow>& data, std::int64_t total_depth, std::size_t fields, std::size_t width,
    std::size_t extra_rows, const KeyGroups& groups, AggregationKind kind,
    const core::Array& values, FunctionCallContext& context) {
  const std::size_t levels = static_cast<std::size_t>(magnitude(total_depth)) - 1;
  std::vector<SubtotalGroup> subtotal;
  base::FlatMap<std::string, std::uint32_t> ids;
  std::vector<std::vector<std::uint32_t>> paths(data.size());
  std::string key;
  for (std::size_t m = 0; m < data.size(); ++m) {
    std::uint32_t parent = UINT32_MAX;
    for (std::size_t i = 0; i < levels; ++i) {
      key = std::to_string(parent);
      key += '|';
      append_row_identity(key, std::span<const Value>(&data[m].cells[i], 1));
      auto [it, fresh] = ids.try_emplace(key, static_cast<std::uint32_t>(subtotal.size()));
      if (fresh) subtotal.push_back({i, {}});
      auto rows = groups.rows_of(data[m].group);
      auto& collected = subtotal[it->second].rows;
      collected.insert(collected.end(), rows.begin(), rows.end());
      paths[m].push_back(it->second);
      parent = it->second;
    }
  }
  auto cells = base::checked_mul<std::size_t>(extra_rows + subtotal.size() + data.size(), width);
  if (!cells || *cells > kMaxResultCells) return std::unexpected(ErrorKind::Num);

  // Ids follow first appearance, so this only gathers the rows of a group a value sort separated.
  std::vector<std::size_t> order(data.size());
  for (std::size_t m = 0; m < order.size(); ++m) order[m] = m;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return paths[a] < paths[b]; });

  std::vector<Value> scratch;
  auto subtotal_row = [&](std::size_t m, std::size_t level) {
    Row row = label_row(data[m].cells, level + 1, fields);
    append_aggregates(row, kind, values, subtotal[paths[m][level]].rows, context, scratch);
    return row;
  };
  std::vector<Row> out;
  out.reserve(data.size() + subtotal.size());
  const std::vector<std::uint32_t>* previous = nullptr;
  std::size_t previous_m = 0;
  for (std::size_t m : order) {
    const auto& path = paths[m];
    std::size_t p = 0;
    if (previous)
      while (p < path.size() && p < previous->size() && path[p] == (*previous)[p]) ++p;
    if (total_depth > 0) {
      if (previous)
        for (std::size_t level = previous->size(); level-- > p;)
          out.push_back(subtotal_row(previous_m, level));
    } else {
      for (std::size_t level = p; level < path.size(); ++level)
        out.push_back(subtotal_row(m, level));
    }
    out.push_back(data[m].cells);  // the key stays for the subtotal rows it triggers
    previous = &path;
    previous_m = m;
  }
  if (total_depth > 0 && previous)
    for (std::size_t level = previous->size(); level-- > 0;)
      out.push_back(subtotal_row(previous_m, level));
  return out;
}

}  // namespace

void fn_groupby(Value& out, std::span<const FunctionArg> args, std::size_t count,
                FunctionCallContext& context) {
  if (count == 0) return store_error(out, ErrorKind::Value);
  auto rf = array_arg(args[0]);
  if (!rf) return store_error(out, rf.error());
  if (count == 1) return store_error(out, ErrorKind::Value);
  auto v = array_arg(args[1]);
  if (!v) return store_error(out, v.error());
  auto kind = function_arg(args, count, 2, context);
  if (!kind) return store_error(out, kind.error());
  auto headers = setting_arg(args, count, 3);
  if (!headers) return store_error(out, headers.error());
  auto depth = setting_arg(args, count, 4);
  if (!depth) return store_error(out, depth.error());
  auto sort = setting_arg(args, count, 5);
  if (!sort) return store_error(out, sort.error());
  base::Arc<core::Array> filter;
  if (!arg_omitted(args, count, 6)) {
    if (args[6].value.is_error()) return store_error(out, args[6].value.as_error());
    filter = arg_array(args[6]);
  }
  auto relationship = optional_int_arg(args, count, 7);
  if (!relationship) return store_error(out, relationship.error());

  const core::Array& keys = **rf;
  const core::Array& values = **v;
  const std::size_t fields = keys.cols;
  const std::int64_t total_depth = depth->value_or(1);
  const std::int64_t sort_order = sort->value_or(1);
  const std::uint64_t d = magnitude(total_depth);
  if (d > std::max<std::size_t>(fields, 1) || (d > 1 && relationship->value_or(0) == 1))
    return store_error(out, ErrorKind::Value);
  const core::Array* field_arrays[] = {&keys};
  auto frame = prepare_grouping(field_arrays, values, headers->has_value(), headers->value_or(0),
                                filter ? &*filter : nullptr);
  if (!frame) return store_error(out, frame.error());

  const KeyGroups groups = group_keys(keys, frame->kept_rows);
  const std::uint64_t s = magnitude(sort_order);
  std::vector<std::uint32_t> ids = distinct_sorted_keys(keys, groups, s <= fields ? sort_order : 0);

  std::vector<Value> scratch;
  std::vector<DataRow> data;
  data.reserve(ids.size());
  for (std::uint32_t id : ids) {
    auto key = row_view(keys, groups.first_row[id]);
    DataRow row{Row(key.begin(), key.end()), id};
    row.cells.reserve(fields + values.cols);
    append_aggregates(row.cells, *kind, values, groups.rows_of(id), context, scratch);
    data.push_back(std::move(row));
  }
  if (s > fields) {
    const SortKey by[] = {{std::size_t(std::min<std::uint64_t>(s - 1, SIZE_MAX)), sort_order < 0}};
    std::stable_sort(data.begin(), data.end(), [&](const DataRow& a, const DataRow& b) {
      return compare_sort_keys(a.cells, b.cells, by);
    });
  }

  const std::size_t width = fields + values.cols;
  std::vector<Row> body;
  if (d >= 2) {
    const std::size_t extra = (total_depth != 0 ? 1 : 0) + (frame->show_headers ? 1 : 0);
    auto with_subtotals =
        insert_subtotals(data, total_depth, fields, width, extra, groups, *kind, values, context);
    if (!with_subtotals) return store_error(out, with_subtotals.error());
    body = std::move(*with_subtotals);
  } else {
    body.reserve(data.size());
    for (DataRow& row : data) body.push_back(std::move(row.cells));
  }

  std::vector<Row> rows;
  rows.reserve(body.size() + 2);
  if (frame->show_headers) {
    Row header(frame->field_headers.begin(), frame->field_headers.end());
    header.insert(header.end(), frame->value_headers.begin(), frame->value_headers.end());
    rows.push_back(std::move(header));
  }
  Row total;
  if (total_depth != 0) {
    total = total_label(d < 2 ? "Total" : "Grand Total", fields);
    append_aggregates(total, *kind, values, frame->kept_rows, context, scratch);
  }
  if (total_depth < 0) rows.push_back(std::move(total));
  for (Row& row : body) rows.push_back(std::move(row));
  if (total_depth > 0) rows.push_back(std::move(total));
  store_result(out, rows_to_array(std::move(rows), kEmpty));
}

void fn_pivotby(Value& out, std::span<const FunctionArg> args, std::size_t count,
                FunctionCallContext& context) {
  if (count == 0) return store_error(out, ErrorKind::Value);
  auto rf = array_arg(args[0]);
  if (!rf) return store_error(out, rf.error());
  if (count == 1) return store_error(out, ErrorKind::Value);
  auto cf = array_arg(args[1]);
  if (!cf) return store_error(out, cf.error());
  if (count < 3) return store_error(out, ErrorKind::Value);
  auto v = array_arg(args[2]);
  if (!v) return store_error(out, v.error());
  auto kind = function_arg(args, count, 3, context);
  if (!kind) return store_error(out, kind.error());
  auto headers = setting_arg(args, count, 4);
  if (!headers) return store_error(out, headers.error());
  auto row_depth = setting_arg(args, count, 5);
  if (!row_depth) return store_error(out, row_depth.error());
  auto row_sort = setting_arg(args, count, 6);
  if (!row_sort) return store_error(out, row_sort.error());
  auto col_depth = optional_int_arg(args, count, 7);
  if (!col_depth) return store_error(out, col_depth.error());
  auto col_sort = optional_int_arg(args, count, 8);
  if (!col_sort) return store_error(out, col_sort.error());
  // pivot_filter_arg; relative_to (argument 11) is accepted and never read.
  base::Arc<core::Array> filter;
  if (count >= 10 && !arg_omitted(args, count, 9)) {
    auto f = array_arg(args[9]);
    if (!f) return store_error(out, f.error());
    filter = std::move(*f);
  }

  const core::Array& row_keys = **rf;
  const core::Array& col_keys = **cf;
  const core::Array& values = **v;
  const std::size_t f_count = row_keys.cols;
  const std::size_t g_count = col_keys.cols;
  const std::size_t w = values.cols;
  const core::Array* field_arrays[] = {&row_keys, &col_keys};
  auto frame = prepare_grouping(field_arrays, values, headers->has_value(), headers->value_or(0),
                                filter ? &*filter : nullptr);
  if (!frame) return store_error(out, frame.error());

  const std::int64_t rso = row_sort->value_or(1);
  const std::int64_t cso = col_sort->value_or(1);
  const std::int64_t row_total = row_depth->value_or(1);
  const std::int64_t col_total = col_depth->value_or(1);
  const KeyGroups by_row = group_keys(row_keys, frame->kept_rows);
  const KeyGroups by_col = group_keys(col_keys, frame->kept_rows);
  const std::vector<std::uint32_t> row_ids =
      distinct_sorted_keys(row_keys, by_row, magnitude(rso) <= f_count ? rso : 0);
  const std::vector<std::uint32_t> col_ids =
      distinct_sorted_keys(col_keys, by_col, magnitude(cso) <= g_count ? cso : 0);
  // The pair grouping: ids stand for key texts one to one.
  base::FlatMap<std::uint64_t, std::vector<std::uint32_t>> by_pair;
  for (std::size_t i = 0; i < frame->kept_rows.size(); ++i) {
    const std::uint64_t pair = (std::uint64_t(by_row.row_id[i]) << 32) | by_col.row_id[i];
    by_pair[pair].push_back(frame->kept_rows[i]);
  }

  constexpr std::uint32_t kTotal = UINT32_MAX;
  std::vector<std::uint32_t> entries;
  if (col_total < 0) entries.push_back(kTotal);
  entries.insert(entries.end(), col_ids.begin(), col_ids.end());
  if (col_total > 0) entries.push_back(kTotal);

  const bool q = frame->show_headers || w > 1;
  const std::size_t height = row_ids.size() + (row_total != 0 ? 1 : 0) + g_count + (q ? 1 : 0);
  auto entry_width = base::checked_mul<std::size_t>(w, entries.size());
  auto cells =
      entry_width ? base::checked_mul<std::size_t>(height, f_count + *entry_width) : std::nullopt;
  if (!cells || *cells > kMaxResultCells) return store_error(out, ErrorKind::Num);

  std::vector<Row> rows;
  rows.reserve(height);
  for (std::size_t j = 0; j < g_count; ++j) {
    Row row(f_count);
    for (std::uint32_t e : entries) {
      Value label = e == kTotal ? (j == 0 ? Value::text("Total") : Value())
                                : row_view(col_keys, by_col.first_row[e])[j];
      row.insert(row.end(), w, label);
    }
    rows.push_back(std::move(row));
  }
  if (q) {
    Row row;
    if (frame->show_headers)
      row.assign(frame->field_headers.begin(),
                 frame->field_headers.begin() + std::ptrdiff_t(f_count));
    else
      row.resize(f_count);
    for (std::size_t e = 0; e < entries.size(); ++e)
      row.insert(row.end(), frame->value_headers.begin(), frame->value_headers.end());
    rows.push_back(std::move(row));
  }

  std::vector<Value> scratch;
  const std::vector<std::uint32_t> none;
  // One body row: the row key (or Total) crossed with every column entry.
  auto body_row = [&](std::uint32_t row_id) {
    Row row = row_id == kTotal
                  ? total_label("Total", f_count)
                  : label_row(row_view(row_keys, by_row.first_row[row_id]), f_count, f_count);
    for (std::uint32_t e : entries) {
      std::span<const std::uint32_t> members;
      if (row_id == kTotal && e == kTotal) {
        members = frame->kept_rows;
      } else if (row_id == kTotal) {
        members = by_col.rows_of(e);
      } else if (e == kTotal) {
        members = by_row.rows_of(row_id);
      } else {
        auto it = by_pair.find((std::uint64_t(row_id) << 32) | e);
        if (it != by_pair.end()) members = it->second;
      }
      if (members.empty()) {
        row.insert(row.end(), w, Value());
        continue;
      }
      append_aggregates(row, *kind, values, members, context, scratch);
    }
    return row;
  };
  if (row_total < 0) rows.push_back(body_row(kTotal));
  for (std::uint32_t id : row_ids) rows.push_back(body_row(id));
  if (row_total > 0) rows.push_back(body_row(kTotal));
  store_result(out, rows_to_array(std::move(rows), kEmpty));
}

}  // namespace tabulorix::functions::dynamic

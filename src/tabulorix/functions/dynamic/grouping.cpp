#include "tabulorix/functions/dynamic/grouping.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>

#include "base/unicode.h"

namespace tabulorix::functions::dynamic {

using core::Value;
using core::ValueKind;

std::expected<AggregationKind, ErrorKind> aggregation_from_value(const Value& value) {
  using K = AggregationKind;
  const Value& v = scalar_of(value);
  switch (v.kind()) {
    case ValueKind::Number:
      switch (saturate(v.as_number())) {
        case 9:
        case 109:
          return K::Sum;
        case 1:
        case 101:
          return K::Average;
        case 2:
        case 102:
          return K::Count;
        case 3:
        case 103:
          return K::CountA;
        case 4:
        case 104:
          return K::Max;
        case 5:
        case 105:
          return K::Min;
        case 6:
        case 106:
          return K::Product;
        case 7:
        case 107:
          return K::StdevS;
        case 8:
        case 108:
          return K::StdevP;
        case 10:
        case 110:
          return K::VarS;
        case 11:
        case 111:
          return K::VarP;
        case 12:
          return K::Median;
        default:
          return std::unexpected(ErrorKind::Value);
      }
    case ValueKind::Text: {
      std::string name(v.as_text());
      for (char& c : name) c = base::ascii_upper(c);
      // Names saved with the new-function prefix arrive with it.
      constexpr std::string_view kPrefix = "_XLFN.";
      if (name.size() > kPrefix.size() && name.starts_with(kPrefix)) name.erase(0, kPrefix.size());
      static constexpr std::pair<std::string_view, K> kNames[] = {
          {"SUM", K::Sum},         {"AVERAGE", K::Average}, {"COUNT", K::Count},
          {"COUNTA", K::CountA},   {"MAX", K::Max},         {"MIN", K::Min},
          {"PRODUCT", K::Product}, {"MEDIAN", K::Median},   {"STDEV", K::StdevS},
          {"STDEV.S", K::StdevS},  {"STDEVP", K::StdevP},   {"STDEV.P", K::StdevP},
          {"VAR", K::VarS},        {"VAR.S", K::VarS},      {"VARP", K::VarP},
          {"VAR.P", K::VarP},
      };
      for (const auto& [text, kind] : kNames)
        if (name == text) return kind;
      return std::unexpected(ErrorKind::Value);
    }
    case ValueKind::Error:
      return std::unexpected(v.as_error());
    default:
      return std::unexpected(ErrorKind::Value);
  }
}

namespace {

Value finished(Value v) {
  if (v.is_number()) {
    const double x = v.as_number();
    if (!std::isfinite(x)) return Value::error(ErrorKind::Num);
    if (x == 0) return Value::number(0.0);
  }
  return v;
}

Value number(double x) { return finished(Value::number(x)); }

}  // namespace

Value aggregate_cells(AggregationKind kind, std::span<const Value> cells,
                      FunctionCallContext& context) {
  using K = AggregationKind;
  if (kind == K::Lambda) {
    std::vector<Value> column(cells.begin(), cells.end());
    auto r = context.apply_attached_lambda(Value::array(core::array_column(std::move(column))));
    if (!r) return Value::error(ErrorKind::Calc);
    return finished(std::move(*r));
  }
  if (kind == K::CountA) {
    std::size_t n = 0;
    for (const Value& v : cells) n += v.is_empty() ? 0 : 1;
    return number(double(n));
  }
  std::vector<double> xs;
  xs.reserve(cells.size());
  for (const Value& v : cells) {
    if (v.is_number())
      xs.push_back(v.as_number());
    else if (v.is_error() && kind != K::Count)
      return v;
  }
  const std::size_t n = xs.size();
  double s = 0;
  for (double x : xs) s += x;
  auto sum_squares = [&] {
    const double m = s / double(n);
    double q = 0;
    for (double x : xs) q += (x - m) * (x - m);
    return q;
  };
  switch (kind) {
    case K::Sum:
      return number(s);
    case K::Count:
      return number(double(n));
    case K::Average:
      return n == 0 ? Value::error(ErrorKind::Div0) : number(s / double(n));
    case K::Max:
      return number(n == 0 ? 0.0 : *std::max_element(xs.begin(), xs.end()));
    case K::Min:
      return number(n == 0 ? 0.0 : *std::min_element(xs.begin(), xs.end()));
    case K::Product: {
      if (n == 0) return number(0);
      double p = 1;
      for (double x : xs) p *= x;
      return number(p);
    }
    case K::Median: {
      if (n == 0) return Value::error(ErrorKind::Num);
      const std::size_t mid = n / 2;
      std::nth_element(xs.begin(), xs.begin() + std::ptrdiff_t(mid), xs.end());
      const double upper = xs[mid];
      if (n % 2 == 1) return number(upper);
      const double lower = *std::max_element(xs.begin(), xs.begin() + std::ptrdiff_t(mid));
      return number((lower + upper) / 2);
    }
    case K::VarS:
      return n < 2 ? Value::error(ErrorKind::Div0) : number(sum_squares() / double(n - 1));
    case K::VarP:
      return n == 0 ? Value::error(ErrorKind::Div0) : number(sum_squares() / double(n));
    case K::StdevS:
      return n < 2 ? Value::error(ErrorKind::Div0)
                   : number(std::sqrt(sum_squares() / double(n - 1)));
    case K::StdevP:
      return n == 0 ? Value::error(ErrorKind::Div0) : number(std::sqrt(sum_squares() / double(n)));
    default:
      return Value::error(ErrorKind::Value);
  }
}

std::expected<GroupingFrame, ErrorKind> prepare_grouping(
    std::span<const core::Array* const> field_arrays, const core::Array& values, bool headers_given,
    std::int64_t headers, const core::Array* filter) {
  for (const core::Array* f : field_arrays)
    if (f->rows != values.rows) return std::unexpected(ErrorKind::Value);
  std::int64_t mode = 0;
  if (headers_given) {
    if (headers < 0 || headers > 3) return std::unexpected(ErrorKind::Value);
    mode = headers;
  } else if (values.rows >= 2) {
    auto first = row_view(values, 0);
    auto second = row_view(values, 1);
    const auto is_text = [](const Value& v) { return v.is_text(); };
    if (std::all_of(first.begin(), first.end(), is_text) &&
        !std::all_of(second.begin(), second.end(), is_text))
      mode = 3;
  }
  GroupingFrame frame;
  frame.show_headers = mode == 2 || mode == 3;
  const bool header_row = mode == 1 || mode == 3;

  std::size_t counter = 1;
  for (const core::Array* f : field_arrays)
    for (std::size_t c = 0; c < f->cols; ++c, ++counter)
      frame.field_headers.push_back(
          header_row && f->rows > 0 ? f->data[c] : Value::text("Field " + std::to_string(counter)));
  for (std::size_t k = 0; k < values.cols; ++k)
    frame.value_headers.push_back(header_row && values.rows > 0
                                      ? values.data[k]
                                      : Value::text("Value " + std::to_string(k + 1)));

  const std::size_t first_data = header_row ? 1 : 0;
  frame.kept_rows.reserve(values.rows);
  for (std::size_t j = first_data; j < values.rows; ++j) {
    if (filter) {
      // The filter is read in row-major order whatever its shape; a short filter refuses the rest.
      if (j >= filter->data.size()) continue;
      const Value& v = filter->data[j];
      if (v.is_empty()) continue;
      if (v.is_text()) return std::unexpected(ErrorKind::Value);
      if (v.is_error()) return std::unexpected(v.as_error());
      auto b = core::value_to_bool(v);
      if (!b) return std::unexpected(b.error());
      if (!*b) continue;
    }
    frame.kept_rows.push_back(static_cast<std::uint32_t>(j));
  }
  return frame;
}

KeyGroups group_keys(const core::Array& keys, std::span<const std::uint32_t> rows) {
  KeyGroups g;
  RowGrouper grouper;
  g.row_id.reserve(rows.size());
  std::vector<std::uint32_t> sizes;
  for (std::uint32_t r : rows) {
    const std::uint32_t id = grouper.add(row_view(keys, r));
    if (id == g.first_row.size()) {
      g.first_row.push_back(r);
      sizes.push_back(0);
    }
    ++sizes[id];
    g.row_id.push_back(id);
  }
  g.offsets.assign(sizes.size() + 1, 0);
  for (std::size_t id = 0; id < sizes.size(); ++id) g.offsets[id + 1] = g.offsets[id] + sizes[id];
  g.members.resize(rows.size());
  std::vector<std::uint32_t> fill(g.offsets.begin(), g.offsets.end() - 1);
  for (std::size_t i = 0; i < rows.size(); ++i) g.members[fill[g.row_id[i]]++] = rows[i];
  return g;
}

std::vector<std::uint32_t> distinct_sorted_keys(const core::Array& keys, const KeyGroups& groups,
                                                std::int64_t sort_order) {
  std::vector<SortKey> by;
  const std::size_t width = keys.cols;
  const std::uint64_t field = sort_order < 0 ? 0 - static_cast<std::uint64_t>(sort_order)
                                             : static_cast<std::uint64_t>(sort_order);
  if (sort_order != 0 && field <= width) by.push_back({std::size_t(field - 1), sort_order < 0});
  for (std::size_t c = 0; c < width; ++c) by.push_back({c, false});
  std::vector<std::uint32_t> ids(groups.first_row.size());
  std::iota(ids.begin(), ids.end(), 0u);
  std::stable_sort(ids.begin(), ids.end(), [&](std::uint32_t a, std::uint32_t b) {
    return compare_sort_keys(row_view(keys, groups.first_row[a]),
                             row_view(keys, groups.first_row[b]), by);
  });
  return ids;
}

void gather_column(const core::Array& values, std::size_t k, std::span<const std::uint32_t> rows,
                   std::vector<Value>& cells) {
  cells.clear();
  cells.reserve(rows.size());
  for (std::uint32_t r : rows) cells.push_back(values.data[std::size_t(r) * values.cols + k]);
}

}  // namespace tabulorix::functions::dynamic

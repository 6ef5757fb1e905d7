#include "tabulorix/functions/dynamic/array_ops.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>

#include "base/saturating.h"
#include "base/unicode.h"
#include "tabulorix/core/compare.h"
#include "tabulorix/functions/error_type.h"

namespace tabulorix::functions::dynamic {

using core::Value;
using core::ValueKind;

std::expected<base::Arc<core::Array>, ErrorKind> array_arg(const FunctionArg& arg) {
  if (arg.value.is_error()) return std::unexpected(arg.value.as_error());
  base::Arc<core::Array> array = arg_array(arg);
  const core::Array& a = *array;
  auto cells = base::checked_mul<std::size_t>(a.rows, a.cols);
  if (cells && *cells == a.data.size()) return array;
  // Hand-built arrays may not fill their shape; read the missing cells as Empty.
  core::Array fixed;
  fixed.rows = a.rows;
  fixed.cols = a.cols;
  if (!cells || *cells > kMaxResultCells) return std::unexpected(ErrorKind::Num);
  fixed.data.resize(*cells);
  for (std::size_t i = 0; i < *cells && i < a.data.size(); ++i) fixed.data[i] = a.data[i];
  return base::make_arc<core::Array>(std::move(fixed));
}

std::expected<double, ErrorKind> read_number(const Value& value) {
  return core::value_to_number_1900(core::value_to_scalar(value));
}

std::int64_t saturate(double x) noexcept { return base::saturating_cast<std::int64_t>(x); }

std::expected<std::vector<std::int64_t>, ErrorKind> arg_index_list(const FunctionArg& arg) {
  std::vector<std::int64_t> out;
  auto convert = [&](const Value& v) -> std::optional<ErrorKind> {
    auto x = core::value_to_number_1900(v);
    if (!x) return x.error();
    if (!std::isfinite(*x) || std::fabs(*x) > kMaxWholeMagnitude) return ErrorKind::Value;
    out.push_back(static_cast<std::int64_t>(std::trunc(*x)));
    return std::nullopt;
  };
  if (arg.value.is_array()) {
    const auto& data = arg.value.as_array().data;
    out.reserve(data.size());
    for (const Value& v : data)
      if (auto e = convert(v)) return std::unexpected(*e);
  } else if (auto e = convert(arg.value)) {
    return std::unexpected(*e);
  }
  return out;
}

std::expected<std::optional<std::int64_t>, ErrorKind> optional_int_arg(
    std::span<const FunctionArg> args, std::size_t count, std::size_t i) {
  if (arg_omitted(args, count, i)) return std::optional<std::int64_t>{};
  auto x = arg_number(args, count, i);
  if (!x) return std::unexpected(x.error());
  if (!std::isfinite(*x) || std::fabs(*x) > kMaxWholeMagnitude)
    return std::unexpected(ErrorKind::Num);
  return std::optional<std::int64_t>{static_cast<std::int64_t>(std::trunc(*x))};
}

ScalarResult rows_to_array(std::vector<Row> rows, const Value& pad) {
  if (rows.empty()) return ErrorMarker{ErrorKind::Calc};
  std::size_t width = 0;
  for (const Row& r : rows) width = std::max(width, r.size());
  if (width == 0) return ErrorMarker{ErrorKind::Calc};
  auto cells = base::checked_mul<std::size_t>(rows.size(), width);
  if (!cells || *cells > kMaxResultCells) return ErrorMarker{ErrorKind::Num};
  std::vector<Value> data;
  data.reserve(*cells);
  for (Row& r : rows) {
    for (Value& v : r) data.push_back(std::move(v));
    for (std::size_t c = r.size(); c < width; ++c) data.push_back(pad);
  }
  return array_result(rows.size(), width, std::move(data));
}

std::vector<Row> array_rows(const core::Array& array) {
  std::vector<Row> rows;
  rows.reserve(array.rows);
  for (std::size_t r = 0; r < array.rows; ++r) {
    auto v = row_view(array, r);
    rows.emplace_back(v.begin(), v.end());
  }
  return rows;
}

core::Array transposed(const core::Array& array) { return core::array_transpose(array); }

namespace {

const Value& key_scalar(const Value& v) {
  // An array stands for its first element, repeatedly; an array without elements is Empty.
  return scalar_of(v);
}

void append_piece(std::string& out, char tag, std::string_view body) {
  char digits[24];
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, body.size() + 1);
  (void)ec;
  out.append(digits, end);
  out += ':';
  out += tag;
  out.append(body);
}

}  // namespace

void append_row_key(std::string& out, std::span<const Value> values) {
  char buffer[24];
  for (const Value& raw : values) {
    const Value& v = key_scalar(raw);
    switch (v.kind()) {
      case ValueKind::Number: {
        double x = v.as_number();
        if (x == 0) x = 0;  // -0 and 0 are one key
        auto [end, ec] =
            std::to_chars(buffer, buffer + sizeof buffer, std::bit_cast<std::uint64_t>(x));
        (void)ec;
        append_piece(out, 'n', std::string_view(buffer, static_cast<std::size_t>(end - buffer)));
        break;
      }
      case ValueKind::Text: {
        std::string_view t = v.as_text();
        bool ascii = true;
        for (char c : t)
          if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
          }
        if (ascii) {
          append_piece(out, 't', t);
          for (std::size_t i = out.size() - t.size(); i < out.size(); ++i)
            out[i] = base::ascii_lower(out[i]);
        } else {
          append_piece(out, 't', base::to_lower(t));
        }
        break;
      }
      case ValueKind::Bool:
        append_piece(out, 'b', v.as_bool() ? "true" : "false");
        break;
      case ValueKind::Error: {
        auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer,
                                       static_cast<unsigned>(error_type_number(v.as_error())));
        (void)ec;
        append_piece(out, 'x', std::string_view(buffer, static_cast<std::size_t>(end - buffer)));
        break;
      }
      default:
        append_piece(out, 'e', {});
        break;
    }
  }
}

std::string row_key_text(std::span<const Value> values) {
  std::string out;
  append_row_key(out, values);
  return out;
}

int compare_sort_key(const Value& x, const Value& y, bool descending) noexcept {
  if (x.is_empty()) return y.is_empty() ? 0 : 1;
  if (y.is_empty()) return -1;
  if (x.is_error() && y.is_error()) return 0;
  const core::Ordering o = core::compare_values(x, y);
  if (o == core::Ordering::Equal) return 0;
  const bool before = descending ? o == core::Ordering::Greater : o == core::Ordering::Less;
  return before ? -1 : 1;
}

bool compare_sort_keys(std::span<const Value> a, std::span<const Value> b,
                       std::span<const SortKey> keys) noexcept {
  for (const SortKey& key : keys) {
    if (key.column >= a.size() || key.column >= b.size()) continue;
    if (int c = compare_sort_key(a[key.column], b[key.column], key.descending)) return c < 0;
  }
  return false;
}

std::vector<std::uint32_t> sorted_row_order(const core::Array& keys, std::span<const SortKey> by) {
  struct Item {
    Value first;
    std::uint32_t row;
  };
  std::vector<std::uint32_t> order;
  order.reserve(keys.rows);
  if (by.empty() || by.front().column >= keys.cols) {
    for (std::size_t r = 0; r < keys.rows; ++r) order.push_back(static_cast<std::uint32_t>(r));
    if (by.empty()) return order;
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
      return compare_sort_keys(row_view(keys, a), row_view(keys, b), by);
    });
    return order;
  }
  const SortKey head = by.front();
  const std::span<const SortKey> rest = by.subspan(1);
  std::vector<Item> items;
  items.reserve(keys.rows);
  for (std::size_t r = 0; r < keys.rows; ++r)
    items.push_back({keys.data[r * keys.cols + head.column], static_cast<std::uint32_t>(r)});
  std::stable_sort(items.begin(), items.end(), [&](const Item& a, const Item& b) {
    if (int c = compare_sort_key(a.first, b.first, head.descending)) return c < 0;
    return !rest.empty() && compare_sort_keys(row_view(keys, a.row), row_view(keys, b.row), rest);
  });
  for (const Item& item : items) order.push_back(item.row);
  return order;
}

void append_row_identity(std::string& out, std::span<const Value> values) {
  for (const Value& raw : values) {
    const Value& v = key_scalar(raw);
    switch (v.kind()) {
      case ValueKind::Number: {
        double x = v.as_number();
        if (x == 0) x = 0;
        const auto bits = std::bit_cast<std::uint64_t>(x);
        out += 'n';
        for (int shift = 0; shift < 64; shift += 8) out += static_cast<char>(bits >> shift);
        break;
      }
      case ValueKind::Text: {
        std::string_view t = v.as_text();
        bool ascii = true;
        for (char c : t)
          if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
          }
        std::string lowered;
        if (!ascii) {
          lowered = base::to_lower(t);
          t = lowered;
        }
        // The length first, so that no text runs into the next value.
        const std::uint64_t n = t.size();
        out += 't';
        for (int shift = 0; shift < 64; shift += 8) out += static_cast<char>(n >> shift);
        const std::size_t start = out.size();
        out.append(t);
        if (ascii)
          for (std::size_t i = start; i < out.size(); ++i) out[i] = base::ascii_lower(out[i]);
        break;
      }
      case ValueKind::Bool:
        out += v.as_bool() ? 'B' : 'b';
        break;
      case ValueKind::Error:
        out += 'x';
        out += static_cast<char>(error_type_number(v.as_error()));
        break;
      default:
        out += 'e';
        break;
    }
  }
}

std::uint32_t RowGrouper::add(std::span<const Value> values) {
  scratch_.clear();
  append_row_identity(scratch_, values);
  auto it = ids_.find(scratch_);
  if (it != ids_.end()) return it->second;
  const auto id = static_cast<std::uint32_t>(ids_.size());
  ids_.emplace(scratch_, id);
  return id;
}

}  // namespace tabulorix::functions::dynamic

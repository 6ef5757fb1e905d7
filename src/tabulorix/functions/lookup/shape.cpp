// INDEX, ROWS, COLUMNS and TRANSPOSE on values, and ADDRESS.
#include <cmath>

#include "base/a1.h"
#include "base/saturating.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "tabulorix/functions/args.h"
#include "tabulorix/functions/lookup/index_pick.h"
#include "tabulorix/functions/lookup/lookup_functions.h"

namespace tabulorix::functions {

using core::Value;

namespace {

using Args = std::span<const FunctionArg>;

constexpr double kLastAddressRow = 1'048'576;
constexpr double kLastAddressColumn = 16'384;

bool present(Args args, std::size_t count, std::size_t i) {
  return i < count && !args[i].omitted();
}

// A row or column position: an Array by its first element, texts parsed in the 1900 system.
std::expected<double, ErrorKind> position_number(Args args, std::size_t count, std::size_t i) {
  if (!present(args, count, i)) return 0.0;
  return core::value_to_number_1900(args[i].value);
}

ScalarResult whole_line(const core::Array& a, bool row, std::size_t at) {
  const std::size_t n = row ? a.cols : a.rows;
  std::vector<Value> values;
  values.reserve(n);
  for (std::size_t k = 0; k < n; ++k) {
    const Value* v = row ? a.at(at, k) : a.at(k, at);
    values.push_back(v ? *v : Value());
  }
  if (n == 1) return std::move(values.front());
  return row ? array_result(1, n, std::move(values)) : array_result(n, 1, std::move(values));
}

ScalarResult index(Args args, std::size_t count) {
  if (count < 1) return ErrorMarker{ErrorKind::Value};
  if (args[0].value.is_error()) return ErrorMarker{args[0].value.as_error()};
  const base::Arc<core::Array> source = arg_array(args[0]);
  const core::Array& a = *source;
  auto row = position_number(args, count, 1);
  if (!row) return ErrorMarker{row.error()};
  auto column = position_number(args, count, 2);
  if (!column) return ErrorMarker{column.error()};
  std::int64_t area = 1;
  if (present(args, count, 3)) {
    auto n = core::value_to_number_1900(core::value_to_scalar(args[3].value));
    if (!n) return ErrorMarker{n.error()};
    area = base::saturating_cast<std::int64_t>(std::trunc(*n));
  }
  auto pick = index_pick(a.rows, a.cols, *row, *column, area, count == 2);
  if (!pick) return ErrorMarker{pick.error()};
  if (pick->row > 0 && pick->column > 0) {
    const Value* v = a.at(pick->row - 1, pick->column - 1);
    return v ? *v : Value();
  }
  if (pick->row > 0) return whole_line(a, true, pick->row - 1);
  if (pick->column > 0) return whole_line(a, false, pick->column - 1);
  return args[0].value;
}

// The address text in A1 or R1C1 form; abs_num 1..4.
std::string address_text(std::uint32_t row, std::uint32_t col, std::int64_t abs_num, bool a1) {
  const bool row_absolute = abs_num == 1 || abs_num == 2;
  const bool col_absolute = abs_num == 1 || abs_num == 3;
  std::string out;
  if (a1) {
    if (col_absolute) out += '$';
    base::a1_write_column_letters(col - 1, out);
    if (row_absolute) out += '$';
    out += std::to_string(row);
    return out;
  }
  out += 'R';
  out += row_absolute ? std::to_string(row) : "[" + std::to_string(row) + "]";
  out += 'C';
  out += col_absolute ? std::to_string(col) : "[" + std::to_string(col) + "]";
  return out;
}

ScalarResult address(Args args, std::size_t count) {
  if (count < 1) return ErrorMarker{ErrorKind::Value};
  auto row = core::value_to_number_1900(args[0].value);
  if (!row) return ErrorMarker{row.error()};
  if (count < 2) return ErrorMarker{ErrorKind::Value};
  auto col = core::value_to_number_1900(args[1].value);
  if (!col) return ErrorMarker{col.error()};
  std::int64_t abs_num = 1;
  if (present(args, count, 2)) {
    auto n = arg_integer(args, count, 2);
    if (!n) return ErrorMarker{n.error()};
    abs_num = *n;
  }
  bool a1 = true;
  if (present(args, count, 3)) {
    auto b = core::value_to_bool(core::value_to_scalar(args[3].value));
    if (!b) return ErrorMarker{b.error()};
    a1 = *b;
  }
  const double r = std::trunc(*row);
  const double c = std::trunc(*col);
  if (!(r >= 1 && r <= kLastAddressRow) || !(c >= 1 && c <= kLastAddressColumn) || abs_num < 1 ||
      abs_num > 4) {
    return ErrorMarker{ErrorKind::Value};
  }
  std::string text =
      address_text(static_cast<std::uint32_t>(r), static_cast<std::uint32_t>(c), abs_num, a1);
  if (present(args, count, 4)) {
    auto sheet = arg_text(args, count, 4);
    if (!sheet) return ErrorMarker{sheet.error()};
    std::string prefix = sheet->empty() ? std::string() : address_sheet_name(*sheet);
    prefix += '!';
    text.insert(0, prefix);
  }
  return core::text_value_from_string(std::move(text));
}

bool is_name_char(char32_t c) noexcept {
  if (c < 0x80) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_';
  }
  return base::is_alphabetic(c) || base::is_numeric(c);
}

}  // namespace

std::string address_sheet_name(std::string_view text) {
  std::string_view tested = text;
  bool quote = false;
  if (!text.empty() && text.front() == '[') {
    const std::size_t close = text.find(']', 1);
    if (close != std::string_view::npos) {
      const std::string_view book = text.substr(1, close - 1);
      bool book_ok = !book.empty();
      for (std::size_t i = 0; book_ok && i < book.size();)
        book_ok = is_name_char(base::utf8_next(book, i));
      if (!book_ok) quote = true;
      tested = text.substr(close + 1);
    }
  }
  if (!quote && !base::a1_sheet_name_needs_quotes(tested)) return std::string(text);
  std::string out;
  out.reserve(text.size() + 2);
  out.push_back('\'');
  for (char ch : text) {
    if (ch == '\'') out.push_back('\'');
    out.push_back(ch);
  }
  out.push_back('\'');
  return out;
}

void fn_index(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  store_result(out, index(args, count));
}

void fn_rows(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  if (count < 1) return store_result(out, ErrorMarker{ErrorKind::Value});
  const Value& v = args[0].value;
  if (v.is_error()) return store_result(out, v);
  store_result(out, Value::number(v.is_array() ? double(v.as_array().rows) : 1));
}

void fn_columns(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  if (count < 1) return store_result(out, ErrorMarker{ErrorKind::Value});
  const Value& v = args[0].value;
  if (v.is_error()) return store_result(out, v);
  store_result(out, Value::number(v.is_array() ? double(v.as_array().cols) : 1));
}

void fn_transpose(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  if (count < 1) return store_result(out, ErrorMarker{ErrorKind::Value});
  const Value& v = args[0].value;
  if (!v.is_array()) return store_result(out, v);
  store_result(out, Value::array(core::array_transpose(v.as_array())));
}

void fn_address(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  store_result(out, address(args, count));
}

}  // namespace tabulorix::functions

#include "tabulorix/core/value.h"

#include <array>

#include "base/saturating.h"
#include "base/unicode.h"
#include "tabulorix/core/general_text.h"

namespace tabulorix::core {

namespace {

struct ErrorInfo {
  std::string_view literal;
  std::string_view name;
  std::uint8_t order;
};

// Indexed by code. The order numbers are the ranks errors sort by, not the codes.
constexpr std::array<ErrorInfo, kErrorKindCount> kErrors{{
    {"#NULL!", "Null", 1},
    {"#DIV/0!", "Div0", 2},
    {"#VALUE!", "Value", 3},
    {"#REF!", "Ref", 4},
    {"#NAME?", "Name", 5},
    {"#NUM!", "Num", 6},
    {"#N/A", "NA", 7},
    {"#GETTING_DATA", "GettingData", 8},
    {"#SPILL!", "Spill", 9},
    {"#CALC!", "Calc", 14},
    {"#CIRC!", "Circ", 15},
    {"#PYTHON!", "Python", 19},
    {"#BUSY!", "Busy", 20},
    {"#TIMEOUT!", "Timeout", 21},
    {"#BLOCKED!", "Blocked", 11},
}};

const ErrorInfo& info(ErrorKind kind) noexcept {
  auto i = static_cast<std::size_t>(kind);
  return kErrors[i < kErrors.size() ? i : static_cast<std::size_t>(ErrorKind::Value)];
}

const base::SharedText::Header* text_header(const void* p) noexcept {
  return static_cast<const base::SharedText::Header*>(p);
}

// The first element of an array, descending while it is itself an array; null when an array on
// the way has no elements.
const Value* first_non_array(const Value& value) noexcept {
  const Value* v = &value;
  while (v->is_array()) {
    const auto& data = v->as_array().data;
    if (data.empty()) return nullptr;
    v = &data.front();
  }
  return v;
}

}  // namespace

std::string_view error_literal(ErrorKind kind) noexcept { return info(kind).literal; }
std::string_view error_kind_name(ErrorKind kind) noexcept { return info(kind).name; }
std::uint8_t error_order_number(ErrorKind kind) noexcept { return info(kind).order; }

std::optional<ErrorKind> error_kind_from_code(std::uint8_t code) noexcept {
  if (code >= kErrorKindCount) return std::nullopt;
  return static_cast<ErrorKind>(code);
}

std::optional<ErrorKind> parse_error_literal(std::string_view text) noexcept {
  // Literals are upper case apart from punctuation, so folding the input's ASCII letters up is
  // enough; no other byte changes.
  for (std::size_t i = 0; i < kErrors.size(); ++i) {
    std::string_view lit = kErrors[i].literal;
    if (lit.size() != text.size()) continue;
    bool eq = true;
    for (std::size_t j = 0; j < lit.size() && eq; ++j) eq = base::ascii_upper(text[j]) == lit[j];
    if (eq) return static_cast<ErrorKind>(i);
  }
  return std::nullopt;
}

Value Value::text(std::string_view s) { return text(base::SharedText::from(s)); }

Value Value::text(base::SharedText t) noexcept {
  Value v(ValueKind::Text, 0);
  v.word_.ptr = std::move(t).into_raw();
  return v;
}

Value Value::array(Array a) { return array(base::make_arc<Array>(std::move(a))); }

Value Value::array(base::Arc<Array> a) noexcept {
  if (!a) return array(Array{});
  Value v(ValueKind::Array, 0);
  v.word_.ptr = std::move(a).into_raw();
  return v;
}

base::SharedText Value::shared_text() const noexcept {
  if (kind_ != ValueKind::Text) return {};
  base::SharedText::retain_raw(text_header(word_.ptr));
  return base::SharedText::from_raw(text_header(word_.ptr));
}

base::Arc<Array> Value::shared_array() const noexcept {
  if (kind_ != ValueKind::Array) return {};
  base::Arc<Array>::retain_raw(word_.ptr);
  return base::Arc<Array>::from_raw(word_.ptr);
}

void Value::retain() const noexcept {
  if (kind_ == ValueKind::Text) {
    base::SharedText::retain_raw(text_header(word_.ptr));
  } else if (kind_ == ValueKind::Array) {
    base::Arc<Array>::retain_raw(word_.ptr);
  }
}

void Value::release() noexcept {
  if (kind_ == ValueKind::Text) {
    base::SharedText::release_raw(text_header(word_.ptr));
  } else if (kind_ == ValueKind::Array) {
    release_array(base::Arc<Array>::from_raw(word_.ptr));
  }
  kind_ = ValueKind::Empty;
  word_.bits = 0;
}

void Value::release_array(base::Arc<Array> arc) noexcept {
  // Freeing nested arrays through the element destructors would recurse once per level, so
  // arrays this reference is the last one of give up their nested arrays to a work list first.
  auto has_nested = [](const Array& a) {
    for (const Value& v : a.data) {
      if (v.is_array()) return true;
    }
    return false;
  };
  if (!arc.is_unique() || !has_nested(*arc)) return;
  std::vector<base::Arc<Array>> work;
  work.push_back(std::move(arc));
  while (!work.empty()) {
    base::Arc<Array> cur = std::move(work.back());
    work.pop_back();
    if (!cur.is_unique()) continue;
    for (Value& v : cur.make_mut().data) {  // unique: no copy
      if (v.is_array()) {
        work.push_back(base::Arc<Array>::from_raw(v.word_.ptr));
        v.kind_ = ValueKind::Empty;
        v.word_.bits = 0;
      }
    }
  }
}

Value text_value_from_str(std::string_view text) { return Value::text(text); }

Value text_value_from_string(std::string&& text) {
  Value v = Value::text(std::string_view(text));
  std::string().swap(text);
  return v;
}

Value array_value(Array array) { return Value::array(std::move(array)); }

std::optional<Array> array_from_values(std::size_t rows, std::size_t cols,
                                       std::vector<Value> values) {
  auto n = base::checked_mul(rows, cols);
  if (rows == 0 || cols == 0 || !n || *n != values.size()) return std::nullopt;
  return Array{rows, cols, std::move(values)};
}

Array array_row(std::vector<Value> values) {
  if (values.empty()) return array_single(Value::error(ErrorKind::Calc));
  std::size_t n = values.size();
  return Array{1, n, std::move(values)};
}

Array array_column(std::vector<Value> values) {
  if (values.empty()) return array_single(Value::error(ErrorKind::Calc));
  std::size_t n = values.size();
  return Array{n, 1, std::move(values)};
}

Array array_single(Value value) {
  Array a{1, 1, {}};
  a.data.push_back(std::move(value));
  return a;
}

Array array_transpose(const Array& array) {
  Array out{array.cols, array.rows, {}};
  out.data.reserve(array.data.size());
  for (std::size_t c = 0; c < array.cols; ++c) {
    for (std::size_t r = 0; r < array.rows; ++r) {
      const Value* v = array.at(r, c);
      out.data.push_back(v ? *v : Value());
    }
  }
  return out;
}

std::expected<bool, ErrorKind> value_to_bool(const Value& value) {
  const Value* v = first_non_array(value);
  if (!v) return false;
  switch (v->kind()) {
    case ValueKind::Empty:
      return false;
    case ValueKind::Number:
      return v->as_number() != 0.0;
    case ValueKind::Text: {
      std::string_view t = v->as_text();
      if (base::ascii_eq_ignore_case(t, "true")) return true;
      if (base::ascii_eq_ignore_case(t, "false")) return false;
      return std::unexpected(ErrorKind::Value);
    }
    case ValueKind::Bool:
      return v->as_bool();
    case ValueKind::Error:
      return std::unexpected(v->as_error());
    case ValueKind::Array:
      break;
  }
  return false;
}

std::expected<std::string, ErrorKind> value_to_text(const Value& value) {
  const Value* v = first_non_array(value);
  if (!v) return std::string();
  switch (v->kind()) {
    case ValueKind::Empty:
      return std::string();
    case ValueKind::Number:
      return number_to_general_text(v->as_number());
    case ValueKind::Text:
      return std::string(v->as_text());
    case ValueKind::Bool:
      return std::string(v->as_bool() ? "TRUE" : "FALSE");
    case ValueKind::Error:
      return std::unexpected(v->as_error());
    case ValueKind::Array:
      break;
  }
  return std::string();
}

std::string value_display_text(const Value& value) {
  if (value.is_error()) return std::string(error_literal(value.as_error()));
  auto t = value_to_text(value);
  return t ? std::move(*t) : std::string();
}

Value value_to_scalar(const Value& value) {
  if (!value.is_array()) return value;
  const auto& data = value.as_array().data;
  return data.empty() ? Value() : data.front();
}

}  // namespace tabulorix::core

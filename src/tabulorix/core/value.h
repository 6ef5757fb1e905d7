#pragma once
// Value: the one value type of the system (cell contents, formula results, function arguments).
// 16 bytes: a kind byte, a payload byte (truth value or error kind) and a payload word (the
// number's bits, or the raw pointer of a shared text header or of a shared Array). Copying a Text
// or Array value takes one more reference to the same storage; nothing is copied.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/arc.h"
#include "base/shared_text.h"

namespace tabulorix::core {

// The code of an error kind is its position; it is stable (files and the JSON format rely on it).
enum class ErrorKind : std::uint8_t {
  Null,
  Div0,
  Value,
  Ref,
  Name,
  Num,
  NA,
  GettingData,
  Spill,
  Calc,
  Circ,
  Python,
  Busy,
  Timeout,
  Blocked,
};
inline constexpr std::size_t kErrorKindCount = 15;

// The literal written in cells, formulas and typed input ("#DIV/0!").
std::string_view error_literal(ErrorKind kind) noexcept;
// The variant name the JSON workbook format writes ("Div0").
std::string_view error_kind_name(ErrorKind kind) noexcept;
// The rank used when two errors are compared (Blocked sorts between Spill and Calc).
std::uint8_t error_order_number(ErrorKind kind) noexcept;
// The kind with this code (0..14), or none.
std::optional<ErrorKind> error_kind_from_code(std::uint8_t code) noexcept;
// The whole text as one literal, ASCII letters compared without case, nothing trimmed.
std::optional<ErrorKind> parse_error_literal(std::string_view text) noexcept;

// Kind numbers are the variant positions and are stable.
enum class ValueKind : std::uint8_t { Empty, Number, Text, Bool, Error, Array };

struct Array;

class Value {
 public:
  Value() noexcept = default;  // Empty
  static Value number(double x) noexcept {
    Value v(ValueKind::Number, 0);
    v.word_.num = x;
    return v;
  }
  static Value boolean(bool b) noexcept { return Value(ValueKind::Bool, b ? 1 : 0); }
  static Value error(ErrorKind e) noexcept {
    return Value(ValueKind::Error, static_cast<std::uint8_t>(e));
  }
  // Copies the bytes into new shared storage.
  static Value text(std::string_view s);
  static Value text(const char* s) { return text(std::string_view(s)); }
  static Value text(const std::string& s) { return text(std::string_view(s)); }
  // Shares the storage of an existing text.
  static Value text(base::SharedText t) noexcept;
  // Moves the array into new shared storage.
  static Value array(Array a);
  static Value array(base::Arc<Array> a) noexcept;

  Value(const Value& o) noexcept : kind_(o.kind_), payload_(o.payload_), word_(o.word_) {
    if (is_shared()) retain();
  }
  Value(Value&& o) noexcept : kind_(o.kind_), payload_(o.payload_), word_(o.word_) {
    o.kind_ = ValueKind::Empty;
    o.payload_ = 0;
    o.word_.bits = 0;
  }
  // Assignments read the source before releasing the old storage (the source may live inside
  // it) and stay inline, so that replacing a plain value is a few stores.
  Value& operator=(const Value& o) noexcept {
    const ValueKind k = o.kind_;
    const std::uint8_t p = o.payload_;
    const Word w = o.word_;
    if (o.is_shared()) o.retain();
    if (is_shared()) release();
    kind_ = k;
    payload_ = p;
    word_ = w;
    return *this;
  }
  Value& operator=(Value&& o) noexcept {
    const ValueKind k = o.kind_;
    const std::uint8_t p = o.payload_;
    const Word w = o.word_;
    o.kind_ = ValueKind::Empty;
    o.payload_ = 0;
    o.word_.bits = 0;
    if (is_shared()) release();
    kind_ = k;
    payload_ = p;
    word_ = w;
    return *this;
  }
  // Only texts and arrays own storage; the test stays inline so plain values cost nothing.
  ~Value() {
    if (is_shared()) release();
  }
  void swap(Value& o) noexcept {
    std::swap(kind_, o.kind_);
    std::swap(payload_, o.payload_);
    std::swap(word_, o.word_);
  }

  ValueKind kind() const noexcept { return kind_; }
  bool is_empty() const noexcept { return kind_ == ValueKind::Empty; }
  bool is_number() const noexcept { return kind_ == ValueKind::Number; }
  bool is_text() const noexcept { return kind_ == ValueKind::Text; }
  bool is_bool() const noexcept { return kind_ == ValueKind::Bool; }
  bool is_error() const noexcept { return kind_ == ValueKind::Error; }
  bool is_array() const noexcept { return kind_ == ValueKind::Array; }

  // Accessors: the caller checks the kind first.
  double as_number() const noexcept { return word_.num; }
  bool as_bool() const noexcept { return payload_ != 0; }
  ErrorKind as_error() const noexcept { return static_cast<ErrorKind>(payload_); }
  std::string_view as_text() const noexcept {
    return base::SharedText::raw_view(static_cast<const base::SharedText::Header*>(word_.ptr));
  }
  const Array& as_array() const noexcept;
  // Another reference to the text or array storage.
  base::SharedText shared_text() const noexcept;
  base::Arc<Array> shared_array() const noexcept;

 private:
  Value(ValueKind k, std::uint8_t p) noexcept : kind_(k), payload_(p) {}
  bool is_shared() const noexcept { return kind_ == ValueKind::Text || kind_ == ValueKind::Array; }
  void retain() const noexcept;
  void release() noexcept;
  static void release_array(base::Arc<Array> arc) noexcept;

  ValueKind kind_ = ValueKind::Empty;
  std::uint8_t payload_ = 0;
  union Word {
    double num;
    const void* ptr;  // SharedText header (null is the empty text) or Arc<Array> inner
    std::uint64_t bits;
  } word_{.bits = 0};
};
static_assert(sizeof(Value) == 16);

// rows × cols values in row-major order: element (r, c) at r * cols + c, both 0-based. Arrays made
// by the constructors below have at least one row and column and exactly rows * cols elements.
struct Array {
  std::size_t rows = 0;
  std::size_t cols = 0;
  std::vector<Value> data;

  // Element (r, c), or nullptr past the end of data.
  const Value* at(std::size_t r, std::size_t c) const noexcept {
    std::size_t i = r * cols + c;
    return r < rows && c < cols && i < data.size() ? &data[i] : nullptr;
  }
};

inline const Array& Value::as_array() const noexcept {
  return base::Arc<Array>::raw_value(word_.ptr);
}

Value text_value_from_str(std::string_view text);
Value text_value_from_string(std::string&& text);
Value array_value(Array array);
// None (values released) unless rows >= 1, cols >= 1, rows * cols does not overflow and equals
// values.size().
std::optional<Array> array_from_values(std::size_t rows, std::size_t cols,
                                       std::vector<Value> values);
// 1 × n and n × 1; an empty list gives a 1 × 1 array holding #CALC!.
Array array_row(std::vector<Value> values);
Array array_column(std::vector<Value> values);
Array array_single(Value value);
// rows and cols swapped; a position past the end of the source data becomes Empty.
Array array_transpose(const Array& array);

// Conversions never change the value; failures are the error kind (chiefly Value).
// Text is trimmed of Unicode white space and read as typed input in the given date system.
std::expected<double, ErrorKind> value_to_number(const Value& value, bool date1904);
std::expected<double, ErrorKind> value_to_number_1900(const Value& value);
std::expected<bool, ErrorKind> value_to_bool(const Value& value);
// Number → General text; Error → its kind (not the literal).
std::expected<std::string, ErrorKind> value_to_text(const Value& value);
// Never fails: an error shows its literal; an array whose first element is an error shows "".
std::string value_display_text(const Value& value);
// An Array gives its first element (Empty when it has none), not reduced further.
Value value_to_scalar(const Value& value);

}  // namespace tabulorix::core

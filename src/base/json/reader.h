#pragma once
// Pull reader over one JSON text held in memory.
//
//   value   = object / array / string / number / "true" / "false" / "null"
//   object  = "{" ws [ member *( ws "," ws member ) ] ws "}"      member = string ws ":" ws value
//   array   = "[" ws [ value *( ws "," ws value ) ] ws "]"
//   number  = [ "-" ] ( "0" / 1-9 *digit ) [ "." 1*digit ] [ ( "e" / "E" ) [ "+" / "-" ] 1*digit ]
//   ws      = *( space / tab / line feed / carriage return )     (a byte-order mark is not ws)
//
// Every operation takes the reader standing before a value (whitespace allowed) and leaves it
// just after it. Errors carry the line (from 1) and the byte column: syntax errors count the
// offending byte, content errors stop where the reader stood when it noticed. Containers read into
// memory share one nesting budget of 128 (at most 127 open at once); values skipped under
// unknown keys are not counted and are skipped without recursion.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/error.h"
#include "base/json/value.h"

namespace base::json {

inline constexpr std::uint32_t kNestingBudget = 128;  // hostile nesting must not exhaust the stack

// A number literal as read: integers without fraction or exponent that fit 64 bits are U64
// (non-negative) or I64 (negative); everything else is F64. `text` is the literal's source.
struct NumberToken {
  Number number;
  std::string_view text;
};

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  // The next byte after whitespace, without consuming it; -1 at the end of the text.
  int peek();
  std::size_t offset() const { return pos_; }
  std::string_view text() const { return text_; }

  // Errors at the current position (content errors) or counting the byte at it (syntax errors).
  JsonError error(std::string message) const { return error_at(std::move(message), pos_); }
  JsonError syntax_error(std::string message) const;
  JsonError error_at(std::string message, std::size_t offset) const;

  // Containers. begin_* takes one from the budget; next_* returns false once the closing bracket
  // is consumed, and then gives it back. `first` must start true for each container.
  // A value of another kind fails with the invalid-type text naming `what`.
  Status begin_object(std::string_view what = "a map");
  Status begin_array(std::string_view what = "a sequence");
  // Reads the next key (unescaped; valid until the next string is read) and stops right after
  // its closing quote; call colon() before reading the value.
  std::expected<bool, JsonError> next_key(bool& first, std::string_view& key);
  Status colon();
  std::expected<bool, JsonError> next_element(bool& first);
  // After the last element a fixed-length array expects: "]" ends it (and gives the budget back),
  // a further element is "trailing characters".
  Status end_fixed_array();
  // Takes/gives back one unit of budget for containers opened by hand.
  Status enter();
  void leave() { ++depth_; }

  // Scalars.
  std::expected<std::string_view, JsonError> read_string();
  std::expected<NumberToken, JsonError> read_number();
  std::expected<bool, JsonError> read_bool();
  Status read_null();
  // Consumes null and returns true, or leaves anything else and returns false.
  std::expected<bool, JsonError> take_null();

  // A whole well-formed value of any depth, building nothing, outside the budget.
  Status skip_value();
  // A whole value into memory, inside the budget.
  std::expected<Value, JsonError> read_value();
  // Only whitespace may remain.
  Status finish();

  // Builds "invalid type: {found}, expected {what}" for the value standing next: scalars are
  // consumed so that the column follows them; arrays and objects are only peeked. Malformed or
  // missing values give their syntax error instead.
  JsonError invalid_type(std::string_view what);
  // The {found} text of a number literal ("integer `-1`", "floating point `1.0`").
  static std::string describe_number(const NumberToken& n);

 private:
  void skip_ws();
  Status literal(std::string_view rest);
  Status skip_string();
  std::expected<NumberToken, JsonError> scan_number(bool convert);
  std::expected<Value, JsonError> read_value_inner();
  Status check_utf8_and_controls(std::size_t& i, bool& has_escape);

  std::string_view text_;
  std::size_t pos_ = 0;
  std::uint32_t depth_ = kNestingBudget;
  std::string scratch_;
  std::string skip_stack_;  // container kinds open while skipping: 'a' or 'o'
  // Containers being read into memory collect their items here, one buffer per nesting level
  // kept from one container to the next, and are then built at their exact size.
  std::vector<std::vector<Object::Member>> member_buffers_;
  std::vector<Array> element_buffers_;
};

// Reads a whole text holding one JSON value and nothing but whitespace after it.
std::expected<Value, JsonError> parse_value(std::string_view text);

}  // namespace base::json

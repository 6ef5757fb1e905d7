#pragma once
// JSON text writers. The pretty layout puts every member and element on its own line, indented by
// two spaces per open container, with ": " after keys; empty containers are "{}" and "[]"; no
// line ends in a space and nothing follows the last closing bracket. The compact layout has no
// whitespace at all. Both share the scalar forms below.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/base64.h"

namespace base::json {

class Value;

enum class Layout : std::uint8_t { Pretty, Compact };

// Shortest round-trip text of a finite double: fixed notation with at least one fraction digit
// when 1e-5 <= |x| < 1e16 (and for zero), else "1.5e+300" / "1e-7". Non-finite gives "null".
std::string format_f64(double x);
// The same for a float, with its own shortest digits and fixed notation for 1e-6 <= |x| < 1e13.
std::string format_f32(float x);
void append_f64(std::string& out, double x);
void append_f32(std::string& out, float x);
// A JSON string with the two-character escapes for \b \t \n \f \r " \\ and \u00XX for the other
// control bytes; every other byte (slash, DEL, UTF-8) is copied unchanged.
void append_quoted(std::string& out, std::string_view text);


class Writer {
 public:
  explicit Writer(Layout layout = Layout::Pretty);

  void begin_object();
  void end_object();
  void begin_array();
  void end_array();
  // Starts a member of the innermost object; its value follows.
  void key(std::string_view k);
  // Starts a member whose key is an integer written as a decimal string ("12").
  void key_u64(std::uint64_t k);
  void key_i64(std::int64_t k);

  void null();
  void boolean(bool b);
  void u64(std::uint64_t v);
  void i64(std::int64_t v);
  void f64(double v);
  void f32(float v);
  void string(std::string_view s);
  void base64(std::span<const std::uint8_t> bytes);
  void value(const Value& v);

  Layout layout() const { return layout_; }
  std::size_t level() const { return level_; }
  const std::string& text() const { return out_; }
  std::string take() { return std::move(out_); }

 private:
  void before_value();
  void open(char c);
  void close(char c);
  void newline_indent(std::size_t level);

  std::string out_;
  Layout layout_;
  std::size_t level_ = 0;
  bool after_key_ = false;
  // One flag per open container: whether a member or element has been written into it.
  std::vector<bool> has_member_;
};

// Prints a value in the given layout.
std::string print_value(const Value& v, Layout layout);

}  // namespace base::json

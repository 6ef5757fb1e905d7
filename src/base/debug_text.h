#pragma once
// Text quoted for messages: in double quotes, with \" \\ \t \r \n \0 escaped and other control
// characters (C0, DEL and C1) written as \u{hex}, so a message always shows what the input held.

#include <string>
#include <string_view>

namespace base {

void append_debug_quoted(std::string& out, std::string_view text);
inline std::string debug_quoted(std::string_view text) {
  std::string out;
  append_debug_quoted(out, text);
  return out;
}

// Decimal digits of an unsigned number appended without allocation of its own.
void append_unsigned(std::string& out, unsigned long long v);

}  // namespace base

#pragma once
// Delimited text: choosing the field delimiter of a text and writing fields with the quoting rule
// of RFC 4180. Pure functions over borrowed text; lengths are in bytes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vexil::csv {

// The delimiter among ',', ';' and TAB that every sampled record holds most consistently (at most
// 20 non-blank records and 65,536 characters per candidate); ',' when none qualifies.
char csv_sniff_delimiter(std::string_view text, char32_t quote);

// True when the field holds the delimiter (a code point), '"', LF or CR.
bool needs_csv_quotes(std::string_view field, char32_t delimiter);
// Appends the field, double-quoted with inner quotes doubled when it needs quotes.
void csv_write_field(std::string& out, std::string_view field, char32_t delimiter);
// The bytes csv_write_field would append.
std::size_t csv_quoted_len(std::string_view field, char32_t delimiter);

}  // namespace vexil::csv

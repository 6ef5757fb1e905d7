#pragma once
// The number-format code that shows a number exactly as an outside text displayed it
// ("$1,234.50" for 1234.5 gives "$"#,##0.00), so a pasted or imported number keeps its look.

#include <optional>
#include <string>
#include <string_view>

namespace tabulorix::files {

// U+00A0 becomes a space, every run of white space one space, the ends trimmed.
std::string normalize_spaces(std::string_view text);
// A literal section of a format code: empty stays empty, otherwise quotes removed and wrapped.
std::string quote_field_text(std::string_view text);
// None when no code of the form prefix, 0 or #,##0, decimals, suffix renders the text exactly.
std::optional<std::string> infer_number_format(std::string_view displayed, double number);

}  // namespace tabulorix::files

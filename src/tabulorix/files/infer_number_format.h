#pragma once
// The number-format code that shows a number exactly as an outside text displayed it
// ("$1,234.50" for 1234.5 gives "$"#,##0.00), so a pasted or imported number keeps its look.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tabulorix::files {

// Whether U+00A0 counts as white space.
enum class NoBreakSpace : std::uint8_t { AsSpace, Kept };
// Every run of white space becomes one space and the ends are trimmed.
std::string collapse_spaces(std::string_view text, NoBreakSpace no_break);
// U+00A0 becomes a space, every run of white space one space, the ends trimmed.
inline std::string normalize_spaces(std::string_view text) {
  return collapse_spaces(text, NoBreakSpace::AsSpace);
}
// A literal section of a format code: empty stays empty, otherwise quotes removed and wrapped.
std::string quote_field_text(std::string_view text);
// None when no code of the form prefix, 0 or #,##0, decimals, suffix renders the text exactly.
std::optional<std::string> infer_number_format(std::string_view displayed, double number);

}  // namespace tabulorix::files

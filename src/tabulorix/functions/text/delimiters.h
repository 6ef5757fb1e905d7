#pragma once
// Delimiter matching shared by TEXTBEFORE, TEXTAFTER and TEXTSPLIT: non-overlapping delimiter
// occurrences, the longest delimiter winning at each position, scanned from the start or the end.
// Texts and delimiters are handled as characters (Unicode scalar values).
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "tabulorix/core/value.h"

namespace tabulorix::functions::text {

// One call may compare at most this many characters; hostile delimiter lists must not run away.
inline constexpr std::uint64_t kMaxDelimiterWork = 100'000'000;

// [start, end) in characters.
struct DelimiterMatch {
  std::size_t start = 0;
  std::size_t end = 0;
  friend bool operator==(const DelimiterMatch&, const DelimiterMatch&) = default;
};

// The texts of an argument: an Array's elements in row-major order, any other value as one;
// the first Error element is the result.
std::expected<std::vector<std::u32string>, core::ErrorKind> delimiter_list(
    const core::Value& value);

// Matches in ascending order of start; without a non-empty delimiter, the n + 1 empty matches.
// #VALUE! past kMaxDelimiterWork.
std::expected<std::vector<DelimiterMatch>, core::ErrorKind> find_delimiter_matches(
    std::u32string_view text, const std::vector<std::u32string>& delimiters, bool ignore_case,
    bool from_end);

// The pieces between the matches found from the start (k matches give k + 1 pieces); the whole
// text when no delimiter is non-empty.
std::expected<std::vector<std::u32string_view>, core::ErrorKind> split_at_delimiters(
    std::u32string_view text, const std::vector<std::u32string>& delimiters, bool ignore_case);

// LOWER's mapping of one character.
char32_t lower_case_char(char32_t c);

}  // namespace tabulorix::functions::text

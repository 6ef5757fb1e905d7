#pragma once
// Wildcard patterns shared by criteria, exact-match lookups and SEARCH: "*" any run of characters,
// "?" exactly one, "~" makes the next character literal (a final "~" is itself). Matching ignores
// letter case. Positions and lengths count characters (Unicode scalar values), from 0.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace tabulorix::functions {

// Steps one match (or one whole search) may take; adversarial patterns then simply fail to match.
inline constexpr std::uint64_t kWildcardStepBudget = std::uint64_t{1} << 26;

enum class WildcardTokenKind : std::uint8_t { Literal, AnyRun, AnyOne };

struct WildcardToken {
  WildcardTokenKind kind = WildcardTokenKind::Literal;
  char32_t ch = 0;  // Literal: the character, lower-cased
  bool operator==(const WildcardToken&) const = default;
};

using WildcardTokens = std::vector<WildcardToken>;

// The case-blind form of one character: ASCII and Latin-1 capitals (not U+00D7) plus 32, above
// U+00FF the simple lowercase mapping.
char32_t wildcard_fold_char(char32_t c) noexcept;

WildcardTokens compile_wildcard_pattern(std::string_view pattern);

// Matches tokens against already folded characters: the whole sequence, or (whole = false) a
// prefix of it. Each step takes one unit of `budget`; an exhausted budget means no match.
bool match_wildcard_tokens(std::span<const WildcardToken> tokens, std::span<const char32_t> chars,
                           bool whole, std::uint64_t& budget);

// The whole text matches the whole pattern.
bool text_wildcard_match(std::string_view pattern, std::string_view text);
// As text_wildcard_match with a pattern compiled beforehand.
bool text_wildcard_match(std::span<const WildcardToken> tokens, std::string_view text);

// The first character position at or after `start` where the pattern matches the beginning of the
// rest of the text; leading "*" are ignored, so "*b" in "abc" is found at 1.
std::optional<std::size_t> wildcard_search(std::string_view pattern, std::string_view text,
                                           std::size_t start);

// The text holds "*" or "?" or "~" anywhere.
bool text_has_wildcards(std::string_view text) noexcept;

}  // namespace tabulorix::functions

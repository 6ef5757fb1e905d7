#include "tabulorix/functions/wildcard.h"

#include <absl/container/inlined_vector.h>

#include "base/unicode.h"
#include "base/utf8.h"

namespace tabulorix::functions {

namespace {

using FoldedChars = absl::InlinedVector<char32_t, 64>;

void fold_text(std::string_view text, FoldedChars& out) {
  out.clear();
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      out.push_back(static_cast<char32_t>(base::ascii_lower(static_cast<char>(byte))));
      ++i;
    } else {
      out.push_back(wildcard_fold_char(base::utf8_next(text, i)));
    }
  }
}

}  // namespace

char32_t wildcard_fold_char(char32_t c) noexcept {
  if (c < 0x80) return c >= U'A' && c <= U'Z' ? c + 32 : c;
  if (c <= 0xFF) return c >= 0xC0 && c <= 0xDE && c != 0xD7 ? c + 32 : c;
  return base::char_to_lower(c);
}

WildcardTokens compile_wildcard_pattern(std::string_view pattern) {
  WildcardTokens tokens;
  tokens.reserve(pattern.size());
  std::size_t i = 0;
  while (i < pattern.size()) {
    const char32_t c = base::utf8_next(pattern, i);
    if (c == U'*') {
      tokens.push_back({WildcardTokenKind::AnyRun, 0});
    } else if (c == U'?') {
      tokens.push_back({WildcardTokenKind::AnyOne, 0});
    } else if (c == U'~' && i < pattern.size()) {
      tokens.push_back(
          {WildcardTokenKind::Literal, wildcard_fold_char(base::utf8_next(pattern, i))});
    } else {
      tokens.push_back({WildcardTokenKind::Literal, wildcard_fold_char(c)});
    }
  }
  return tokens;
}

// Backtracks only to the most recent star, so the work is bounded by pattern length × text
// length and never recurses.
bool match_wildcard_tokens(std::span<const WildcardToken> tokens, std::span<const char32_t> chars,
                           bool whole, std::uint64_t& budget) {
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::size_t k = 0;
  std::size_t c = 0;
  std::size_t star = kNone;  // token index of the remembered star
  std::size_t star_end = 0;  // where its run is assumed to end
  for (;;) {
    if (budget == 0) return false;
    --budget;
    if (k == tokens.size()) {
      if (c == chars.size() || !whole) return true;
    } else if (tokens[k].kind == WildcardTokenKind::AnyRun) {
      star = k;
      star_end = c;
      ++k;
      continue;
    } else if (c < chars.size() &&
               (tokens[k].kind == WildcardTokenKind::AnyOne || tokens[k].ch == chars[c])) {
      ++k;
      ++c;
      continue;
    }
    if (star == kNone) return false;
    if (star + 1 == tokens.size()) return true;  // a final star absorbs the rest
    if (star_end >= chars.size()) return false;
    ++star_end;
    c = star_end;
    k = star + 1;
  }
}

bool text_wildcard_match(std::span<const WildcardToken> tokens, std::string_view text) {
  FoldedChars chars;
  fold_text(text, chars);
  std::uint64_t budget = kWildcardStepBudget;
  return match_wildcard_tokens(tokens, chars, true, budget);
}

bool text_wildcard_match(std::string_view pattern, std::string_view text) {
  return text_wildcard_match(compile_wildcard_pattern(pattern), text);
}

std::optional<std::size_t> wildcard_search(std::string_view pattern, std::string_view text,
                                           std::size_t start) {
  const WildcardTokens compiled = compile_wildcard_pattern(pattern);
  std::size_t first = 0;
  while (first < compiled.size() && compiled[first].kind == WildcardTokenKind::AnyRun) ++first;
  const std::span<const WildcardToken> tokens = std::span(compiled).subspan(first);
  FoldedChars chars;
  fold_text(text, chars);
  if (tokens.empty()) {
    if (start <= chars.size()) return start;
    return std::nullopt;
  }
  const bool literal_first = tokens.front().kind == WildcardTokenKind::Literal;
  std::uint64_t budget = kWildcardStepBudget;
  for (std::size_t p = start; p < chars.size(); ++p) {
    if (literal_first && chars[p] != tokens.front().ch) continue;
    if (match_wildcard_tokens(tokens, std::span(chars).subspan(p), false, budget)) return p;
    if (budget == 0) break;
  }
  return std::nullopt;
}

bool text_has_wildcards(std::string_view text) noexcept {
  // "~" counts even where it escapes, and every unescaped "*" or "?" is a wildcard token, so a
  // byte scan answers exactly.
  return text.find_first_of("*?~") != std::string_view::npos;
}

}  // namespace tabulorix::functions

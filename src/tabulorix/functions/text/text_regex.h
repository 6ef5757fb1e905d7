#pragma once
// Regular expressions of the REGEX functions on RE2. Patterns are written in a Perl-like dialect
// with Unicode-aware classes (\d, \s, \w and \p{...} as Unicode defines them); they are translated
// into RE2's syntax here, and what RE2 cannot run (look-around, back-references, free spacing,
// nested class sets) is refused. Compiled patterns are kept in a small per-thread cache, so a
// formula filled down a column compiles its pattern once.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "tabulorix/core/value.h"

namespace re2 {
class RE2;
}

namespace tabulorix::functions::text {

// Patterns of this many bytes or more are refused before anything else is done.
inline constexpr std::size_t kMaxRegexPatternBytes = 32'768;
// Groups and repetitions nested deeper than this are refused: compiling them costs too much.
inline constexpr int kMaxRegexNesting = 100;
// RE2 keeps one memory budget for the compiled program and the lazily built automaton; it gets
// the 4 MiB of each.
inline constexpr std::int64_t kRegexMemoryBudget = std::int64_t{8} << 20;
// A translated pattern longer than this is refused: each \w alone becomes ~15 KB of ranges.
inline constexpr std::size_t kMaxTranslatedPatternBytes = std::size_t{4} << 20;
// Compiled patterns kept per thread; the cache is emptied when it holds this many.
inline constexpr std::size_t kRegexCacheEntries = 16;

// The pattern in RE2's syntax, or #VALUE! for a construct RE2 cannot run or the dialect refuses.
std::expected<std::string, core::ErrorKind> translate_text_regex(std::string_view pattern);

// The compiled pattern (case-blind when ignore_case); #VALUE! when it is too long, refused or
// does not compile.
std::expected<std::shared_ptr<const re2::RE2>, core::ErrorKind> compile_text_regex(
    std::string_view pattern, bool ignore_case);

}  // namespace tabulorix::functions::text

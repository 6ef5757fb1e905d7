#pragma once
// Find and replace over the cells of a sheet, the selection or the workbook, with the wildcard
// language ("*" any run, "?" any one character, "~" escapes the next character).

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/json/value.h"
#include "tabulorix/engine/command_types.h"

namespace tabulorix::engine {

// A wildcard pattern compiled once: a bit-parallel automaton over its tokens, with the masks of
// its literal characters built up front. Matching reuses its buffers, so one program serves one
// thread.
class WildcardProgram {
 public:
  struct Token {
    char32_t ch;
    bool escaped;
  };
  explicit WildcardProgram(std::string_view pattern);
  // Whether the pattern covers the whole of `text`; compares code points exactly.
  bool matches(std::string_view text);

 private:
  static constexpr std::uint32_t kNoMask = UINT32_MAX;
  // Past this many distinct literal characters a mask is rebuilt when read.
  static constexpr std::size_t kMaxCachedLiteralMasks = 256;
  void literal_mask(char32_t c, std::span<std::uint64_t> into) const;
  const std::uint64_t* mask_of(char32_t c);

  std::vector<Token> tokens_;
  std::size_t words_ = 1;
  std::vector<std::uint64_t> star_, any_, cached_, scratch_, state_, next_, empty_;
  std::array<std::uint32_t, 128> ascii_slot_{};
  std::unordered_map<char32_t, std::size_t> other_slot_;
  std::vector<char32_t> uncached_;
};

// Whether `pattern` covers the whole of `text`; compares code points exactly (callers fold case).
bool wildcard_match(std::string_view text, std::string_view pattern);

// The search text of Find and Replace compiled once per command. Stars only at the ends of a
// literal run become a plain comparison; other patterns run the automaton.
class CellMatcher {
 public:
  // Case folded unless match_case; "*" or "?" in `what` switch wildcards on.
  CellMatcher(std::string_view what, bool match_case, bool whole_cell);
  bool operator()(std::string_view text);

 private:
  enum class Kind : std::uint8_t { Equal, Contains, Prefix, Suffix, Wildcard };
  Kind kind_ = Kind::Equal;
  bool match_case_ = false;
  std::string needle_;
  static constexpr std::size_t kMaxFoldCache = 4096;
  std::optional<WildcardProgram> program_;
  std::string folded_;
  std::unordered_map<char32_t, std::string> fold_cache_;
};

bool cell_text_matches(std::string_view text, std::string_view what, bool match_case,
                       bool whole_cell);

// Every non-overlapping occurrence replaced left to right; none past max_bytes.
std::optional<std::string> replace_text_exact(std::string_view text, std::string_view what,
                                              std::string_view with, std::size_t max_bytes);
// The same ignoring case where folding keeps every character's length, else exact.
std::optional<std::string> replace_text_ignoring_case(std::string_view text, std::string_view what,
                                                      std::string_view with, std::size_t max_bytes);

CommandResult edit_find(EngineState& engine, const base::json::Value& params);
CommandResult edit_replace(EngineState& engine, const base::json::Value& params);

}  // namespace tabulorix::engine

// Patterns of the REGEX functions come from cells: any bytes either translate into a pattern RE2
// compiles within its limits or are refused, and matching with what compiles stays well-behaved.
// The first byte picks the case mode and the text matched against.
#include <re2/re2.h>

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "tabulorix/functions/text/text_regex.h"

using namespace tabulorix::functions::text;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool ignore_case = (data[0] & 1) != 0;
  const std::string_view pattern(reinterpret_cast<const char*>(data + 1), size - 1);
  if (auto translated = translate_text_regex(pattern)) {
    // The translation may run over the cap by at most one step's output.
    if (translated->size() > kMaxTranslatedPatternBytes + (std::size_t{1} << 20)) std::abort();
  }
  auto compiled = compile_text_regex(pattern, ignore_case);
  if (pattern.size() >= kMaxRegexPatternBytes && compiled) std::abort();
  if (!compiled) return 0;
  static constexpr std::string_view kTexts[] = {"", "abc ABC 123 é ÀÉ İ ß 😀\n\tx_y-z",
                                                "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab"};
  const std::string_view text = kTexts[(data[0] >> 1) % 3];
  const re2::RE2& re = **compiled;
  const int groups = re.NumberOfCapturingGroups() + 1;
  if (groups < 1) std::abort();
  re2::StringPiece found[4];
  (void)re.Match(re2::StringPiece(text.data(), text.size()), 0, text.size(), re2::RE2::UNANCHORED,
                 found, groups < 4 ? groups : 4);
  return 0;
}

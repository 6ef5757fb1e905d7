#pragma once
// Interface languages and the text lookup. A text key is the English source text, compared byte
// for byte; "Context|Text" keys carry a context before the last '|'. Every lookup returns static
// text or a view into the key: nothing is allocated on the per-frame path.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tabulorix::interface {

// One byte, 0 to 18, in this fixed order (it indexes the tables below).
enum class Language : std::uint8_t {
  English,
  Spanish,
  Greek,
  SimplifiedChinese,
  Japanese,
  Korean,
  Russian,
  PortugueseBrazil,
  German,
  Czech,
  French,
  SerbianLatin,
  Turkish,
  Polish,
  Italian,
  Ukrainian,
  Vietnamese,
  Dutch,
  Romanian,
};
inline constexpr std::size_t kLanguageCount = 19;
// What parse_language_code answers for a code it does not accept; never stored.
inline constexpr std::uint8_t kNoLanguage = 255;

// 0 to 11, 13 to 18, then 12: Turkish comes last.
extern const std::array<Language, kLanguageCount> ALL_LANGUAGES;

std::string_view native_name(Language language);
std::string_view language_code(Language language);
// A language from a byte; anything past 18 is English.
Language language_from_byte(std::uint8_t value);

// "de", " De ", "pt-BR", "zh_Hant" → the language's byte; anything else → 255.
std::uint8_t parse_language_code(std::string_view code);
// The language of the first of the user's preferred languages, English when it is none of the
// 19. `preferred` is the system's list, first choice first.
Language ui_language_from_preferences(const std::vector<std::string>& preferred);
// The system's list: LANGUAGE (colon-separated), else LC_ALL, LC_MESSAGES, LANG; "C" and
// "POSIX" name no language.
std::vector<std::string> os_preferred_languages();
Language os_ui_language();
// English first, then the others by their lower-cased native names in code point order.
std::vector<Language> language_choices();
// Every code of ALL_LANGUAGES in double quotes, joined by `separator`.
std::string language_codes_text(std::string_view separator);

// The table's text for the key, none for English or a key the table lacks.
std::optional<std::string_view> tr(Language language, std::string_view key);
// The text to show: the table's, else the part of the key after its last '|', else the key.
std::string_view tr_or_english(Language language, std::string_view key);
// A ribbon tab label: "Tab|" + label first, then the plain label.
std::string_view tr_tab_label(Language language, std::string_view label);

}  // namespace tabulorix::interface

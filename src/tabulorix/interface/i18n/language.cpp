#include "tabulorix/interface/i18n/language.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "base/unicode.h"
#include "tabulorix/interface/i18n/tables.h"

namespace tabulorix::interface {
namespace {

constexpr std::array<std::string_view, kLanguageCount> kNativeNames = {
    "English",    "Español",    "Ελληνικά", "简体中文",
    "日本語",     "한국어",     "Русский",  "Português (Brasil)",
    "Deutsch",    "Čeština",    "Français", "Srpski",
    "Türkçe",     "Polski",     "Italiano", "Українська",
    "Tiếng Việt", "Nederlands", "Română"};
constexpr std::array<std::string_view, kLanguageCount> kCodes = {
    "en", "es", "el", "zh", "ja", "ko", "ru", "pt", "de", "cs",
    "fr", "sr", "tr", "pl", "it", "uk", "vi", "nl", "ro"};

std::string lower_native(std::string_view s) { return base::to_lower(s); }

}  // namespace

const std::array<Language, kLanguageCount> ALL_LANGUAGES = [] {
  std::array<Language, kLanguageCount> all{};
  std::size_t n = 0;
  for (std::uint8_t v = 0; v < kLanguageCount; ++v)
    if (v != 12) all[n++] = static_cast<Language>(v);
  all[n] = Language::Turkish;
  return all;
}();

std::string_view native_name(Language language) {
  return kNativeNames[static_cast<std::size_t>(language_from_byte(std::uint8_t(language)))];
}
std::string_view language_code(Language language) {
  return kCodes[static_cast<std::size_t>(language_from_byte(std::uint8_t(language)))];
}
Language language_from_byte(std::uint8_t value) {
  return value < kLanguageCount ? static_cast<Language>(value) : Language::English;
}

std::uint8_t parse_language_code(std::string_view code) {
  const std::string_view trimmed = base::trim_white_space(code);
  const std::string_view part = trimmed.substr(0, trimmed.find_first_of("_-"));
  if (part.size() != 2) return kNoLanguage;
  char folded[2];
  for (std::size_t i = 0; i < 2; ++i)
    folded[i] = (part[i] >= 'A' && part[i] <= 'Z') ? char(part[i] - 'A' + 'a') : part[i];
  for (std::uint8_t v = 0; v < kLanguageCount; ++v)
    if (kCodes[v] == std::string_view(folded, 2)) return v;
  return kNoLanguage;
}

Language ui_language_from_preferences(const std::vector<std::string>& preferred) {
  if (preferred.empty()) return Language::English;
  const std::uint8_t v = parse_language_code(preferred.front());
  return v == kNoLanguage ? Language::English : static_cast<Language>(v);
}

std::vector<std::string> os_preferred_languages() {
  std::vector<std::string> out;
  auto usable = [](std::string_view s) { return !s.empty() && s != "C" && s != "POSIX"; };
  if (const char* list = std::getenv("LANGUAGE"); list && *list) {
    std::string_view rest = list;
    while (!rest.empty()) {
      const std::size_t colon = rest.find(':');
      const std::string_view item = rest.substr(0, colon);
      if (usable(item)) out.emplace_back(item);
      rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
    }
    if (!out.empty()) return out;
  }
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(name);
    if (v && *v) {
      if (usable(v)) out.emplace_back(v);
      break;
    }
  }
  return out;
}

Language os_ui_language() { return ui_language_from_preferences(os_preferred_languages()); }

std::vector<Language> language_choices() {
  std::vector<std::pair<std::string, Language>> keyed;
  for (Language l : ALL_LANGUAGES)
    if (l != Language::English) keyed.emplace_back(lower_native(native_name(l)), l);
  std::sort(keyed.begin(), keyed.end());
  std::vector<Language> out{Language::English};
  for (const auto& [key, l] : keyed) out.push_back(l);
  return out;
}

std::string language_codes_text(std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < ALL_LANGUAGES.size(); ++i) {
    if (i > 0) out += separator;
    out += '"';
    out += language_code(ALL_LANGUAGES[i]);
    out += '"';
  }
  return out;
}

std::optional<std::string_view> tr(Language language, std::string_view key) {
  const auto table = translation_table(language);
  if (!table) return std::nullopt;
  return table(key);
}

std::string_view tr_or_english(Language language, std::string_view key) {
  if (auto t = tr(language, key)) return *t;
  const std::size_t bar = key.rfind('|');
  return bar == std::string_view::npos ? key : key.substr(bar + 1);
}

std::string_view tr_tab_label(Language language, std::string_view label) {
  std::string context_key = "Tab|";
  context_key += label;
  if (auto t = tr(language, context_key)) return *t;
  return tr_or_english(language, label);
}

}  // namespace tabulorix::interface

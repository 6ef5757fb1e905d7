#include "tabulorix/interface/i18n/tables.h"

#include <array>

namespace tabulorix::interface {
namespace {

// Tables without entries yet: every key falls back to English.
std::optional<std::string_view> empty_table(std::string_view) { return std::nullopt; }

constexpr std::array<TranslationTable, kLanguageCount> kTables = [] {
  std::array<TranslationTable, kLanguageCount> t{};
  for (std::size_t i = 1; i < kLanguageCount; ++i) t[i] = &empty_table;
  return t;
}();

}  // namespace

TranslationTable translation_table(Language language) {
  const auto i = static_cast<std::size_t>(language);
  return i < kTables.size() ? kTables[i] : nullptr;
}

}  // namespace tabulorix::interface

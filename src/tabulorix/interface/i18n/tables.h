#pragma once
// The translation tables: one function per language, answering by an exact comparison of the
// whole key. English has none (it is the source language); the others answer nothing until their
// tables are written.

#include <optional>
#include <string_view>

#include "tabulorix/interface/i18n/language.h"

namespace tabulorix::interface {

using TranslationTable = std::optional<std::string_view> (*)(std::string_view key);

// The table of a language; null for English.
TranslationTable translation_table(Language language);

}  // namespace tabulorix::interface

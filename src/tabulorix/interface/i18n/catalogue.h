#pragma once
// The catalogue of interface texts: every key any translation table holds, in four lists. The
// common list is in every table of the first twelve translated languages, the extended list in
// six of them, the Japanese-only list in the Japanese table, and each mixed key names the tables
// (by language code) that hold it. Tables are filled by the translation work; the catalogue is
// what they are checked against.

#include <cstdint>
#include <span>
#include <string_view>

#include "tabulorix/interface/i18n/language.h"

namespace tabulorix::interface {

enum class CatalogueList : std::uint8_t { Common, Extended, JapaneseOnly, Mixed };

struct CatalogueKey {
  std::string_view key;
  CatalogueList list;
  std::string_view codes;  // mixed keys: "de,ja,..."; empty otherwise
};

std::span<const CatalogueKey> interface_text_catalogue();
const CatalogueKey* find_catalogue_key(std::string_view key);
// Whether the language's table is to hold the key.
bool table_holds(Language language, const CatalogueKey& key);
bool table_has_common_keys(Language language);
bool table_has_extended_keys(Language language);

}  // namespace tabulorix::interface

#include "tabulorix/functions/catalogue_rows.h"

namespace tabulorix::functions {

std::vector<std::uint8_t> arg_kinds_from_letters(std::string_view letters) {
  std::vector<std::uint8_t> out;
  out.reserve(letters.size());
  for (char c : letters) out.push_back(c == 's' ? kScalar : kWhole);
  return out;
}

std::vector<FunctionDef> specs_from_rows(std::span<const CatalogueRow> rows) {
  std::vector<FunctionDef> list;
  list.reserve(rows.size());
  for (const CatalogueRow& r : rows) {
    FunctionDef& f = list.emplace_back();
    f.name = r.name;
    f.arg_kinds = arg_kinds_from_letters(r.kinds);
    f.syntax = r.syntax;
    f.description = r.description;
    f.min_args = r.min_args;
    f.max_args = r.max_args;
    f.implementation = r.implementation;
    f.category = r.category;
    f.is_volatile = r.is_volatile;
  }
  return list;
}

}  // namespace tabulorix::functions

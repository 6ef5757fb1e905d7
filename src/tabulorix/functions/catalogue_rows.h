#pragma once
// One row of a family's catalogue table as the families write them, and the records built from
// such rows. Kinds are letters, 's' scalar and 'a' whole, the last one repeating.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "tabulorix/functions/function_record.h"

namespace tabulorix::functions {

struct CatalogueRow {
  std::string_view name;
  std::string_view kinds;
  std::string_view syntax;
  std::string_view description;
  std::uint32_t min_args = 0;
  std::uint32_t max_args = 0;
  FunctionImpl implementation = nullptr;
  FunctionCategory category = FunctionCategory::MathTrig;
  bool is_volatile = false;
};

std::vector<std::uint8_t> arg_kinds_from_letters(std::string_view letters);
std::vector<FunctionDef> specs_from_rows(std::span<const CatalogueRow> rows);

}  // namespace tabulorix::functions

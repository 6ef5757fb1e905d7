#include "tabulorix/files/formula_offset.h"

#include "tabulorix/formula/parser.h"
#include "tabulorix/formula/printer.h"
#include "tabulorix/formula/ref_adjust.h"

namespace tabulorix::files {

std::string offset_formula_text(std::string_view text, std::uint32_t from_row,
                                std::uint32_t from_col, std::uint32_t to_row,
                                std::uint32_t to_col) {
  if (from_row == to_row && from_col == to_col) return std::string(text);
  std::string_view body = text;
  while (!body.empty() && body.front() == '=') body.remove_prefix(1);
  auto tree = formula::parse_formula(body);
  if (!tree) return std::string(text);
  const auto moved = formula::offset_formula_references(
      std::move(*tree), std::int64_t{to_row} - std::int64_t{from_row},
      std::int64_t{to_col} - std::int64_t{from_col});
  std::string out;
  formula::print_formula(out, moved);
  return out;
}

}  // namespace tabulorix::files

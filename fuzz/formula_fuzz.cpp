// Formula text from files on arbitrary bytes: the lexer's spans tile the text, and parsing,
// printing, copying and comparing never crash, hang or overflow the stack.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tabulorix/formula/lexer.h"
#include "tabulorix/formula/parser.h"
#include "tabulorix/formula/printer.h"
#include "tabulorix/formula/tree_walk.h"

using namespace tabulorix::formula;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (bool localized : {false, true}) {
    if (auto tokens = tokenize_formula(text, localized)) {
      std::size_t at = 0;
      for (const auto& t : *tokens) {
        if (t.start != at || t.end < t.start) std::abort();
        at = t.end;
      }
      if (at != text.size() || tokens->back().kind != TokenKind::Eof) std::abort();
    }
    auto tree = parse_formula(text, localized, localized);
    if (!tree) continue;
    if (formula_nesting_levels(*tree) > 3 * kMaxFormulaNesting) std::abort();
    const std::string printed = formula_to_text(*tree);
    std::string r1c1;
    print_formula(r1c1, *tree, RefStyle::r1c1_at(5, 5));
    FormulaExpr copy = clone_formula_tree(*tree);
    // A parsed tree holds no NaN, so a copy always equals it.
    if (!formula_tree_eq(copy, *tree)) std::abort();
    // Printed text is parsed again but need not read back to the same tree: printing may lengthen
    // (TRIMRANGE) or deepen (@( )) a formula past the limits, and some trees regroup when printed
    // ("1e5.:x" prints "100000.:x", whose "." then reads as a decimal point; a name "F" reads back
    // as a column).
    (void)parse_formula(printed, false, localized);
    (void)parse_formula(r1c1, false, localized);
  }
  return 0;
}

// tabulorix-dev formula [--r1c1 CELL] [--localized] [--tree] TEXT: parses a formula and reprints
// it (or prints "message @position").
#include <cstdio>
#include <string>

#include "dev_command.h"
#include "tabulorix/core/references.h"
#include "tabulorix/formula/parser.h"
#include "tabulorix/formula/printer.h"
#include "tabulorix/formula/tree_dump.h"

namespace tabulorix::dev {
namespace {

int run_formula(std::span<const std::string_view> args) {
  formula::RefStyle style;
  bool localized = false;
  bool tree = false;
  std::optional<std::string_view> text;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view a = args[i];
    if (a == "--r1c1" && i + 1 < args.size()) {
      auto cell = core::parse_cell_a1(args[++i]);
      if (!cell) {
        std::fprintf(stderr, "formula: bad base cell `%.*s`\n", int(args[i].size()),
                     args[i].data());
        return 2;
      }
      style = formula::RefStyle::r1c1_at(cell->row, cell->col);
    } else if (a == "--localized") {
      localized = true;
    } else if (a == "--tree") {
      tree = true;
    } else if (!text) {
      text = a;
    } else {
      std::fprintf(stderr,
                   "usage: tabulorix-dev formula [--r1c1 CELL] [--localized] [--tree] TEXT\n");
      return 2;
    }
  }
  if (!text) {
    std::fprintf(stderr,
                 "usage: tabulorix-dev formula [--r1c1 CELL] [--localized] [--tree] TEXT\n");
    return 2;
  }
  auto parsed = formula::parse_formula(*text, localized);
  if (!parsed) {
    std::printf("%s @%zu\n", parsed.error().message.c_str(), parsed.error().position);
    return 1;
  }
  std::string out;
  formula::print_formula(out, *parsed, style);
  std::printf("%s\n", out.c_str());
  if (tree) std::printf("%s\n", formula::dump_formula_tree(*parsed).c_str());
  return 0;
}

}  // namespace
TBX_DEV_COMMAND("formula", "[--r1c1 CELL] [--localized] [--tree] TEXT  reprint a formula",
                run_formula);
}  // namespace tabulorix::dev

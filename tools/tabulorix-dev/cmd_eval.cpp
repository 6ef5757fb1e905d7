// tabulorix-dev eval [--set CELL=INPUT ...] FORMULA: evaluates a formula on Sheet1 against
// constant cells (typed as input) and prints the result as a literal ({3,6}, "a", #N/A).
#include <cstdio>
#include <string>

#include "dev_command.h"
#include "tabulorix/calc/eval/constant_host.h"
#include "tabulorix/calc/eval/eval.h"
#include "tabulorix/calc/eval/eval_thread.h"
#include "tabulorix/core/input.h"
#include "tabulorix/core/references.h"
#include "tabulorix/formula/parser.h"
#include "tabulorix/model/sheet.h"
#include "tabulorix/model/sheet_access.h"

namespace tabulorix::dev {
namespace {

constexpr const char* kUsage = "usage: tabulorix-dev eval [--set CELL=INPUT ...] FORMULA\n";

int run_eval(std::span<const std::string_view> args) {
  model::Workbook wb = model::new_workbook();
  std::optional<std::string_view> text;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view a = args[i];
    if (a == "--set" && i + 1 < args.size()) {
      std::string_view assignment = args[++i];
      auto eq = assignment.find('=');
      auto cell =
          eq == assignment.npos ? std::nullopt : core::parse_cell_a1(assignment.substr(0, eq));
      if (!cell) {
        std::fprintf(stderr, "eval: bad assignment `%.*s` (want CELL=INPUT)\n",
                     int(assignment.size()), assignment.data());
        return 2;
      }
      core::Value v = core::value_from_input_text(assignment.substr(eq + 1), false).value;
      model::set_cell_value(model::sheet_make_mut(wb, 0), cell->row, cell->col, std::move(v));
    } else if (!text) {
      text = a;
    } else {
      std::fputs(kUsage, stderr);
      return 2;
    }
  }
  if (!text) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  auto tree = formula::parse_formula(*text);
  if (!tree) {
    std::printf("%s @%zu\n", tree.error().message.c_str(), tree.error().position);
    return 1;
  }
  calc::ConstantHost host(std::move(wb));
  core::Value result;
  bool exhausted = false;
  bool ran = calc::run_with_eval_stack([&] {
    calc::EvalContext ctx(host, 0, 0, 0);
    calc::eval_to_value(result, ctx, *tree);
    exhausted = ctx.budget_exhausted;
  });
  if (!ran) {
    std::fputs("eval: could not start the evaluation thread\n", stderr);
    return 1;
  }
  std::printf("%s\n", calc::value_literal_text(result).c_str());
  if (exhausted) std::fputs("eval: step budget exhausted\n", stderr);
  return 0;
}

}  // namespace
TBX_DEV_COMMAND("eval", "[--set CELL=INPUT ...] FORMULA  evaluate against constant cells",
                run_eval);
}  // namespace tabulorix::dev

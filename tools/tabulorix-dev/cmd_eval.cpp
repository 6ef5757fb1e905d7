// tabulorix-dev eval [--date-system 1900|1904] [--set CELL=INPUT ...] (FORMULA | --batch FILE):
// evaluates formulas on Sheet1 against constant cells (typed as input) and prints each result as
// a canonical literal ({3,6}, "a", #N/A, 0.30000000000000004). With --batch, FILE ("-" for standard
// input) holds one formula a line and the output one result a line.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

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

constexpr const char* kUsage =
    "usage: tabulorix-dev eval [--date-system 1900|1904] [--set CELL=INPUT ...] "
    "(FORMULA | --batch FILE)\n";

// One formula's result line; parse failures print the parser's message and position.
std::string eval_line(calc::ConstantHost& host, std::string_view text, bool& exhausted) {
  auto tree = formula::parse_formula(text);
  if (!tree) return tree.error().message + " @" + std::to_string(tree.error().position);
  core::Value result;
  calc::EvalContext ctx(host, 0, 0, 0);
  calc::eval_to_value(result, ctx, *tree);
  exhausted = exhausted || ctx.budget_exhausted;
  return calc::canonical_value_text(result);
}

int run_eval(std::span<const std::string_view> args) {
  model::Workbook wb = model::new_workbook();
  std::optional<std::string_view> text;
  std::optional<std::string_view> batch;
  std::vector<std::pair<core::CellRef, std::string_view>> sets;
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
      sets.emplace_back(*cell, assignment.substr(eq + 1));
    } else if (a == "--date-system" && i + 1 < args.size()) {
      std::string_view system = args[++i];
      if (system != "1900" && system != "1904") {
        std::fputs(kUsage, stderr);
        return 2;
      }
      wb.date_system = system == "1904" ? model::DateSystem::D1904 : model::DateSystem::D1900;
    } else if (a == "--batch" && i + 1 < args.size()) {
      batch = args[++i];
    } else if (!text && !a.starts_with("--")) {
      text = a;
    } else {
      std::fputs(kUsage, stderr);
      return 2;
    }
  }
  if (!text == !batch) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  // Inputs are typed after the date system is known, as a user would type them into that workbook.
  const bool d1904 = wb.date_system == model::DateSystem::D1904;
  for (const auto& [cell, input] : sets) {
    core::Value v = core::value_from_input_text(input, d1904).value;
    model::set_cell_value(model::sheet_make_mut(wb, 0), cell.row, cell.col, std::move(v));
  }

  std::vector<std::string> formulas;
  if (batch) {
    std::ifstream file;
    std::istream* in = &std::cin;
    if (*batch != "-") {
      file.open(std::string(*batch));
      if (!file) {
        std::fprintf(stderr, "eval: cannot open `%.*s`\n", int(batch->size()), batch->data());
        return 1;
      }
      in = &file;
    }
    for (std::string line; std::getline(*in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      formulas.push_back(std::move(line));
    }
  } else {
    formulas.emplace_back(*text);
  }

  calc::ConstantHost host(std::move(wb));
  std::vector<std::string> results;
  bool exhausted = false;
  bool ran = calc::run_with_eval_stack([&] {
    for (const std::string& f : formulas) results.push_back(eval_line(host, f, exhausted));
  });
  if (!ran) {
    std::fputs("eval: could not start the evaluation thread\n", stderr);
    return 1;
  }
  for (const std::string& r : results) std::printf("%s\n", r.c_str());
  if (exhausted) std::fputs("eval: step budget exhausted\n", stderr);
  return 0;
}

}  // namespace
TBX_DEV_COMMAND("eval",
                "[--date-system 1900|1904] [--set CELL=INPUT ...] (FORMULA | --batch FILE)  "
                "evaluate against constant cells",
                run_eval);
}  // namespace tabulorix::dev

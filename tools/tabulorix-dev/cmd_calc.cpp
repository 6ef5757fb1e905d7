// tabulorix-dev calc --gen SHAPE:N [--threads N] [--edit CELL=INPUT ...] [--print CELL ...]: builds
// a generated workbook (calc_shapes.h), recalculates it in full on N threads (0, the default: one
// per core), then, when edits are given, applies them as
// one edit and recalculates incrementally, and prints the cells asked for ("A1 = 204"), all with
// the process-wide function registry, as bench_recalc does. With TABULORIX_PROFILE set the
// recalculation's timing lines go to standard error.
#include <charconv>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "calc_shapes.h"
#include "dev_command.h"
#include "tabulorix/calc/eval/constant_host.h"
#include "tabulorix/calc/eval/eval_thread.h"
#include "tabulorix/calc/recalc/recalc.h"
#include "tabulorix/core/input.h"
#include "tabulorix/core/references.h"
#include "tabulorix/model/sheet_access.h"

namespace tabulorix::dev {
namespace {

constexpr const char* kUsage =
    "usage: tabulorix-dev calc --gen SHAPE:N [--threads N] [--edit CELL=INPUT ...] [--print CELL "
    "...]\n"
    "  shapes: independent, chain, running, columns, spills\n";

// More threads than this only cost memory.
constexpr std::uint32_t kMaxThreads = 1024;

struct Edit {
  core::CellRef cell;
  std::string input;
};

int fail_usage(const char* what, std::string_view arg) {
  std::fprintf(stderr, "calc: %s `%.*s`\n%s", what, int(arg.size()), arg.data(), kUsage);
  return 2;
}

int run_calc(std::span<const std::string_view> args) {
  std::optional<model::Workbook> wb;
  std::vector<Edit> edits;
  std::vector<core::CellRef> prints;
  std::uint32_t threads = 0;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view a = args[i];
    if (i + 1 >= args.size()) return fail_usage("missing value after", a);
    const std::string_view v = args[++i];
    if (a == "--gen") {
      const auto colon = v.find(':');
      std::uint32_t n = 0;
      const char* end = v.data() + v.size();
      if (colon == v.npos || std::from_chars(v.data() + colon + 1, end, n).ptr != end)
        return fail_usage("bad shape", v);
      wb = generate_shape(v.substr(0, colon), n);
      if (!wb) return fail_usage("unknown shape or size out of range", v);
    } else if (a == "--threads") {
      const char* end = v.data() + v.size();
      if (std::from_chars(v.data(), end, threads).ptr != end || threads > kMaxThreads)
        return fail_usage("bad thread count", v);
    } else if (a == "--edit") {
      const auto eq = v.find('=');
      auto cell = eq == v.npos ? std::nullopt : core::parse_cell_a1(v.substr(0, eq));
      if (!cell) return fail_usage("bad edit (want CELL=INPUT)", v);
      edits.push_back({*cell, std::string(v.substr(eq + 1))});
    } else if (a == "--print") {
      auto cell = core::parse_cell_a1(v);
      if (!cell) return fail_usage("bad cell", v);
      prints.push_back(*cell);
    } else {
      return fail_usage("unknown option", a);
    }
  }
  if (!wb) {
    std::fputs(kUsage, stderr);
    return 2;
  }

  const bool ran = calc::run_with_eval_stack([&] {
    calc::RecalcState state;
    state.threads = threads;
    calc::recalc_all(state, *wb);
    if (edits.empty()) return;
    std::vector<calc::CellKey> changed;
    model::Sheet& sheet = model::sheet_make_mut(*wb, 0);
    for (const Edit& e : edits) {
      if (e.input.empty()) {
        model::remove_cell(sheet, e.cell.row, e.cell.col);
      } else if (e.input.front() == '=') {
        model::Cell cell;
        cell.formula = model::share_formula(model::formula_from_text(e.input));
        model::set_cell(sheet, e.cell.row, e.cell.col, std::move(cell));
      } else {
        model::set_cell_value(sheet, e.cell.row, e.cell.col,
                              core::value_from_input_text(e.input, false).value);
      }
      changed.push_back({0, e.cell.row, e.cell.col});
    }
    calc::recalc_after_edit(state, *wb, changed);
  });
  if (!ran) {
    std::fputs("calc: could not start the evaluation thread\n", stderr);
    return 1;
  }
  for (const core::CellRef& c : prints) {
    const std::string value =
        calc::value_literal_text(model::cell_value(*wb->sheets[0], c.row, c.col));
    std::printf("%s = %s\n", core::cell_to_a1(c).c_str(), value.c_str());
  }
  return 0;
}

}  // namespace
TBX_DEV_COMMAND(
    "calc",
    "--gen SHAPE:N [--threads N] [--edit CELL=INPUT ...] [--print CELL ...]  recalculate "
    "a generated workbook",
    run_calc);
}  // namespace tabulorix::dev

// Undo and redo move the document's calculation state to the snapshot they put back by
// re-registering only the cells that differ; a rebuild of the whole graph must give the same
// state. Random command sequences (values, formulas with cross-sheet, wide and volatile reads,
// spills, cycles, batches; now and then a renamed or added sheet, a new name or another
// calculation setting, which take the rebuild) are undone and redone in random steps, and after
// every step the state is compared with one rebuilt from scratch.
//
// The default run checks a few hundred sequences; TABULORIX_UNDO_DIFFERENTIAL_SEQUENCES sets
// another count (the "long" configuration runs many more: ctest -C long -L long).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "tabulorix/calc/recalc/snapshot_graph.h"
#include "tabulorix/core/input.h"
#include "tabulorix/engine/tests/engine_fixture.h"
#include "tabulorix/model/cell_formula.h"
#include "tabulorix/model/sheet_access.h"

namespace tabulorix::engine {
namespace {

using namespace testing;

constexpr std::uint32_t kRows = 12;
constexpr std::uint32_t kCols = 6;
constexpr std::uint32_t kFarCol =
    70;  // beyond 64 columns: ranges reaching it are indexed per sheet

// Puts the text into the cell: "" clears it, "=…" is a formula, anything else a typed value.
void put(EditContext& ctx, std::size_t sheet, std::uint32_t row, std::uint32_t col,
         const std::string& text) {
  model::Sheet& s = model::sheet_make_mut(ctx.workbook, sheet);
  if (text.empty()) {
    model::remove_cell(s, row, col);
  } else if (text.front() == '=') {
    model::Cell c;
    c.formula = model::share_formula(model::formula_from_text(text.substr(1)));
    model::set_cell(s, row, col, std::move(c));
  } else {
    model::set_cell_value(s, row, col, core::value_from_input_text(text, false).value);
  }
  ctx.changed_cells.push_back(ChangedCell{sheet, row, col});
}

struct PendingCell {
  std::size_t sheet;
  std::uint32_t row, col;
  std::string text;
};
// What the next "t.put" writes; the driver fills it before running the command.
std::vector<PendingCell> g_pending;

CommandResult put_cells(EngineState& e, const base::json::Value&) {
  return commit_edit(e, [&](EditContext& ctx) -> CommandResult {
    for (const PendingCell& c : g_pending)
      if (c.sheet < ctx.workbook.sheets.size()) put(ctx, c.sheet, c.row, c.col, c.text);
    return base::json::Value();
  });
}

// {"kind": "rename" | "sheet" | "name" | "iterative"}: an edit the graph cannot follow cell by
// cell.
CommandResult reshape(EngineState& e, const base::json::Value& p) {
  const std::string kind = *p.as_object()->find("kind")->as_string();
  return commit_edit(e, [&](EditContext& ctx) -> CommandResult {
    model::Workbook& wb = ctx.workbook;
    if (kind == "rename") {
      model::Sheet& s = model::sheet_make_mut(wb, 1);
      s.name = s.name == "S2" ? "T2" : "S2";
      ctx.structural = true;
    } else if (kind == "sheet") {
      wb.sheets.push_back(
          base::Arc<model::Sheet>::make(model::new_sheet("X" + std::to_string(wb.sheets.size()))));
      ctx.structural = true;
    } else if (kind == "name") {
      wb.names.push_back(
          {"N" + std::to_string(wb.names.size()), std::nullopt, "=S1!A1*2", {}, false});
      ctx.structural = true;
    } else {
      wb.calc.iterative = !wb.calc.iterative;
      ctx.full_recalc = true;
    }
    return base::json::Value();
  });
}

std::span<const CommandInfo> catalogue() {
  using enum EnabledPredicate;
  using enum CommandFlags;
  static const std::vector<CommandInfo> c = {
      with_handler(command("t.put", "Put", {}, {}, needs_workbook, RecordableUndoable, "{}"),
                   put_cells),
      with_handler(
          command("t.reshape", "Reshape", {}, {}, needs_workbook, RecordableUndoable, "{}"),
          reshape),
      with_handler(command("edit.undo", "Undo", {}, {}, can_undo, Recordable, "{steps?}"),
                   edit_undo),
      with_handler(command("edit.redo", "Redo", {}, {}, can_redo, Recordable, "{steps?}"),
                   edit_redo),
  };
  return c;
}

class Generator {
 public:
  explicit Generator(std::uint64_t seed) : rng_(seed) {}

  std::uint32_t below(std::uint32_t n) {
    return std::uniform_int_distribution<std::uint32_t>(0, n - 1)(rng_);
  }
  bool one_in(std::uint32_t n) { return below(n) == 0; }

  std::string cell() {
    const std::uint32_t col = one_in(8) ? kFarCol : below(kCols);
    return core::cell_to_a1({below(kRows), col});
  }
  std::string sheet_prefix() {
    static const char* const kPrefixes[] = {"", "", "", "S1!", "S2!", "S3!", "T2!"};
    return kPrefixes[below(7)];
  }

  std::string text() {
    switch (below(16)) {
      case 0:
        return "";
      case 1:
      case 2:
      case 3:
        return std::to_string(below(100));
      case 4:
        return one_in(2) ? "#SPILL!" : "#CIRC!";
      case 5:
        return "=" + sheet_prefix() + cell() + "+" + cell();
      case 6:
        return "=SUM(" + sheet_prefix() + "A1:" + cell() + ")";
      case 7:
        return "=SUM(A" + std::to_string(below(kRows) + 1) + ":BZ" +
               std::to_string(below(kRows) + 1) + ")";
      case 8:
        return "=SEQUENCE(" + std::to_string(1 + below(3)) + "," + std::to_string(1 + below(2)) +
               ")";
      case 9:
        return "=" + cell() + "*2";
      case 10:
        return "=RAND()";
      case 11:
        return "=INDIRECT(\"" + cell() + "\")";
      case 12:
        return "=N0+" + cell();
      case 13:
        return "=S1:S3!" + cell();
      case 14:
        return "=" + cell() + "#";
      default:
        return "=1+";  // does not parse
    }
  }

  std::vector<PendingCell> cells() {
    std::vector<PendingCell> out;
    const std::uint32_t n = one_in(4) ? 5 + below(20) : 1 + below(2);
    for (std::uint32_t i = 0; i < n; ++i) {
      const std::size_t sheet = below(3);
      const std::uint32_t row = below(kRows);
      const std::uint32_t col = one_in(8) ? kFarCol : below(kCols);
      out.push_back({sheet, row, col, text()});
    }
    return out;
  }

  std::mt19937_64 rng_;
};

std::string key_text(const calc::CellKey& k) {
  return std::to_string(k.sheet) + "!" + core::cell_to_a1({k.row, k.col});
}

// Everything a rebuild decides, as text.
std::string state_text(const calc::RecalcState& st, std::size_t sheets) {
  std::string out = "sheets:";
  for (std::uint64_t id : st.graph_sheet_ids) out += " " + std::to_string(id);
  std::vector<std::pair<calc::CellKey, calc::FormulaDeps>> graph(st.graph.precedents.begin(),
                                                                 st.graph.precedents.end());
  std::sort(graph.begin(), graph.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  out += "\ngraph:";
  for (const auto& [k, deps] : graph) {
    out += " " + key_text(k) + (deps.is_volatile ? "!" : "") + "(";
    for (const calc::RangeDep& r : deps.ranges)
      out += std::to_string(r.sheet) + ":" +
             core::range_to_a1({{r.row0, r.col0}, {r.row1, r.col1}}) + " ";
    out += ")";
  }
  out += "\nvolatile:";
  for (const calc::CellKey& k : st.graph.volatile_cells) out += " " + key_text(k);
  out += "\nspill errors:";
  for (const auto& [pos, cols] : st.spill_error_cells)
    for (std::uint32_t c : cols) out += " " + key_text({pos.first, pos.second, c});
  out += "\ncircular:";
  for (const calc::CellKey& k : st.circular_cells) out += " " + key_text(k);
  // The reverse indexes: who reads each cell of the area the formulas reach.
  out += "\nreaders:";
  std::vector<calc::CellKey> readers;
  for (std::uint64_t s = 0; s < sheets; ++s)
    for (std::uint32_t r = 0; r < kRows + 3; ++r)
      for (std::uint32_t c = 0; c <= kFarCol + 2; ++c) {
        readers.clear();
        calc::direct_dependents(st.graph, s, r, c, readers);
        if (readers.empty()) continue;
        std::sort(readers.begin(), readers.end());
        readers.erase(std::unique(readers.begin(), readers.end()), readers.end());
        out += " " + key_text({s, r, c}) + "<";
        for (const calc::CellKey& k : readers) out += key_text(k) + ",";
      }
  return out;
}

struct Coverage {
  std::uint64_t followed = 0;
  std::uint64_t rebuilt = 0;
};

// One sequence: commands, and undo or redo of 1 to 3 steps a quarter of the time.
void check_sequence(std::uint64_t seed, int steps, Coverage& coverage) {
  Generator gen(seed);
  model::Workbook wb = model::new_workbook();
  model::sheet_make_mut(wb, 0).name = "S1";
  wb.sheets.push_back(base::Arc<model::Sheet>::make(model::new_sheet("S2")));
  wb.sheets.push_back(base::Arc<model::Sheet>::make(model::new_sheet("S3")));
  EngineState e = new_engine_state();
  add_document(e, make_document(std::move(wb), std::nullopt, "Book1", false));
  for (int step = 0; step < steps; ++step) {
    if (gen.one_in(4)) {
      Document& d = active(e);
      const bool undo = !gen.one_in(3);
      base::json::Object o;
      o.set("steps", base::json::Value::u64(1 + gen.below(3)));
      calc::RecalcState expected = d.calc;
      calc::RecalcState probe = d.calc;
      const base::Arc<model::Workbook> before = d.workbook;
      auto r = execute_with(catalogue(), e, undo ? "edit.undo" : "edit.redo",
                            base::json::Value(std::move(o)));
      if (!r) continue;  // nothing to undo or redo
      calc::rebuild_dependency_graph(expected, *d.workbook);
      ++(calc::follow_snapshot(probe, *before, *d.workbook) ? coverage.followed : coverage.rebuilt);
      const std::size_t sheets = d.workbook->sheets.size();
      ASSERT_EQ(state_text(d.calc, sheets), state_text(expected, sheets))
          << "seed " << seed << ", step " << step << (undo ? ", undo" : ", redo");
    } else if (gen.one_in(12)) {
      static const char* const kKinds[] = {"rename", "sheet", "name", "iterative"};
      base::json::Object o;
      o.set("kind", base::json::Value(kKinds[gen.below(4)]));
      ASSERT_TRUE(execute_with(catalogue(), e, "t.reshape", base::json::Value(std::move(o))));
    } else {
      g_pending = gen.cells();
      ASSERT_TRUE(execute_with(catalogue(), e, "t.put", base::json::Value()));
    }
  }
}

std::uint64_t count_from_env(const char* name, std::uint64_t otherwise) {
  if (const char* v = std::getenv(name)) {
    char* end = nullptr;
    const unsigned long long n = std::strtoull(v, &end, 10);
    if (end != v && *end == '\0' && n > 0) return n;
  }
  return otherwise;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr std::uint64_t kDefaultSequences = 60;
#else
constexpr std::uint64_t kDefaultSequences = 300;
#endif

TEST(UndoDifferential, FollowedGraphEqualsRebuilt) {
  const std::uint64_t first = count_from_env("TABULORIX_UNDO_DIFFERENTIAL_SEED", 1);
  const std::uint64_t count =
      count_from_env("TABULORIX_UNDO_DIFFERENTIAL_SEQUENCES", kDefaultSequences);
  Coverage coverage;
  for (std::uint64_t seed = first; seed < first + count; ++seed) {
    check_sequence(seed, 40, coverage);
    if (HasFatalFailure()) return;
  }
  // Both ways must have been taken often enough to mean something.
  EXPECT_GT(coverage.followed, count * 2) << coverage.rebuilt;
  EXPECT_GT(coverage.rebuilt, count / 4) << coverage.followed;
}

}  // namespace
}  // namespace tabulorix::engine

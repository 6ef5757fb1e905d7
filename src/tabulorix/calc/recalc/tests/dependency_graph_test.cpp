#include "tabulorix/calc/recalc/dependency_graph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "tabulorix/calc/recalc/recalc_state.h"
#include "tabulorix/calc/recalc/tests/graph_fixture.h"

namespace tabulorix::calc {
namespace {

using testing::key;
using testing::keys_text;
using testing::reads;

std::string dependents_text(const DependencyGraph& g, std::string_view a1) {
  const CellKey k = key(a1);
  std::vector<CellKey> out;
  direct_dependents(g, k.sheet, k.row, k.col, out);
  return keys_text(out);
}

// Formulas in column Z from row `first` on, each reading the given ranges.
void add_readers(DependencyGraph& g, std::uint32_t first, std::uint32_t count,
                 std::initializer_list<std::string_view> ranges) {
  for (std::uint32_t i = 0; i < count; ++i) add_formula_to_graph(g, {0, first + i, 25}, reads(ranges));
}

TEST(DependencyGraphTest, WhereReadsAreStoredAndFound) {
  DependencyGraph g;
  add_formula_to_graph(g, key("C1"), reads({"A1:A10", "B5"}));
  add_formula_to_graph(g, key("D1"), reads({"A1", "A1:A5"}));
  add_formula_to_graph(g, key("E1"), reads({"A1:BL1"}));
  add_formula_to_graph(g, key("F1"), reads({"A3:BM3"}));
  add_formula_to_graph(g, key("G1"), reads({"B7"}));
  compact_range_indexes(g);
  struct Case {
    std::string_view cell, dependents;
  };
  const Case cases[] = {
      {"A7", "C1"},       {"B5", "C1"},       {"B6", ""},
      // D1 reads A1 twice: as a cell, then through A1:A5 among the spans ordered by their rows.
      {"A1", "D1,E1,D1,C1"},
      {"BL1", "E1"},      {"BM1", ""},        {"BM3", "F1"}, {"BN3", ""}, {"A3", "D1,C1,F1"},
  };
  for (const Case& c : cases) EXPECT_EQ(dependents_text(g, c.cell), c.dependents) << c.cell;
  // A1:BL1 is 64 columns: one span entry per column; A3:BM3 is 65: one wide entry.
  EXPECT_EQ(g.column_index.size(), 64u);  // A (C1, D1, E1), B..BL (E1)
  for (std::uint32_t c = 1; c < 64; ++c) EXPECT_EQ(g.column_index.at({0, c}).pending.size(), 1u);
  ASSERT_EQ(g.wide_index.size(), 1u);
  EXPECT_EQ(g.wide_index.at(0).pending.size(), 1u);
  EXPECT_EQ(keys_text(std::vector<CellKey>(1, g.wide_index.at(0).pending.begin()->formula)), "F1");
  // The largest rectangle: its cell count does not fit 64 bits.
  std::vector<CellKey> all;
  dependents_of_range(g, 0, {{0, 0}, {UINT32_MAX, UINT32_MAX}}, all);
  std::sort(all.begin(), all.end());
  all.erase(std::unique(all.begin(), all.end()), all.end());
  EXPECT_EQ(keys_text(all), "C1,D1,E1,F1,G1");
  EXPECT_EQ(testing::ranges_text(direct_precedents(g, key("D1"))), "A1,A1:A5");
  EXPECT_TRUE(direct_precedents(g, key("A1")).empty());
}

// A reader list changes form as it grows (in place, heap list, hash set): after every step of a
// random mix of inserts and erases, it must hold what a plain set holds, in ascending order, and
// copies and moves must carry it whole.
TEST(CellReadersTest, EveryFormMatchesASet) {
  std::mt19937 rng(7);
  for (std::uint32_t universe : {3u, 6u, 12u, 40u}) {
    CellReaders readers;
    std::set<CellKey> want;
    for (int step = 0; step < 400; ++step) {
      const CellKey k{rng() % 2, static_cast<std::uint32_t>(rng() % universe), 3};
      if (rng() % 3 == 0) {
        EXPECT_EQ(readers.erase(k), want.erase(k) > 0);
      } else {
        readers.insert(k);
        want.insert(k);
      }
      std::vector<CellKey> got;
      readers.append_to(got);
      ASSERT_EQ(got, std::vector<CellKey>(want.begin(), want.end())) << universe << " " << step;
      ASSERT_EQ(readers.size(), want.size());
      ASSERT_EQ(readers.empty(), want.empty());
    }
    const CellReaders copy = readers;
    CellReaders assigned;
    assigned.insert({0, 0, 0});
    assigned = copy;
    CellReaders moved = std::move(readers);
    readers = CellReaders();  // a moved-from list is usable again
    readers.insert({5, 5, 5});
    const CellReaders* const kept[] = {&copy, &assigned, &moved};
    for (const CellReaders* r : kept) {
      std::vector<CellKey> got;
      r->append_to(got);
      EXPECT_EQ(got, std::vector<CellKey>(want.begin(), want.end())) << universe;
    }
    EXPECT_EQ(readers.size(), 1u);
  }
}

TEST(DependencyGraphTest, ReplacingAndRemovingFormulas) {
  DependencyGraph g;
  add_formula_to_graph(g, key("C1"), reads({"A1", "A1:A5"}, true));
  add_formula_to_graph(g, key("C1"), reads({"B1"}));  // replaces the first registration
  compact_range_indexes(g);
  EXPECT_EQ(dependents_text(g, "A1"), "");
  EXPECT_EQ(dependents_text(g, "B1"), "C1");
  EXPECT_TRUE(g.column_index.empty());
  EXPECT_TRUE(g.volatile_cells.empty());
  EXPECT_EQ(g.precedents.size(), 1u);
  remove_formula_from_graph(g, key("C1"));
  remove_formula_from_graph(g, key("C1"));
  EXPECT_TRUE(g.precedents.empty());
  EXPECT_TRUE(g.cell_dependents.empty());
}

TEST(DependencyGraphTest, CompactionThresholds) {
  struct Case {
    std::uint32_t added, removed;
    std::size_t static_size, pending, deleted;  // of column A's index afterwards
    bool present;
  };
  const Case cases[] = {
      {32, 0, 0, 32, 0, true},      // small indexes stay pending
      {33, 0, 33, 0, 0, true},      // more than 32 pending: rebuilt
      {32, 32, 0, 0, 0, false},     // nothing live: dropped
      {100, 50, 100, 0, 50, true},  // 50 deleted of 100: kept
      {100, 51, 49, 0, 0, true},    // 51 deleted of 100: rebuilt
      {100, 100, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    DependencyGraph g;
    add_readers(g, 0, c.added, {"A1:A10"});
    compact_range_indexes(g);
    for (std::uint32_t i = 0; i < c.removed; ++i) remove_formula_from_graph(g, {0, i, 25});
    compact_range_indexes(g);
    const std::string label = std::to_string(c.added) + " added, " + std::to_string(c.removed) +
                              " removed";
    EXPECT_TRUE(g.dirty_columns.empty());
    auto it = g.column_index.find({0, 0});
    ASSERT_EQ(it != g.column_index.end(), c.present) << label;
    if (!c.present) continue;
    EXPECT_EQ(it->second.entries.size(), c.static_size) << label;
    EXPECT_EQ(it->second.pending.size(), c.pending) << label;
    EXPECT_EQ(it->second.deleted_count, c.deleted) << label;
    std::vector<CellKey> out;
    direct_dependents(g, 0, 4, 0, out);
    EXPECT_EQ(out.size(), c.added - c.removed) << label;
  }
}

TEST(DependencyGraphTest, ReAddingARemovedStaticEntryRevivesIt) {
  DependencyGraph g;
  add_readers(g, 0, 40, {"A1:A10"});
  compact_range_indexes(g);
  remove_formula_from_graph(g, {0, 7, 25});
  add_formula_to_graph(g, {0, 7, 25}, reads({"A1:A10"}));
  const auto& index = g.column_index.at({0, 0});
  EXPECT_EQ(index.deleted_count, 0u);
  EXPECT_TRUE(index.pending.empty());
  std::vector<CellKey> out;
  direct_dependents(g, 0, 0, 0, out);
  EXPECT_EQ(out.size(), 40u);
}

TEST(DependencyGraphTest, ClosureMemoReportsStaticEntriesOnce) {
  DependencyGraph g;
  add_readers(g, 0, 40, {"A1:A1000"});
  add_readers(g, 40, 40, {"A1:CZ1000"});
  compact_range_indexes(g);
  add_readers(g, 100, 1, {"A1:A1000"});  // still pending
  add_readers(g, 101, 1, {"A1:CZ1000"});
  DependentsMemo memo;
  std::vector<CellKey> out;
  dependents_of_cell_once(g, 0, 0, 0, memo, out);
  EXPECT_EQ(out.size(), 82u);
  for (std::uint32_t row = 1; row < 1000; ++row) {
    out.clear();
    dependents_of_cell_once(g, 0, row, 0, memo, out);
    EXPECT_EQ(keys_text(out), "Z101,Z102") << row;
  }
  // Entries the first query could not reach stay reportable.
  DependencyGraph later;
  add_readers(later, 0, 40, {"A1:A5"});
  add_readers(later, 40, 40, {"A10:A20"});
  compact_range_indexes(later);
  DependentsMemo memo3;
  out.clear();
  dependents_of_cell_once(later, 0, 0, 0, memo3, out);
  dependents_of_cell_once(later, 0, 14, 0, memo3, out);
  dependents_of_cell_once(later, 0, 2, 0, memo3, out);
  EXPECT_EQ(out.size(), 80u);
  // A wide entry not reported for a column outside it stays reportable for one inside.
  DependentsMemo memo2;
  out.clear();
  dependents_of_cell_once(g, 0, 5, 200, memo2, out);
  EXPECT_TRUE(out.empty());
  dependents_of_cell_once(g, 0, 5, 1, memo2, out);
  EXPECT_EQ(out.size(), 41u);
}

// Random graphs against a plain model: every query must agree with a scan of the registrations,
// whatever mix of additions, removals and compactions built the indexes.
TEST(DependencyGraphTest, QueriesMatchAScanOfRegistrations) {
  std::mt19937 rng(20261217);
  auto pick = [&](std::uint32_t n) { return static_cast<std::uint32_t>(rng() % n); };
  auto random_range = [&]() {
    // Few columns and rows, so that indexes grow static parts and then collect deletions.
    const std::uint32_t r0 = pick(100), c0 = pick(4) == 0 ? pick(120) : pick(3);
    RangeDep r{r0, c0, r0, c0, pick(2)};
    const std::uint32_t kind = pick(10);
    if (kind < 4) {
      r.row1 = r0 + pick(100);  // tall
    } else if (kind < 6) {
      r.row1 = r0 + pick(5);  // narrow
      r.col1 = c0 + pick(64);
    } else if (kind < 8) {
      r.row1 = r0 + pick(50);  // wide, or just narrow enough
      r.col1 = c0 + 62 + pick(40);
    }
    return r;
  };
  for (int round = 0; round < 6; ++round) {
    DependencyGraph g;
    std::map<CellKey, FormulaDeps> model;
    for (int op = 0; op < 1500; ++op) {
      const CellKey f{0, pick(300), 130};
      if (pick(4) == 0) {
        remove_formula_from_graph(g, f);
        model.erase(f);
      } else {
        FormulaDeps d;
        for (std::uint32_t n = pick(4); n > 0; --n) d.ranges.push_back(random_range());
        d.is_volatile = pick(5) == 0;
        add_formula_to_graph(g, f, d);
        model[f] = d;
      }
      if (pick(100) == 0) compact_range_indexes(g);
    }
    compact_range_indexes(g);

    ASSERT_EQ(g.precedents.size(), model.size());
    for (const auto& [f, d] : model) {
      EXPECT_EQ(direct_precedents(g, f), std::vector<RangeDep>(d.ranges.begin(), d.ranges.end()));
      EXPECT_EQ(g.volatile_cells.contains(f), d.is_volatile);
    }
    // Expected readers of a cell: one per distinct classified entry that covers it.
    std::map<CellKey, ClassifiedDeps> classified;
    for (const auto& [f, d] : model) classified[f] = classify_dependencies(d.ranges);
    auto expected_direct = [&](std::uint64_t s, std::uint32_t row, std::uint32_t col) {
      std::multiset<CellKey> want;
      for (const auto& [f, c] : classified) {
        for (const CellKey& k : c.cells) if (k == CellKey{s, row, col}) want.insert(f);
        for (const ColumnSpan& sp : c.spans)
          if (sp.sheet == s && sp.col == col && sp.row0 <= row && row <= sp.row1) want.insert(f);
        for (const WideSpan& w : c.wides)
          if (w.sheet == s && w.col0 <= col && col <= w.col1 && w.row0 <= row && row <= w.row1)
            want.insert(f);
      }
      return want;
    };
    // Registered corners, where off-by-one faults show, and random cells.
    std::vector<CellKey> probes;
    for (const auto& [f, d] : model)
      for (const RangeDep& r : d.ranges) {
        probes.push_back({r.sheet, r.row0, r.col0});
        probes.push_back({r.sheet, r.row1, r.col1});
        probes.push_back({r.sheet, r.row1 + 1, r.col1});
      }
    std::shuffle(probes.begin(), probes.end(), rng);
    probes.resize(std::min<std::size_t>(probes.size(), 400));
    for (int q = 0; q < 100; ++q) probes.push_back({pick(2), pick(220), pick(190)});

    DependentsMemo memo;
    std::set<CellKey> once_seen, all_direct;
    for (std::size_t q = 0; q < probes.size(); ++q) {
      const auto [s, row, col] = probes[q];
      std::vector<CellKey> out;
      direct_dependents(g, s, row, col, out);
      const auto want = expected_direct(s, row, col);
      EXPECT_EQ(std::multiset<CellKey>(out.begin(), out.end()), want);
      all_direct.insert(want.begin(), want.end());
      // With a fresh memo nothing is skipped; with the shared one only repeats are.
      DependentsMemo fresh;
      out.clear();
      dependents_of_cell_once(g, s, row, col, fresh, out);
      EXPECT_EQ(std::multiset<CellKey>(out.begin(), out.end()), want);
      out.clear();
      dependents_of_cell_once(g, s, row, col, memo, out);
      for (const CellKey& k : out) EXPECT_TRUE(want.contains(k));
      once_seen.insert(out.begin(), out.end());

      // Rectangles on both sides of the per-cell and per-column switches.
      const std::uint32_t r0 = pick(220), c0 = pick(190);
      const core::RangeRef rect{{r0, c0},
                                {r0 + pick(q % 2 ? 200 : 20), c0 + pick(q % 3 ? 8 : 150)}};
      out.clear();
      dependents_of_range(g, s, rect, out);
      std::set<CellKey> want_rect;
      for (const auto& [f, d] : model)
        for (const RangeDep& r : d.ranges)
          if (r.sheet == s && r.row0 <= rect.end.row && r.row1 >= rect.start.row &&
              r.col0 <= rect.end.col && r.col1 >= rect.start.col)
            want_rect.insert(f);
      EXPECT_EQ(std::set<CellKey>(out.begin(), out.end()), want_rect);
    }
    EXPECT_EQ(once_seen, all_direct);
  }
}

TEST(DependencyGraphTest, RangeQueryOrderDoesNotDependOnTheSwitch) {
  DependencyGraph g;
  for (std::uint32_t r = 0; r < 100; ++r)
    for (std::uint32_t c = 0; c < 50; ++c) add_formula_to_graph(g, {0, r, c + 60}, reads({}));
  for (std::uint32_t r = 0; r < 70; ++r)
    for (std::uint32_t c = 0; c < 70; ++c)
      add_formula_to_graph(g, {1, r, c}, FormulaDeps{{RangeDep{r, c, r, c, 0}}, false});
  compact_range_indexes(g);
  std::vector<CellKey> small, large;
  dependents_of_range(g, 0, {{0, 0}, {63, 63}}, small);  // 4,096 cells: one lookup each
  dependents_of_range(g, 0, {{0, 0}, {64, 63}}, large);  // 4,160 cells: one scan
  ASSERT_EQ(small.size(), 64u * 64u);
  EXPECT_TRUE(std::is_sorted(small.begin(), small.end()));
  EXPECT_TRUE(std::is_sorted(large.begin(), large.end()));
  EXPECT_TRUE(std::equal(small.begin(), small.end(), large.begin()));
}

// ---- Rebuilding from a workbook ----

core::Value circ() { return core::Value::error(core::ErrorKind::Circ); }

TEST(RebuildGraphTest, CircularRepresentatives) {
  struct Case {
    std::string_view name;
    std::vector<std::pair<std::string_view, std::string_view>> formulas;  // all showing #CIRC!
    std::vector<CellKey> old_list;
    bool iterative;
    std::string_view want;
  };
  const Case cases[] = {
      {"new cycle: smallest cell", {{"A1", "=B1"}, {"B1", "=A1"}, {"C1", "=A1"}}, {}, false, "A1"},
      {"old representative kept", {{"A1", "=B1"}, {"B1", "=A1"}, {"C1", "=A1"}}, {key("B1")}, false, "B1"},
      {"self reference", {{"A2", "=A2+1"}}, {}, false, "A2"},
      {"old cell left the cycle", {{"A1", "=B1"}, {"B1", "=A1"}, {"C1", "=5"}}, {key("C1")}, false, "A1"},
      {"old volatile cell stays", {{"A1", "=B1"}, {"B1", "=A1"}, {"C1", "=RAND()"}}, {key("C1")}, false, "C1,A1"},
      {"two cycles", {{"B2", "=A2"}, {"A2", "=B2"}, {"A1", "=A1"}}, {}, false, "A1,A2"},
      {"iterative calculation", {{"A1", "=B1"}, {"B1", "=A1"}}, {}, true, ""},
      {"long cycle", {{"A1", "=A2"}, {"A2", "=A3"}, {"A3", "=A4"}, {"A4", "=A1"}}, {key("A3")}, false, "A3"},
  };
  for (const Case& c : cases) {
    model::Workbook wb = model::new_workbook();
    wb.calc.iterative = c.iterative;
    for (const auto& [cell, text] : c.formulas) testing::put_formula(wb, 0, cell, text, circ());
    RecalcState state;
    state.circular_cells = c.old_list;
    rebuild_dependency_graph(state, wb);
    EXPECT_EQ(keys_text(state.circular_cells), c.want) << c.name;
  }
}

TEST(RebuildGraphTest, LongCycleDoesNotRecurse) {
  model::Workbook wb = model::new_workbook();
  constexpr std::uint32_t kCells = 200'000;
  model::Sheet& sheet = model::sheet_make_mut(wb, 0);
  for (std::uint32_t r = 0; r < kCells; ++r) {
    model::Cell cell;
    cell.value = circ();
    cell.formula = model::share_formula(model::formula_from_text(
        "=A" + std::to_string((r + 1) % kCells + 1)));
    model::set_cell(sheet, r, 0, std::move(cell));
  }
  RecalcState state;
  rebuild_dependency_graph(state, wb);
  EXPECT_EQ(keys_text(state.circular_cells), "A1");
}

TEST(RebuildGraphTest, WhatIsRegistered) {
  model::Workbook wb = testing::workbook_with_sheets({"One", "Two"});
  testing::put_formula(wb, 0, "A1", "=B1+B2:B40");
  testing::put_formula(wb, 0, "A2", "=1+", core::Value::error(core::ErrorKind::Spill));
  testing::put_cell(wb, 0, "C7", model::Cell{core::Value::error(core::ErrorKind::Spill), {}, 0, {}});
  model::Cell py;
  py.formula = model::share_formula(model::formula_from_text("=1+"));
  py.py = base::make_arc<model::PyCode>();
  testing::put_cell(wb, 0, "D1", std::move(py));
  testing::put_cell(wb, 0, "E1", model::Cell{core::Value::number(3), {}, 0, {}});
  testing::put_formula(wb, 1, "B3", "=A1");
  testing::put_formula(wb, 1, "B4", "=One!A1");

  RecalcState state;
  rebuild_dependency_graph(state, wb);
  const DependencyGraph& g = state.graph;
  std::vector<CellKey> formulas;
  for (const auto& [k, d] : g.precedents) formulas.push_back(k);
  std::sort(formulas.begin(), formulas.end());
  EXPECT_EQ(keys_text(formulas), "A1,D1,1!B3,1!B4");
  EXPECT_TRUE(direct_precedents(g, key("D1")).empty());
  EXPECT_EQ(testing::ranges_text(direct_precedents(g, key("B3", 1))), "1!A1");
  EXPECT_EQ(dependents_text(g, "A1"), "1!B4");
  EXPECT_EQ(dependents_text(g, "B17"), "A1");
  SpillErrorCells want_spill{{{0, 1}, {0}}, {{0, 6}, {2}}};
  EXPECT_EQ(state.spill_error_cells, want_spill);
  EXPECT_TRUE(g.dirty_columns.empty());
  EXPECT_TRUE(graph_matches_workbook(state, wb));

  // The same formulas registered one by one and compacted give the same indexes.
  DependencyGraph by_hand;
  for (const auto& [k, d] : g.precedents) add_formula_to_graph(by_hand, k, d);
  compact_range_indexes(by_hand);
  ASSERT_EQ(by_hand.column_index.size(), g.column_index.size());
  for (const auto& [col, index] : g.column_index) {
    EXPECT_EQ(by_hand.column_index.at(col).entries, index.entries);
    EXPECT_EQ(by_hand.column_index.at(col).pending, index.pending);
  }
}

// Enough formulas that the rebuild sorts them into several runs of each map before inserting:
// every formula, reader list and volatile mark must still arrive, exactly as registering them one
// by one gives, and the registered cells are listed in walk order.
TEST(RebuildGraphTest, LargeRebuildMatchesOneByOne) {
  model::Workbook wb = testing::workbook_with_sheets({"One"});
  constexpr int kRows = 5000;
  for (int r = 1; r <= kRows; ++r) {
    const std::string row = std::to_string(r);
    std::string text = "=A" + row + "+B" + std::to_string(r * 7 % kRows + 1) + "+SUM(A" + row +
                       ":B" + std::to_string(r + 2) + ")";
    if (r % 5 == 0) text += "+RAND()";
    testing::put_formula(wb, 0, "C" + row, text);
  }
  RecalcState state;
  RegisteredCells registered{{key("A1")}, {nullptr}};  // replaced, not appended to
  rebuild_dependency_graph(
      state, wb, [](std::string_view name) { return name == "SUM"; }, &registered);
  const DependencyGraph& g = state.graph;
  std::vector<CellKey> keys;
  for (const auto& [k, d] : g.precedents) keys.push_back(k);
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(registered.keys, keys);
  // Plain formula cells hand over their own trees.
  ASSERT_EQ(registered.trees.size(), keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const model::Cell* cell = model::cell_store_get(wb.sheets[0]->cells, keys[i].row, keys[i].col);
    ASSERT_TRUE(cell && cell->formula);
    EXPECT_EQ(registered.trees[i], cell->formula->tree.get());
  }
  DependencyGraph by_hand;
  for (const auto& [k, d] : g.precedents) add_formula_to_graph(by_hand, k, d);
  compact_range_indexes(by_hand);

  ASSERT_EQ(g.precedents.size(), std::size_t{kRows});
  EXPECT_EQ(testing::ranges_text(direct_precedents(g, key("C7"))), "A7,B50,A7:B9");
  EXPECT_EQ(g.volatile_cells, by_hand.volatile_cells);
  EXPECT_EQ(g.volatile_cells.size(), std::size_t{kRows / 5});
  ASSERT_EQ(g.cell_dependents.cells(), by_hand.cell_dependents.cells());
  for (const CellKey& cell : by_hand.cell_dependents.cells()) {
    std::vector<CellKey> want, got;
    by_hand.cell_dependents.append_readers(cell, want);
    ASSERT_TRUE(g.cell_dependents.contains(cell));
    g.cell_dependents.append_readers(cell, got);
    EXPECT_EQ(keys_text(got), keys_text(want));
  }
  for (const auto& [col, index] : by_hand.column_index) {
    EXPECT_EQ(g.column_index.at(col).entries, index.entries);
    EXPECT_EQ(g.column_index.at(col).pending, index.pending);
  }
}

// A rebuilt graph keeps its bulk part in sorted vectors and takes later edits beside it, merging
// them in once they grow: after every compaction of a long random run of edits, every query must
// agree with a scan of the registrations.
TEST(RebuildGraphTest, EditsAfterARebuildMatchAScan) {
  constexpr std::uint32_t kRows = 400;
  model::Workbook wb = testing::workbook_with_sheets({"One", "Two"});
  for (std::uint32_t r = 1; r <= kRows; ++r) {
    const std::string row = std::to_string(r);
    std::string text = "=A" + row + "+B" + std::to_string(r * 7 % kRows + 1) + "+Two!A" + row +
                       "+SUM(A" + row + ":B" + std::to_string(r + 2) + ")";
    if (r % 9 == 0) text += "+RAND()";
    testing::put_formula(wb, 0, "C" + row, text);
  }
  RecalcState state;
  rebuild_dependency_graph(state, wb, [](std::string_view name) { return name == "SUM"; });
  DependencyGraph& g = state.graph;
  std::map<CellKey, FormulaDeps> model;
  for (const auto& [k, d] : g.precedents) model[k] = d;
  ASSERT_EQ(model.size(), std::size_t{kRows});
  {
    // A read far down the sheet makes row buckets too sparse: the rebuild sorts instead.
    model::Workbook far = wb;
    testing::put_formula(far, 1, "D1", "=A1000000+A1");
    RecalcState far_state;
    rebuild_dependency_graph(far_state, far, [](std::string_view name) { return name == "SUM"; });
    EXPECT_EQ(far_state.graph.cell_dependents.cells().size(), g.cell_dependents.cells().size() + 1);
    for (const char* cell : {"A1", "A2", "B8"}) {
      std::vector<CellKey> near_readers, far_readers;
      g.cell_dependents.append_readers(key(cell), near_readers);
      far_state.graph.cell_dependents.append_readers(key(cell), far_readers);
      EXPECT_EQ(far_readers, near_readers) << cell;
    }
    std::vector<CellKey> out;
    direct_dependents(far_state.graph, 1, 999'999, 0, out);
    EXPECT_EQ(keys_text(out), "1!D1");
  }

  std::mt19937 rng(1217);
  auto pick = [&](std::uint32_t n) { return static_cast<std::uint32_t>(rng() % n); };
  auto check = [&](int step) {
    ASSERT_EQ(g.precedents.size(), model.size()) << step;
    std::vector<CellKey> keys;
    for (const auto& [k, d] : model) {
      keys.push_back(k);
      ASSERT_EQ(direct_precedents(g, k), std::vector<RangeDep>(d.ranges.begin(), d.ranges.end()))
          << step << " " << testing::key_text(k);
      ASSERT_EQ(g.volatile_cells.contains(k), d.is_volatile) << step;
    }
    ASSERT_EQ(g.precedents.keys(), keys) << step;
    std::map<CellKey, std::vector<CellKey>> readers;  // one-cell reads only
    for (const auto& [k, d] : model)
      for (const CellKey& c : classify_dependencies(d.ranges).cells) readers[c].push_back(k);
    std::vector<CellKey> read_cells;
    for (const auto& [c, list] : readers) read_cells.push_back(c);
    ASSERT_EQ(g.cell_dependents.cells(), read_cells) << step;
    for (const auto& [c, list] : readers) {
      std::vector<CellKey> got;
      g.cell_dependents.append_readers(c, got);
      ASSERT_EQ(got, list) << step << " " << testing::key_text(c);
    }
    for (int q = 0; q < 40; ++q) {
      const CellKey c{pick(2), pick(kRows + 10), pick(4)};
      std::multiset<CellKey> want;
      for (const auto& [k, d] : model) {
        const ClassifiedDeps cd = classify_dependencies(d.ranges);
        for (const CellKey& x : cd.cells)
          if (x == c) want.insert(k);
        for (const ColumnSpan& sp : cd.spans)
          if (sp.sheet == c.sheet && sp.col == c.col && sp.row0 <= c.row && c.row <= sp.row1)
            want.insert(k);
      }
      std::vector<CellKey> out;
      direct_dependents(g, c.sheet, c.row, c.col, out);
      ASSERT_EQ(std::multiset<CellKey>(out.begin(), out.end()), want) << step;
    }
  };
  for (int step = 0; step < 3000; ++step) {
    // Formula cells in and beside the filled column, reading cells and short spans.
    const CellKey f{pick(2), pick(kRows + 50), 2 + pick(2)};
    if (pick(3) == 0) {
      remove_formula_from_graph(g, f);
      model.erase(f);
    } else {
      FormulaDeps d;
      for (std::uint32_t n = pick(4); n > 0; --n) {
        const std::uint32_t row = pick(kRows + 10), col = pick(4);
        const bool span = pick(4) == 0;
        d.ranges.push_back({row, col, span ? row + pick(5) : row, col, pick(2)});
      }
      d.is_volatile = pick(7) == 0;
      add_formula_to_graph(g, f, d);
      model[f] = d;
    }
    if (step % 97 == 0 || step == 2999) {
      compact_range_indexes(g);
      check(step);
    }
  }
}

TEST(RebuildGraphTest, SheetListMustMatch) {
  model::Workbook wb = testing::workbook_with_sheets({"One", "Two"});
  RecalcState state;
  EXPECT_FALSE(graph_matches_workbook(state, wb));
  rebuild_dependency_graph(state, wb);
  EXPECT_TRUE(graph_matches_workbook(state, wb));
  model::Workbook edited = wb;
  model::sheet_make_mut(edited, 1).name = "Renamed";  // a copied sheet keeps its id
  EXPECT_TRUE(graph_matches_workbook(state, edited));
  std::swap(edited.sheets[0], edited.sheets[1]);
  EXPECT_FALSE(graph_matches_workbook(state, edited));
  edited = wb;
  edited.sheets.push_back(base::make_arc<model::Sheet>(model::new_sheet("Three")));
  EXPECT_FALSE(graph_matches_workbook(state, edited));
  edited = wb;
  edited.sheets[1] = base::make_arc<model::Sheet>(model::new_sheet("Two"));
  EXPECT_FALSE(graph_matches_workbook(state, edited));
}

}  // namespace
}  // namespace tabulorix::calc

// Incremental recalculation against full recalculation: random small workbooks (constants,
// references, ranges, SUM, IF, INDEX, SEQUENCE spills, cross-sheet reads and the cycles they make)
// take random edits; after every recalc_after_edit the values, spill areas, #SPILL! cells and
// circular references must equal those of a copy recalculated from scratch.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "entry_fixture.h"
#include "tabulorix/model/cell_store.h"
#include "tabulorix/model/sheet_access.h"

namespace tabulorix::calc::testing {
namespace {

constexpr std::uint32_t kRows = 8;
constexpr std::uint32_t kCols = 6;

class Generator {
 public:
  explicit Generator(std::uint64_t seed) : rng_(seed) {}

  std::uint32_t below(std::uint32_t n) {
    return std::uniform_int_distribution<std::uint32_t>(0, n - 1)(rng_);
  }

  std::string cell() { return core::cell_to_a1({below(kRows), below(kCols)}); }
  std::string range() {
    const std::uint32_t r0 = below(kRows), c0 = below(kCols);
    const std::uint32_t r1 = std::min(kRows - 1, r0 + below(4)),
                        c1 = std::min(kCols - 1, c0 + below(3));
    return core::range_to_a1({{r0, c0}, {r1, c1}});
  }
  std::string number() { return std::to_string(below(7)); }

  // The text typed into a cell: "" clears it.
  std::string input() {
    switch (below(12)) {
      case 0:
      case 1:
      case 2:
        return "";
      case 3:
      case 4:
        return number();
      case 5:
        return "=" + cell() + "+" + cell();
      case 6:
        return "=SUM(" + range() + ")";
      case 7:
        return "=IF(" + cell() + ">3," + cell() + "," + cell() + "*2)";
      case 8:
        return "=INDEX(" + range() + "," + std::to_string(1 + below(3)) + ",1)";
      case 9:
        return below(2) ? "=SEQUENCE(" + std::to_string(1 + below(4)) + ")"
                        : "=SEQUENCE(" + std::to_string(1 + below(3)) + "," +
                              std::to_string(1 + below(3)) + ")";
      case 10:
        return std::string(below(2) ? "=S1!" : "=S2!") + cell() + "+1";
      default:
        return "=" + cell();
    }
  }

 private:
  std::mt19937_64 rng_;
};

class DifferentialTest : public EntryFixture {
 protected:
  void put(std::uint64_t s, std::uint32_t row, std::uint32_t col, const std::string& input) {
    model::Sheet& sh = model::sheet_make_mut(wb, s);
    if (input.empty()) {
      model::remove_cell(sh, row, col);
    } else if (input.front() == '=') {
      model::Cell c;
      c.formula = model::share_formula(model::formula_from_text(input.substr(1)));
      model::set_cell(sh, row, col, std::move(c));
    } else {
      model::set_cell_value(sh, row, col, core::value_from_input_text(input, false).value);
    }
  }

  // Where evaluation enters a cycle decides which of its cells show #CIRC! and which another error
  // met on the way, and which cell represents it; that entry moves with unrelated edits. So cells
  // on or after a cycle are left out of the comparison, and cycles are compared by their smallest
  // member.
  struct Cycles {
    std::set<CellKey> affected;                  // on a cycle or reading one
    std::map<CellKey, CellKey> smallest_member;  // cell on a cycle → smallest cell of that cycle
  };

  static Cycles find_cycles(const DependencyGraph& g) {
    std::vector<CellKey> cells;
    for (const auto& [k, deps] : g.precedents) cells.push_back(k);
    std::sort(cells.begin(), cells.end());
    std::map<CellKey, std::size_t> index;
    for (std::size_t i = 0; i < cells.size(); ++i) index[cells[i]] = i;
    // reach[i][j]: formula i reads formula j, directly or through others.
    const std::size_t n = cells.size();
    std::vector<std::vector<char>> reach(n, std::vector<char>(n, 0));
    for (std::size_t i = 0; i < n; ++i)
      for (const RangeDep& r : direct_precedents(g, cells[i]))
        for (std::uint32_t row = r.row0; row <= r.row1; ++row)
          for (std::uint32_t col = r.col0; col <= r.col1; ++col)
            if (auto it = index.find({r.sheet, row, col}); it != index.end())
              reach[i][it->second] = 1;
    for (std::size_t m = 0; m < n; ++m)  // transitive closure
      for (std::size_t i = 0; i < n; ++i)
        if (reach[i][m])
          for (std::size_t j = 0; j < n; ++j) reach[i][j] |= reach[m][j];
    Cycles out;
    for (std::size_t i = 0; i < n; ++i) {
      if (!reach[i][i]) continue;
      std::size_t smallest = i;
      for (std::size_t j = 0; j < i; ++j)
        if (reach[i][j] && reach[j][i]) {
          smallest = j;
          break;
        }
      out.smallest_member[cells[i]] = cells[smallest];
    }
    for (std::size_t i = 0; i < n; ++i)
      for (std::size_t j = 0; j < n; ++j)
        if (reach[i][j] && reach[j][j]) out.affected.insert(cells[i]);
    return out;
  }

  // What both recalculations must agree on, as text.
  static std::string outcome(const model::Workbook& book, const RecalcState& st,
                             const Cycles& cycles) {
    std::string out;
    for (std::size_t s = 0; s < book.sheets.size(); ++s) {
      const model::Sheet& sh = *book.sheets[s];
      for (std::uint32_t r = 0; r < kRows + 4; ++r)
        for (std::uint32_t c = 0; c < kCols + 3; ++c)
          out += cycles.affected.contains({s, r, c})
                     ? "~|"
                     : value_literal_text(model::cell_value(sh, r, c)) + "|";
      out += "\nareas:";
      for (const auto& [anchor, area] : sh.spill_areas)
        out += core::cell_to_a1(anchor) + "=" + core::range_to_a1(area) + " ";
      out += "\n";
    }
    out += "spill errors:";
    for (const auto& [pos, cols] : st.spill_error_cells)
      for (std::uint32_t c : cols)
        if (!cycles.affected.contains({pos.first, pos.second, c}))
          out += " " + key_text({pos.first, pos.second, c});
    std::set<CellKey> represented;
    for (const CellKey& k : st.circular_cells) {
      auto it = cycles.smallest_member.find(k);
      represented.insert(it == cycles.smallest_member.end() ? k : it->second);
    }
    out += "\ncircular: " + keys_text({represented.begin(), represented.end()});
    out += "\ngraph:";
    std::vector<std::pair<CellKey, FormulaDeps>> graph(st.graph.precedents.begin(),
                                                       st.graph.precedents.end());
    std::sort(graph.begin(), graph.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [k, deps] : graph)
      out +=
          " " + key_text(k) + (deps.is_volatile ? "!" : "") + "(" + ranges_text(deps.ranges) + ")";
    return out;
  }
};

TEST_F(DifferentialTest, IncrementalEqualsFull) {
  constexpr int kWorkbooks = 100;
  constexpr int kEdits = 12;
  for (std::uint64_t seed = 1; seed <= kWorkbooks; ++seed) {
    Generator gen(seed);
    wb = workbook_with_sheets({"S1", "S2"});
    state = {};
    for (std::uint64_t s = 0; s < 2; ++s)
      for (std::uint32_t r = 0; r < kRows; ++r)
        for (std::uint32_t c = 0; c < kCols; ++c) put(s, r, c, gen.input());
    full();
    for (int step = 0; step < kEdits; ++step) {
      // Mostly small edits; now and then one large enough for the spill-area index.
      const std::uint32_t count = gen.below(8) == 0 ? 17 + gen.below(8) : 1 + gen.below(3);
      std::vector<CellKey> changed;
      for (std::uint32_t i = 0; i < count; ++i) {
        const CellKey k{gen.below(2), gen.below(kRows), gen.below(kCols)};
        put(k.sheet, k.row, k.col, gen.input());
        changed.push_back(k);
      }
      model::Workbook fresh = wb;
      recalc_after_edit(state, wb, changed, fns);
      RecalcState fresh_state;
      recalc_all(fresh_state, fresh, fns);
      const Cycles cycles = find_cycles(fresh_state.graph);
      const std::string incremental = outcome(wb, state, cycles);
      const std::string expected = outcome(fresh, fresh_state, cycles);
      ASSERT_EQ(incremental, expected)
          << "seed " << seed << ", edit " << step << ": " << keys_text(changed);
    }
  }
}

}  // namespace
}  // namespace tabulorix::calc::testing

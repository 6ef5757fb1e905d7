// Incremental recalculation against full recalculation: random workbooks of three sheets take
// random edits; after every recalc_after_edit the values, spill areas, #SPILL! cells and circular
// references must equal those of a copy recalculated from scratch. The inputs reach the indexes
// and fallbacks of the incremental path: a 20 × 8 hot area plus cells out to column BX (ranges
// wider than 64 columns), dozens of formulas over the same columns (interval indexes that
// compact), batches of 17-24 changed cells (the spill-area index), constant and volatile spilling
// anchors, spills read by other formulas and through X#, MAP and LET, 3-D and cross-sheet reads,
// whole rows and columns, OFFSET and INDIRECT. Spill-conflict workbooks pack one sheet's corner
// with anchors that read their neighbours, anchors whose size follows a cell, and places where a
// row spilling right meets a column spilling down that reads where the row would go. As both
// roads can go wrong alike, the full result is also held to the sheet it shows: each formula that
// cannot spill, evaluated on its own, must give what its cell shows. The same workbooks and edits
// recalculated on several threads must leave exactly what a run on one thread leaves.
//
// The default run checks a few hundred workbooks and a thousand spill-conflict ones (fewer under
// the sanitizers); TABULORIX_DIFFERENTIAL_WORKBOOKS, TABULORIX_DIFFERENTIAL_CONFLICT_WORKBOOKS and
// TABULORIX_DIFFERENTIAL_PARALLEL_WORKBOOKS set other counts (the "long" test configuration runs
// tens of thousands of each: ctest -C long -L long).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "entry_fixture.h"
#include "tabulorix/calc/recalc/ad_hoc.h"
#include "tabulorix/model/cell_store.h"
#include "tabulorix/model/sheet_access.h"

namespace tabulorix::calc::testing {
namespace {

constexpr std::uint64_t kSheets = 3;
constexpr std::uint32_t kHotRows = 20;
constexpr std::uint32_t kHotCols = 8;
constexpr std::uint32_t kFarCols = 76;  // A..BX
// The corner of the first sheet that spill-conflict workbooks fill.
constexpr std::uint32_t kConflictRows = 10;
constexpr std::uint32_t kConflictCols = 6;
// Every spill of the generated formulas fits in 4 rows × 3 columns.
constexpr std::uint32_t kMaxSpillRows = 4;
constexpr std::uint32_t kMaxSpillCols = 3;
// The part of each sheet that formulas, their spills and the comparison cover.
constexpr std::uint32_t kAreaRows = kHotRows + kMaxSpillRows;
constexpr std::uint32_t kAreaCols = kFarCols + kMaxSpillCols;
// Parallel workbooks: the worker count, and the rows of filled formulas padded ones carry.
constexpr std::uint32_t kParallelThreads = 4;
constexpr std::uint32_t kPadRows = 800;

// A rectangle on a span of sheets, corners included.
struct Rect {
  std::uint64_t sheet0 = 0, sheet1 = 0;
  std::uint32_t row0 = 0, col0 = 0, row1 = 0, col1 = 0;
};

// A generated input with what it may read, for finding cycles.
struct Input {
  std::string text;  // "" clears the cell
  std::vector<Rect> reads;
  bool may_spill = false;  // the formula can give an array (at most 4 × 3)
};

const char* const kSheetNames[] = {"S1", "S2", "S3"};

class Generator {
 public:
  explicit Generator(std::uint64_t seed) : rng_(seed) {}

  bool crowded = false;
  // Spill-conflict workbooks: one sheet's corner packed with anchors that read their neighbours,
  // anchors whose size follows a cell, and readers of where they spill.
  bool conflicts = false;
  bool two_sheets = false;

  std::uint32_t below(std::uint32_t n) {
    return std::uniform_int_distribution<std::uint32_t>(0, n - 1)(rng_);
  }
  bool one_in(std::uint32_t n) { return below(n) == 0; }

  // A position for a cell: mostly the hot area, sometimes out to column BX.
  core::CellRef position() {
    if (conflicts) return {below(kConflictRows), below(kConflictCols)};
    const std::uint32_t row = below(kHotRows);
    return {row, one_in(6) ? kHotCols + below(kFarCols - kHotCols) : below(kHotCols)};
  }

  // A position a formula at `at` reads: half the time close by, where spills of neighbours meet.
  core::CellRef read_position(core::CellRef at) {
    if (one_in(2)) return position();
    const std::uint32_t row = std::min(kHotRows - 1, at.row + below(4) - std::min(at.row, 1u));
    const std::uint32_t col = std::min(kFarCols - 1, at.col + below(4) - std::min(at.col, 1u));
    return {row, col};
  }

  // The input typed into (sheet, at).
  Input input(std::uint64_t sheet, core::CellRef here) {
    Input in;
    auto near = [&] { return read_position(here); };
    auto cell = [&](std::uint64_t s = ~std::uint64_t{0}) {
      if (s == ~std::uint64_t{0}) s = sheet;
      const core::CellRef at = near();
      in.reads.push_back({s, s, at.row, at.col, at.row, at.col});
      return core::cell_to_a1(at);
    };
    // A block of at most 4 × 3 cells.
    auto block = [&] {
      const core::CellRef at = near();
      const std::uint32_t r1 = std::min(kHotRows - 1, at.row + below(kMaxSpillRows));
      const std::uint32_t c1 = std::min(kFarCols - 1, at.col + below(kMaxSpillCols));
      in.reads.push_back({sheet, sheet, at.row, at.col, r1, c1});
      return core::range_to_a1({at, {r1, c1}});
    };
    auto number = [&] { return std::to_string(below(7)); };
    // Crowded workbooks type mostly spilling anchors that read their neighbours, so that spills
    // collide where other spills read.
    static constexpr std::uint32_t kCrowded[] = {0, 8, 13, 14, 14, 15, 17, 20, 22, 23};
    static constexpr std::uint32_t kConflicts[] = {0,  4,  8,  14, 15, 17, 20,
                                                   22, 22, 24, 25, 25, 26, 26};
    const std::uint32_t kind = conflicts               ? kConflicts[below(std::size(kConflicts))]
                               : crowded && !one_in(4) ? kCrowded[below(std::size(kCrowded))]
                                                       : below(24);
    switch (kind) {
      case 0:
      case 1:
      case 2:
      case 3:
        return in;
      case 4:
      case 5:
      case 6:
        in.text = number();
        return in;
      case 7:
        in.text = "=" + cell() + "+" + cell();
        return in;
      case 8:
        in.text = "=SUM(" + block() + ")";
        return in;
      case 9: {
        // Wider than 64 columns.
        const std::uint32_t r0 = below(kHotRows), r1 = std::min(kHotRows - 1, r0 + below(3));
        in.reads.push_back({sheet, sheet, r0, 0, r1, kFarCols - 1});
        in.text = "=SUM(" + core::range_to_a1({{r0, 0}, {r1, kFarCols - 1}}) + ")";
        return in;
      }
      case 10: {
        // A whole column or row.
        if (one_in(2)) {
          const std::uint32_t c = below(kHotCols);
          in.reads.push_back({sheet, sheet, 0, c, core::kGridRows - 1, c});
          const std::string letters = core::column_letters(c);
          in.text = "=COUNT(" + letters + ":" + letters + ")";
        } else {
          const std::uint32_t r = below(kHotRows);
          in.reads.push_back({sheet, sheet, r, 0, r, core::kGridCols - 1});
          in.text = "=SUM(" + std::to_string(r + 1) + ":" + std::to_string(r + 1) + ")";
        }
        return in;
      }
      case 11:
        in.text = "=IF(" + cell() + ">3," + cell() + "," + cell() + "*2)";
        return in;
      case 12:
        in.text = "=INDEX(" + block() + "," + std::to_string(1 + below(3)) + ",1)";
        return in;
      case 13: {
        in.text = "=SEQUENCE(" + std::to_string(1 + below(kMaxSpillRows)) + "," +
                  std::to_string(one_in(2) ? 1 : 1 + below(kMaxSpillCols)) + ")";
        // Volatile anchors: recalculated by every edit that leaves a spill behind.
        if (one_in(3)) in.text += one_in(2) ? "+RAND()*0" : "+NOW()*0";
        in.may_spill = true;
        return in;
      }
      case 14:
        in.text = "=" + block() + "*2";
        in.may_spill = true;
        return in;
      case 15:
        in.text = "=MAP(" + block() + ",LAMBDA(x,x+1))";
        in.may_spill = true;
        return in;
      case 16:
        in.text = "=LET(x," + cell() + ",y," + cell() + ",x*2+y)";
        return in;
      case 17: {
        // A spill read as a whole: the anchor and whatever area it holds.
        const core::CellRef at = near();
        in.reads.push_back(
            {sheet, sheet, at.row, at.col, at.row + kMaxSpillRows - 1, at.col + kMaxSpillCols - 1});
        const std::string ref = core::cell_to_a1(at) + "#";
        const bool sum = one_in(2);
        in.text = sum ? "=SUM(" + ref + ")" : "=" + ref;
        in.may_spill = !sum;
        return in;
      }
      case 18: {
        const std::string b = block();
        in.reads.back().sheet0 = 0;
        in.reads.back().sheet1 = kSheets - 1;
        in.text = "=SUM(S1:S3!" + b + ")";
        return in;
      }
      case 19: {
        const std::uint64_t other = below(kSheets);
        // Parallel workbooks add a cell of this sheet: a read of two sheets.
        in.text = std::string("=") + kSheetNames[other] + "!" + cell(other) + "+" +
                  (two_sheets ? cell() : "1");
        return in;
      }
      case 20: {
        // OFFSET(base, rows, cols, height, width): reads and may spill the moved block.
        const core::CellRef base = near();
        const std::uint32_t dr = below(3), dc = below(2);
        const std::uint32_t h = 1 + below(3), w = 1 + below(kMaxSpillCols);
        const std::uint32_t r0 = base.row + dr, c0 = base.col + dc;
        in.reads.push_back({sheet, sheet, r0, c0, r0 + h - 1, c0 + w - 1});
        in.text = "=OFFSET(" + core::cell_to_a1(base) + "," + std::to_string(dr) + "," +
                  std::to_string(dc) + "," + std::to_string(h) + "," + std::to_string(w) + ")";
        if (one_in(2))
          in.text = "=SUM(" + in.text.substr(1) + ")";
        else
          in.may_spill = true;
        return in;
      }
      case 21: {
        const std::uint64_t other = below(kSheets);
        const std::string target = cell(other);
        in.text = std::string("=INDIRECT(\"") + (other == sheet ? "" : kSheetNames[other]) +
                  (other == sheet ? "" : "!") + target + "\")*3";
        return in;
      }
      case 22:
        in.text = "=COUNT(" + block() + ")";
        return in;
      case 25: {
        // A column spilling down that reads the column to its right one row lower, where a row
        // spilling from the left may want to go.
        const std::uint32_t r0 = std::min(here.row + 1, kHotRows - 1);
        const std::uint32_t r1 = std::min(r0 + 1 + below(kMaxSpillRows - 1), kHotRows - 1);
        const std::uint32_t c = std::min(here.col + 1, kFarCols - 1);
        in.reads.push_back({sheet, sheet, r0, c, r1, c});
        in.text = "=" + core::range_to_a1({{r0, c}, {r1, c}}) + "*2";
        in.may_spill = true;
        return in;
      }
      case 26: {
        // A row spilling right that reads a row above and to its left.
        const std::uint32_t r = here.row - std::min(here.row, 1 + below(2));
        const std::uint32_t c0 = here.col - std::min(here.col, below(2));
        const std::uint32_t c1 = std::min(c0 + 1 + below(kMaxSpillCols - 1), kFarCols - 1);
        in.reads.push_back({sheet, sheet, r, c0, r, c1});
        in.text = "=" + core::range_to_a1({{r, c0}, {r, c1}});
        in.may_spill = true;
        return in;
      }
      case 24: {
        // An anchor whose area grows and shrinks with a cell: 1 to 4 rows.
        const std::string size = cell();
        in.text = "=SEQUENCE(IF(" + size + ">3,4,IF(" + size + "<1,1," + size + "))," +
                  std::to_string(1 + below(kMaxSpillCols)) + ")";
        in.may_spill = true;
        return in;
      }
      default:
        in.text = "=" + cell();
        return in;
    }
  }

 private:
  std::mt19937_64 rng_;
};

// Where evaluation enters a cycle decides which of its cells show #CIRC! and which another error
// met on the way, and which cell represents it; that entry moves with unrelated edits. A formula
// that reads a spill depending on itself (an anchor reading its own area, or two spills feeding
// each other) keeps whatever value the passes left. So cells on or after either kind of cycle are
// left out of the comparison, and cycles are compared by their smallest member. Cycles are found
// from what each formula may read (a superset of the cells any evaluation asks for) and from the
// spill areas placed before or after the edit; a formula after a cycle that may spill counts as
// holding the largest area it could spill.
struct Cycles {
  std::set<CellKey> affected;  // on a cycle or reading one, or a value spilled from one
  std::map<CellKey, CellKey> smallest_member;  // cell on a cycle → smallest cell of that cycle
  // Smallest cells of cycles that read another cycle: whether evaluation enters them at all
  // (through a branch of IF, say) depends on where it entered the other one.
  std::set<CellKey> conditional;
};

using SpillAreas = std::map<CellKey, core::RangeRef>;  // anchor → area

void add_areas(SpillAreas& out, const model::Workbook& book) {
  for (std::uint64_t s = 0; s < book.sheets.size(); ++s)
    for (const auto& [anchor, area] : book.sheets[s]->spill_areas) {
      auto [it, added] = out.try_emplace(CellKey{s, anchor.row, anchor.col}, area);
      if (!added) {  // the smallest rectangle holding both
        it->second.end.row = std::max(it->second.end.row, area.end.row);
        it->second.end.col = std::max(it->second.end.col, area.end.col);
      }
    }
}

Cycles find_cycles(const std::map<CellKey, Input>& formulas, const SpillAreas& areas) {
  std::vector<CellKey> cells;
  std::vector<const Input*> inputs;
  for (const auto& [k, in] : formulas) {
    cells.push_back(k);
    inputs.push_back(&in);
  }
  const std::size_t n = cells.size();
  auto area_of = [&](std::size_t i) {
    auto it = areas.find(cells[i]);
    return it == areas.end()
               ? core::RangeRef{{cells[i].row, cells[i].col}, {cells[i].row, cells[i].col}}
               : it->second;
  };
  // Per sheet and grid cell: the formulas whose cell or spill area holds it.
  std::vector<std::vector<std::uint32_t>> holding(kSheets * kAreaRows * kAreaCols);
  auto slot = [](std::uint64_t s, std::uint32_t r, std::uint32_t c) {
    return (s * kAreaRows + r) * kAreaCols + c;
  };
  for (std::size_t i = 0; i < n; ++i) {
    const core::RangeRef a = area_of(i);
    for (std::uint32_t r = a.start.row; r <= std::min(a.end.row, kAreaRows - 1); ++r)
      for (std::uint32_t c = a.start.col; c <= std::min(a.end.col, kAreaCols - 1); ++c)
        holding[slot(cells[i].sheet, r, c)].push_back(std::uint32_t(i));
  }
  std::vector<std::vector<std::uint32_t>> edges(n), reverse(n);
  // Per sheet and grid cell: the formulas that may read it.
  std::vector<std::vector<std::uint32_t>> reading(holding.size());
  for (std::size_t i = 0; i < n; ++i) {
    std::set<std::uint32_t> to;
    for (const Rect& rect : inputs[i]->reads)
      for (std::uint64_t s = rect.sheet0; s <= rect.sheet1; ++s)
        for (std::uint32_t r = rect.row0; r <= std::min(rect.row1, kAreaRows - 1); ++r)
          for (std::uint32_t c = rect.col0; c <= std::min(rect.col1, kAreaCols - 1); ++c) {
            reading[slot(s, r, c)].push_back(std::uint32_t(i));
            for (std::uint32_t j : holding[slot(s, r, c)]) to.insert(j);
          }
    for (std::uint32_t j : to) {
      edges[i].push_back(j);
      reverse[j].push_back(std::uint32_t(i));
    }
  }
  // Strongly connected components (Tarjan); the recursion is as deep as the formulas are many.
  std::vector<int> index(n, -1), low(n, 0), component(n, -1);
  std::vector<char> on_stack(n, 0);
  std::vector<std::uint32_t> stack;
  int counter = 0, components = 0;
  std::function<void(std::uint32_t)> visit = [&](std::uint32_t v) {
    index[v] = low[v] = counter++;
    stack.push_back(v);
    on_stack[v] = 1;
    for (std::uint32_t w : edges[v]) {
      if (index[w] < 0) {
        visit(w);
        low[v] = std::min(low[v], low[w]);
      } else if (on_stack[w]) {
        low[v] = std::min(low[v], index[w]);
      }
    }
    if (low[v] != index[v]) return;
    std::uint32_t w;
    do {
      w = stack.back();
      stack.pop_back();
      on_stack[w] = 0;
      component[w] = components;
    } while (w != v);
    ++components;
  };
  for (std::uint32_t v = 0; v < n; ++v)
    if (index[v] < 0) visit(v);

  std::vector<std::size_t> size(std::size_t(components), 0), smallest(std::size_t(components), n);
  for (std::size_t v = 0; v < n; ++v) {
    ++size[std::size_t(component[v])];
    smallest[std::size_t(component[v])] = std::min(smallest[std::size_t(component[v])], v);
  }
  Cycles out;
  std::vector<std::uint32_t> work;
  for (std::uint32_t v = 0; v < n; ++v) {
    const auto c = std::size_t(component[v]);
    const bool self = std::find(edges[v].begin(), edges[v].end(), v) != edges[v].end();
    if (size[c] < 2 && !self) continue;
    out.smallest_member[cells[v]] = cells[smallest[c]];
    work.push_back(v);
  }
  std::vector<char> seen(n, 0);
  for (std::uint32_t v : work) seen[v] = 1;
  while (!work.empty()) {
    const std::uint32_t v = work.back();
    work.pop_back();
    auto reach = [&](std::uint32_t u) {
      if (!seen[u]) {
        seen[u] = 1;
        work.push_back(u);
      }
    };
    const core::RangeRef a = area_of(v);
    for (std::uint32_t r = a.start.row; r <= a.end.row; ++r)
      for (std::uint32_t c = a.start.col; c <= a.end.col; ++c)
        out.affected.insert({cells[v].sheet, r, c});
    for (std::uint32_t u : reverse[v]) reach(u);
    // A spill whose value hangs on a cycle may come and go from pass to pass, and the passes may
    // stop while it is placed or while it is not: whoever reads where it may lie is left out too.
    if (!inputs[v]->may_spill) continue;
    const std::uint32_t r1 = std::min(cells[v].row + kMaxSpillRows - 1, kAreaRows - 1);
    const std::uint32_t c1 = std::min(cells[v].col + kMaxSpillCols - 1, kAreaCols - 1);
    for (std::uint32_t r = cells[v].row; r <= r1; ++r)
      for (std::uint32_t c = cells[v].col; c <= c1; ++c) {
        out.affected.insert({cells[v].sheet, r, c});
        for (std::uint32_t u : reading[slot(cells[v].sheet, r, c)]) reach(u);
      }
  }
  for (std::uint32_t v = 0; v < n; ++v) {
    if (!out.smallest_member.contains(cells[v])) continue;
    for (std::uint32_t w : edges[v])
      if (component[w] != component[v] && seen[w])
        out.conditional.insert(cells[smallest[std::size_t(component[v])]]);
  }
  return out;
}

class DifferentialTest : public EntryFixture {
 protected:
  std::map<CellKey, Input> formulas;

  void put(const CellKey& k, Input in) {
    model::Sheet& sh = model::sheet_make_mut(wb, k.sheet);
    formulas.erase(k);
    if (in.text.empty()) {
      model::remove_cell(sh, k.row, k.col);
    } else if (in.text.front() == '=') {
      model::Cell c;
      c.formula = model::share_formula(model::formula_from_text(in.text.substr(1)));
      model::set_cell(sh, k.row, k.col, std::move(c));
      formulas.emplace(k, std::move(in));
    } else {
      model::set_cell_value(sh, k.row, k.col, core::value_from_input_text(in.text, false).value);
    }
  }

  // What both recalculations must agree on, as text.
  static std::string outcome(const model::Workbook& book, const RecalcState& st,
                             const Cycles& cycles) {
    std::string out;
    for (std::size_t s = 0; s < book.sheets.size(); ++s) {
      const model::Sheet& sh = *book.sheets[s];
      for (std::uint32_t r = 0; r < kAreaRows; ++r) {
        for (std::uint32_t c = 0; c < kAreaCols; ++c) {
          if (cycles.affected.contains({s, r, c})) {
            out += "~|";
            continue;
          }
          const core::Value v = model::cell_value(sh, r, c);
          if (!v.is_empty()) out += core::cell_to_a1({r, c}) + "=" + value_literal_text(v) + "|";
        }
      }
      out += "\nareas:";
      for (const auto& [anchor, area] : sh.spill_areas)
        if (!cycles.affected.contains({s, anchor.row, anchor.col}))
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
      const CellKey& member = it == cycles.smallest_member.end() ? k : it->second;
      if (!cycles.conditional.contains(member)) represented.insert(member);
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

  // One workbook: typed in, recalculated in full, then edited `edits` times.
  void check_workbook(std::uint64_t seed, int edits) {
    Generator gen(seed);
    gen.crowded = gen.one_in(3);
    gen.two_sheets = parallel_;
    start();
    if (conflicts_) {
      gen.conflicts = true;
      // Half the corner filled: packed fuller, nearly every cell ends up on or after a cycle.
      for (std::uint32_t r = 0; r < kConflictRows; ++r)
        for (std::uint32_t c = 0; c < kConflictCols; ++c)
          if (gen.one_in(2)) put({0, r, c}, gen.input(0, {r, c}));
      // One or two places where a row spilling right meets a column spilling down that reads
      // where the row would go, and a third cell counts the row's anchor.
      for (std::uint32_t n = 1 + gen.below(2); n > 0; --n) {
        const std::uint32_t h = 2 + gen.below(kMaxSpillRows - 1);
        const std::uint32_t r = gen.below(kConflictRows - h);
        const std::uint32_t c = 1 + gen.below(kConflictCols - 3);
        const std::uint32_t i = std::max(1 + gen.below(h - 1), 2 - std::min(r, 2u));
        if (i >= h) continue;
        const core::RangeRef column{{r + 1, c + 2}, {r + h, c + 2}};
        const core::RangeRef row{{r + i - 2, c - 1}, {r + i - 2, c + 1}};
        const core::RangeRef counted{{r + i - gen.below(2), c - gen.below(2)},
                                     {r + i + gen.below(2), c + gen.below(2)}};
        // Nothing else stands in either area.
        for (std::uint32_t k = r + 1; k <= r + h; ++k) {
          if (k < r + h) put({0, k, c + 1}, {});
          put({0, k, c + 2}, k == r + i || gen.one_in(2) ? Input{} : Input{"5", {}, false});
        }
        put({0, r, c + 1},
            {"=" + core::range_to_a1(column) + "*2",
             {{0, 0, column.start.row, column.start.col, column.end.row, column.end.col}},
             true});
        put({0, r + i, c}, {"=" + core::range_to_a1(row),
                            {{0, 0, row.start.row, row.start.col, row.end.row, row.end.col}},
                            true});
        const core::CellRef reader = gen.position();
        if ((reader.row == r && reader.col == c + 1) || (reader.row == r + i && reader.col == c))
          continue;
        put({0, reader.row, reader.col},
            {"=COUNT(" + core::range_to_a1(counted) + ")",
             {{0, 0, counted.start.row, counted.start.col, counted.end.row, counted.end.col}},
             false});
      }
      recalc_full();
      for (int step = 0; step < edits; ++step) {
        const std::uint32_t count = 1 + gen.below(3);
        std::vector<CellKey> changed;
        for (std::uint32_t i = 0; i < count; ++i) {
          const core::CellRef at = gen.position();
          const CellKey k{0, at.row, at.col};
          put(k, gen.input(0, at));
          changed.push_back(k);
        }
        recalc_and_compare(changed);
        ASSERT_FALSE(HasFailure()) << "conflict seed " << seed << ", edit " << step;
      }
      return;
    }
    for (std::uint64_t s = 0; s < kSheets; ++s) {
      for (std::uint32_t r = 0; r < kHotRows; ++r)
        for (std::uint32_t c = 0; c < kHotCols; ++c) put({s, r, c}, gen.input(s, {r, c}));
      for (int i = 0; i < 12; ++i) {
        const core::CellRef at{gen.below(kHotRows), kHotCols + gen.below(kFarCols - kHotCols)};
        put({s, at.row, at.col}, gen.input(s, at));
      }
    }
    if (padded_) pad_with_filled_columns(gen);
    // Now and then 40 formulas over the same columns, enough for their index to compact.
    if (gen.one_in(3)) {
      const std::uint64_t s = gen.below(kSheets);
      const std::uint32_t c0 = gen.below(kHotCols - 2);
      for (std::uint32_t i = 0; i < 40; ++i) {
        const std::uint32_t r0 = gen.below(kHotRows - 4);
        Input in;
        in.reads.push_back({s, s, r0, c0, r0 + 3, c0 + 2});
        in.text = "=SUM(" + core::range_to_a1({{r0, c0}, {r0 + 3, c0 + 2}}) + ")";
        put({s, i % kHotRows, kFarCols - 1 - i / kHotRows}, std::move(in));
      }
    }
    recalc_full();
    for (int step = 0; step < edits; ++step) {
      // Mostly small edits; often one large enough for the spill-area index.
      const std::uint32_t count = gen.one_in(3) ? 17 + gen.below(8) : 1 + gen.below(3);
      std::vector<CellKey> changed;
      for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint64_t s = gen.below(kSheets);
        const core::CellRef at = gen.position();
        const CellKey k{s, at.row, at.col};
        put(k, gen.input(s, at));
        changed.push_back(k);
      }
      recalc_and_compare(changed);
      ASSERT_FALSE(HasFailure()) << "seed " << seed << ", edit " << step;
    }
  }

  // Recalculates after the cells of `changed` were put, incrementally and on a copy in full, and
  // compares the two.
  void recalc_and_compare(const std::vector<CellKey>& changed) {
    if (parallel_) {
      for (const CellKey& k : changed) {
        model::Sheet& twin_sheet = model::sheet_make_mut(twin, k.sheet);
        if (const model::Cell* c = model::cell_store_get(wb.sheets[k.sheet]->cells, k.row, k.col))
          model::set_cell(twin_sheet, k.row, k.col, *c);
        else
          model::remove_cell(twin_sheet, k.row, k.col);
      }
      recalc_after_edit(state, wb, changed, fns);
      recalc_after_edit(twin_state, twin, changed, fns);
      EXPECT_EQ(exact_outcome(wb, state), exact_outcome(twin, twin_state)) << keys_text(changed);
      return;
    }
    model::Workbook fresh = wb;
    SpillAreas areas;
    add_areas(areas, wb);
    recalc_after_edit(state, wb, changed, fns);
    RecalcState fresh_state;
    recalc_all(fresh_state, fresh, fns);
    add_areas(areas, wb);
    add_areas(areas, fresh);
    const Cycles cycles = find_cycles(formulas, areas);
    const std::string incremental = outcome(wb, state, cycles);
    const std::string expected = outcome(fresh, fresh_state, cycles);
    EXPECT_EQ(incremental, expected) << keys_text(changed);
    // Both roads can be wrong the same way (a reader that saw an array which was then refused):
    // the full result is also held to what its formulas give on the sheet it shows.
    check_values_match_sheet(fresh, cycles);
  }

  // Every formula that cannot spill, draws no random number and is clear of cycles, evaluated on
  // its own against the recalculated workbook, must give the value its cell shows (an Empty
  // result shows as 0). The generated formulas are shallow: the test thread's stack is room
  // enough for the evaluator.
  void check_values_match_sheet(const model::Workbook& book, const Cycles& cycles) {
    for (const auto& [k, in] : formulas) {
      if (in.may_spill || cycles.affected.contains(k) || in.text.find("RAND(") != in.text.npos ||
          in.text.find("NOW(") != in.text.npos)
        continue;
      core::Value gives = eval_formula_text(book, k.sheet, k.row, k.col, in.text, &pass_registry());
      if (gives.is_empty()) gives = core::Value::number(0);
      const core::Value shows = model::cell_value(*book.sheets[k.sheet], k.row, k.col);
      ASSERT_EQ(value_literal_text(shows), value_literal_text(gives))
          << key_text(k) << " " << in.text;
    }
  }

  bool conflicts_ = false;
  // Parallel against serial: `wb` recalculates on several threads, `twin` on one.
  bool parallel_ = false;
  // Workbooks wide enough for a pass over the default threshold of several threads.
  bool padded_ = false;
  model::Workbook twin;
  RecalcState twin_state;

  void recalc_full() {
    if (!parallel_) {
      full();
      return;
    }
    twin = wb;
    twin_state = {};
    twin_state.threads = 1;
    state.threads = kParallelThreads;
    // Small workbooks reach every way a result computed ahead is refused only with no threshold.
    state.parallel_min_formulas = padded_ ? kMinParallelFormulas : 1;
    recalc_all(state, wb, fns);
    recalc_all(twin_state, twin, fns);
    EXPECT_EQ(exact_outcome(wb, state), exact_outcome(twin, twin_state));
  }

  // Below the generated cells, 800 rows of filled formulas on each sheet: a column over the
  // hot area (read as a whole, so any spill on the sheet refuses it), one over it (a second round)
  // and a running sum (a chain, left to the serial sweep); now and then a random draw.
  void pad_with_filled_columns(Generator& gen) {
    for (std::uint64_t s = 0; s < kSheets; ++s) {
      model::Sheet& sh = model::sheet_make_mut(wb, s);
      const std::uint32_t col = kAreaCols + 1;
      auto formula = [&](std::uint32_t r, std::uint32_t c, const std::string& text) {
        model::Cell cell;
        cell.formula = model::share_formula(model::formula_from_text(text));
        model::set_cell(sh, r, c, std::move(cell));
      };
      const std::string a = core::column_letters(col), b = core::column_letters(col + 1),
                        c = core::column_letters(col + 2);
      for (std::uint32_t r = kAreaRows; r < kAreaRows + kPadRows; ++r) {
        const std::string row = std::to_string(r + 1);
        const std::uint32_t hot = r % (kHotRows * kHotCols);
        const std::string read =
            gen.one_in(2) ? core::cell_to_a1({hot / kHotCols, hot % kHotCols}) : "SUM($A$1:$H$20)";
        formula(r, col, read + "+" + std::to_string(r % 7) + (gen.one_in(500) ? "+RAND()*0" : ""));
        formula(r, col + 1, a + row + "*2");
        formula(r, col + 2, r == kAreaRows ? b + row : c + std::to_string(r) + "+" + b + row);
      }
    }
  }

  // Everything a recalculation leaves, exactly: each cell's value, spilled values and areas, and
  // the state's lists, random state and evaluation count.
  static std::string exact_outcome(const model::Workbook& book, const RecalcState& st) {
    std::string out;
    for (std::size_t s = 0; s < book.sheets.size(); ++s) {
      const model::Sheet& sh = *book.sheets[s];
      model::cell_store_for_each(
          sh.cells, [&](std::uint32_t r, std::uint32_t c, const model::Cell& cell) {
            out += core::cell_to_a1({r, c}) + "=" + value_literal_text(cell.value) + "|";
          });
      out += "\nspilled:";
      for (const auto& [at, v] : sh.spill_values)
        out += core::cell_to_a1(at) + "=" + value_literal_text(v) + "|";
      out += "\nareas:";
      for (const auto& [anchor, area] : sh.spill_areas)
        out += core::cell_to_a1(anchor) + "=" + core::range_to_a1(area) + " ";
      out += "\n";
    }
    out += "spill errors:";
    for (const auto& [pos, cols] : st.spill_error_cells)
      for (std::uint32_t c : cols) out += " " + key_text({pos.first, pos.second, c});
    out += "\ncircular: " + keys_text(st.circular_cells);
    out += "\nrandom: " + std::to_string(st.rng_state) +
           " evaluations: " + std::to_string(st.evaluation_count);
    return out;
  }

  void start() {
    wb = workbook_with_sheets({kSheetNames[0], kSheetNames[1], kSheetNames[2]});
    state = {};
    formulas.clear();
  }
};

// A few hundred workbooks; the sanitizer build, ten times slower, checks fewer.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr std::uint64_t kDefaultWorkbooks = 40;
constexpr std::uint64_t kDefaultConflictWorkbooks = 100;
constexpr std::uint64_t kDefaultParallelWorkbooks = 24;
#else
constexpr std::uint64_t kDefaultWorkbooks = 200;
constexpr std::uint64_t kDefaultConflictWorkbooks = 1000;
constexpr std::uint64_t kDefaultParallelWorkbooks = 300;
#endif

// A positive count from the environment, or `otherwise`.
std::uint64_t count_from_env(const char* name, std::uint64_t otherwise) {
  if (const char* v = std::getenv(name)) {
    char* end = nullptr;
    const unsigned long long n = std::strtoull(v, &end, 10);
    if (end != v && *end == '\0' && n > 0) return n;
  }
  return otherwise;
}

TEST_F(DifferentialTest, IncrementalEqualsFull) {
  // TABULORIX_DIFFERENTIAL_SEED starts at a seed a failure named.
  const std::uint64_t first = count_from_env("TABULORIX_DIFFERENTIAL_SEED", 1);
  const std::uint64_t workbooks =
      count_from_env("TABULORIX_DIFFERENTIAL_WORKBOOKS", kDefaultWorkbooks);
  for (std::uint64_t seed = first; seed < first + workbooks; ++seed) {
    check_workbook(seed, 12);
    if (HasFatalFailure()) return;
  }
}

TEST_F(DifferentialTest, SpillConflictsIncrementalEqualsFull) {
  const std::uint64_t first = count_from_env("TABULORIX_DIFFERENTIAL_SEED", 1);
  const std::uint64_t workbooks =
      count_from_env("TABULORIX_DIFFERENTIAL_CONFLICT_WORKBOOKS", kDefaultConflictWorkbooks);
  conflicts_ = true;
  for (std::uint64_t seed = first; seed < first + workbooks; ++seed) {
    check_workbook(seed, 30);
    if (HasFatalFailure()) return;
  }
}

// The generated workbooks and edits recalculated on several threads and on one give the same
// values, spills, #SPILL! cells, circular references, random state and evaluation count. Small
// workbooks run with no threshold; padded ones, wide enough for the default threshold, carry
// filled columns computed ahead in two rounds beside a chain.
TEST_F(DifferentialTest, ParallelEqualsSerial) {
  const std::uint64_t first = count_from_env("TABULORIX_DIFFERENTIAL_SEED", 1);
  const std::uint64_t workbooks =
      count_from_env("TABULORIX_DIFFERENTIAL_PARALLEL_WORKBOOKS", kDefaultParallelWorkbooks);
  parallel_ = true;
  for (std::uint64_t seed = first; seed < first + workbooks; ++seed) {
    conflicts_ = seed % 4 == 1;
    padded_ = !conflicts_ && seed % 16 == 2;
    check_workbook(seed, padded_ ? 3 : 12);
    if (HasFatalFailure()) return;
  }
}

TEST_F(DifferentialTest, ReaderOfASpillThatComesAndGoesOnACycle) {
  // BT19 shows BS20's spill and BS20 reads BT19: in one pass both spill and BT19 places BT19:BU20,
  // in the next that area blocks BS20 and BT19 has nothing to show, and so on until the passes
  // stop. E15 counts what lies in that area: a full recalculation leaves the count its last pass
  // read, an edit of E15 alone counts what the sheet holds. E15 is after the cycle.
  start();
  put({0, 18, 71}, {"=BS20#", {{0, 0, 18, 70, 21, 72}}, true});
  put({0, 19, 70}, {"=BS19:BT20*2", {{0, 0, 18, 70, 19, 71}}, true});
  full();
  put({0, 14, 4}, {"=COUNT(BU17:BW20)", {{0, 0, 16, 72, 19, 74}}, false});
  recalc_and_compare({{0, 14, 4}});
}

TEST_F(DifferentialTest, SettledAnchorReadingAnotherShowsWhatItGives) {
  // A4 spills A4:B4 sized by B3, where A3 spills when A4 lets it; A3 sized by A4 then reaches A4
  // and A5 blocks A4 grown by A3's value: the two alternate until the pass cap settles both as
  // #SPILL!. A3 reads A4's #SPILL! and gives #VALUE!, a value that needs no spill: it shows that,
  // in full as when an edit elsewhere brings A3 alone back.
  start();
  put({0, 2, 0}, {"=SEQUENCE(IF(A4>3,4,IF(A4<1,1,A4)),2)", {{0, 0, 3, 0, 3, 0}}, true});
  put({0, 3, 0}, {"=SEQUENCE(IF(B3>3,4,IF(B3<1,1,B3)),2)", {{0, 0, 2, 1, 2, 1}}, true});
  put({0, 4, 0}, {"=OFFSET(C6,1,1,2,1)", {{0, 0, 6, 3, 7, 3}}, true});
  full();
  EXPECT_EQ(value_literal_text(model::cell_value(*wb.sheets[0], 2, 0)), "#VALUE!");
  EXPECT_EQ(value_literal_text(model::cell_value(*wb.sheets[0], 3, 0)), "#SPILL!");
  put({0, 0, 1}, {"=SUM(B4)", {{0, 0, 3, 1, 3, 1}}, false});
  put({0, 1, 4}, {"=MAP(B10,LAMBDA(x,x+1))", {{0, 0, 9, 1, 9, 1}}, true});
  recalc_and_compare({{0, 0, 1}, {0, 1, 4}});
}

}  // namespace
}  // namespace tabulorix::calc::testing

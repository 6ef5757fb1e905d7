#include "tabulorix/calc/recalc/spill_area_index.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tabulorix/calc/recalc/tests/graph_fixture.h"

namespace tabulorix::calc {
namespace {

using testing::key;

core::RangeRef rect(std::string_view a1) {
  auto r = core::parse_range_a1(a1);
  EXPECT_TRUE(r) << a1;
  return r.value_or(core::RangeRef{});
}

std::string cells_text(const std::vector<core::CellRef>& cells) {
  std::string s;
  for (const core::CellRef& c : cells) s += (s.empty() ? "" : ",") + core::cell_to_a1(c);
  return s;
}

std::string blocks_text(const SpillAreaIndex& index, std::uint64_t sheet) {
  std::vector<core::CellRef> blocks;
  for (const auto& [packed, anchors] : index.sheets.at(sheet).blocks)
    blocks.push_back(unpack_position(packed));
  std::sort(blocks.begin(), blocks.end());
  std::string s;
  for (const core::CellRef& b : blocks)
    s += (s.empty() ? "" : " ") + std::to_string(b.row) + "," + std::to_string(b.col);
  return s;
}

std::string covering_text(const SpillAreaIndex& index, std::string_view a1) {
  const CellKey k = key(a1);
  const SpillCover c = spill_anchor_covering(index, 0, k.row, k.col);
  switch (c.kind) {
    case SpillCover::Kind::None: return "none";
    case SpillCover::Kind::Ambiguous: return "ambiguous";
    case SpillCover::Kind::One: break;
  }
  return core::cell_to_a1(c.anchor);
}

TEST(SpillAreaIndexTest, RegistrationPlacesAreasInBlocksOrLarge) {
  struct Case {
    std::string_view anchor;
    std::uint64_t rows, cols;
    std::string_view area;
    std::string_view blocks;  // "" for a large area
    bool empty;
  };
  const Case cases[] = {
      {"B2", 3, 2, "B2:C4", "0,0", false},
      {"P16", 2, 2, "P16:Q17", "0,0 0,1 1,0 1,1", false},
      {"A1", 1'048'576, 1, "A:A", "", false},
      {"C3", 0, 4, "C3:F3", "0,0", true},
      {"XFD1048576", 5, 5, "XFD1048576:XFH1048580", "65535,1023 65535,1024 65536,1023 65536,1024", false},
  };
  for (const Case& c : cases) {
    SpillAreaIndex index;
    const CellKey a = key(c.anchor);
    register_spill_area(index, a, c.rows, c.cols);
    auto area = spill_area_of(index, 0, a.row, a.col);
    ASSERT_TRUE(area) << c.anchor;
    EXPECT_EQ(core::range_to_a1(area->rect), c.area) << c.anchor;
    EXPECT_EQ(area->empty, c.empty) << c.anchor;
    const SheetSpillAreas& s = index.sheets.at(0);
    EXPECT_EQ(blocks_text(index, 0), c.blocks) << c.anchor;
    EXPECT_EQ(s.large.size(), c.blocks.empty() ? 1u : 0u) << c.anchor;
    unregister_spill_area(index, a);
    unregister_spill_area(index, a);
    EXPECT_FALSE(spill_area_of(index, 0, a.row, a.col));
    EXPECT_TRUE(s.blocks.empty() && s.large.empty() && s.anchors.empty()) << c.anchor;
  }
}

TEST(SpillAreaIndexTest, LargeAreasStartBeyond1024Blocks) {
  SpillAreaIndex index;
  register_spill_area(index, key("A1"), 16 * 1024, 16);  // exactly 1,024 blocks
  EXPECT_TRUE(index.sheets.at(0).large.empty());
  register_spill_area(index, key("A1"), 16 * 1024 + 1, 16);
  EXPECT_EQ(index.sheets.at(0).large.size(), 1u);
  EXPECT_TRUE(index.sheets.at(0).blocks.empty());
}

TEST(SpillAreaIndexTest, SaturatingCornerNearTheLimit) {
  SpillAreaIndex index;
  register_spill_area(index, {0, 4'294'967'290u, 0}, 100, 1);
  EXPECT_EQ(spill_area_of(index, 0, 4'294'967'290u, 0)->rect.end.row, 4'294'967'295u);
}

TEST(SpillAreaIndexTest, CoveringAndRectQueries) {
  SpillAreaIndex index;
  register_spill_area(index, key("A1"), 3, 1);     // A1:A3, replaced below
  register_spill_area(index, key("A1"), 2, 2);     // A1:B2
  register_spill_area(index, key("B2"), 2, 2);     // B2:C3, overlapping A1:B2 at B2
  register_spill_area(index, key("E1"), 0, 3);     // empty
  register_spill_area(index, key("O15"), 3, 40);   // O15:BB17
  register_spill_area(index, key("H1"), 1'048'576, 2);  // large
  struct Case {
    std::string_view cell, covering;
  };
  const Case cover[] = {
      {"A1", "A1"},  {"A3", "none"}, {"B2", "ambiguous"}, {"C3", "B2"}, {"E1", "none"},
      {"AK16", "O15"}, {"I900000", "H1"}, {"J1", "none"},
  };
  for (const Case& c : cover) EXPECT_EQ(covering_text(index, c.cell), c.covering) << c.cell;
  EXPECT_EQ(spill_anchor_covering(index, 1, 0, 0).kind, SpillCover::Kind::None);

  struct RectCase {
    std::string_view rect, anchors;
  };
  const RectCase rects[] = {
      {"A1:A1", "A1"},
      {"B2:Z20", "A1,H1,B2,O15"},             // sorted by row, then column
      {"P1:BB20", "O15"},                     // meets O15's area in several blocks: once
      {"E1:F1", "E1"},                        // empty areas count here
      {"A1:XFD1048576", "A1,E1,H1,B2,O15"},   // tests every area instead of visiting blocks
      {"J5:K5", ""},
  };
  std::vector<core::CellRef> out{{9, 9}};
  for (const RectCase& c : rects) {
    spill_anchors_in_rect(index, 0, rect(c.rect), out);
    EXPECT_EQ(cells_text(out), c.anchors) << c.rect;
  }
  spill_anchors_in_rect(index, 1, rect("A1:B2"), out);
  EXPECT_TRUE(out.empty());
}

TEST(SpillConflictTest, WhichAnchorKeepsACell) {
  SpillMarks marks{key("B1")};
  PreviousSpillAreas previous{{key("A1"), rect("A1:A3")}};
  bool full = false;
  const SpillConflictContext run{&marks, &previous, &full};
  const SpillConflictContext none{};
  struct Case {
    std::string_view name;
    const SpillConflictContext* context;
    SpillClaim a, b;
    std::string_view cell;
    bool want;
  };
  const std::optional<core::RangeRef> no_area;
  const Case cases[] = {
      {"previous area wins", &run, {key("B1"), no_area}, {key("A1"), no_area}, "A2", false},
      {"previous area wins, swapped", &run, {key("A1"), no_area}, {key("B1"), no_area}, "A2", true},
      {"claimed area of an eligible anchor", &run, {key("C5"), rect("C5:C9")}, {key("A1"), no_area}, "C7", true},
      {"marked cell of the run is not eligible", &run, {key("C5"), no_area}, {key("B1"), rect("B1:D9")}, "C7", true},
      {"higher anchor wins", &run, {key("C5"), no_area}, {key("D2"), no_area}, "D9", false},
      {"same row: left wins", &run, {key("C2"), no_area}, {key("D2"), no_area}, "D9", true},
      {"equal anchors", &none, {key("C2"), no_area}, {key("C2"), no_area}, "D9", false},
      {"empty context: position", &none, {key("C5"), rect("C5:C9")}, {key("A1"), no_area}, "C7", true},
  };
  for (const Case& c : cases) {
    const CellKey cell = key(c.cell);
    EXPECT_EQ(spill_takes_precedence(*c.context, c.a, c.b, cell.row, cell.col), c.want) << c.name;
  }
  // In a full recalculation the marked anchors are the ones that held an area.
  full = true;
  marks = {key("D2")};
  const CellKey d9 = key("D9");
  EXPECT_TRUE(spill_takes_precedence(run, {key("D2"), no_area}, {key("C1"), no_area}, d9.row, d9.col));
  EXPECT_FALSE(previous_area_covers(run, {key("A1"), no_area}, 1, 0));  // A1 not eligible now
}

TEST(SpillConflictTest, BlockedTargets) {
  model::Sheet sheet = model::new_sheet("S");
  model::set_cell_value(sheet, 2, 2, core::Value::number(1));  // C3
  sheet.spill_areas[{0, 4}] = rect("E1:E3");
  sheet.spill_values[{1, 4}] = core::Value::number(2);  // E2
  sheet.spill_values[{4, 6}] = core::Value::number(3);  // G5, claimed by no area
  SpillMarks marks;
  PreviousSpillAreas previous;
  bool full = false;
  const SpillConflictContext run{&marks, &previous, &full};
  SpillTargetContext spilling{key("A2"), rect("A2:F2"), sheet, run};
  struct Case {
    std::string_view cell;
    bool blocked;
  };
  // Both A2 and E1 held their areas; E1 is higher on the sheet and keeps E2.
  for (const Case& c : {Case{"A2", false}, Case{"C3", true}, Case{"D2", false}, Case{"E2", true},
                        Case{"G5", true}}) {
    const CellKey k = key(c.cell);
    EXPECT_EQ(spill_target_blocked(spilling, k.row, k.col), c.blocked) << c.cell;
  }
  // E1 recalculated without an area in this run: A2's earlier area takes E2.
  marks = {key("E1")};
  EXPECT_FALSE(spill_target_blocked(spilling, 1, 4));
  // A spilled value on a sheet without recorded areas always blocks.
  sheet.spill_areas.clear();
  EXPECT_TRUE(spill_target_blocked(spilling, 1, 4));
}

}  // namespace
}  // namespace tabulorix::calc

// A column of lookups into one large table of constants: the pass shares one read of the table
// and the lookups answer from an exact-match index; the results must be those of reading the
// table afresh and scanning it, also after edits and with a formula cell inside the table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "entry_fixture.h"
#include "tabulorix/functions/registry.h"

namespace tabulorix::calc::testing {
namespace {

class LookupColumnTest : public EntryFixture {
 protected:
  static constexpr int kRows = 4'500;  // A1:A4500 alone is large enough to be shared

  LookupColumnTest() { fns = RecalcFunctions{&functions::function_registry()}; }

  // Keys: A(k) holds k / 2 rounded down (each key twice, the first of a pair wins), every 7th
  // row the text "Key<k>"; B(k) holds k. `keys` mirrors column A's numbers (-1 for texts).
  std::vector<int> keys = std::vector<int>(kRows + 1, -1);
  void fill_table() {
    for (int k = 1; k <= kRows; ++k) {
      const std::string r = std::to_string(k);
      keys[k] = k % 7 == 0 ? -1 : k / 2;
      set("A" + r, keys[k] < 0 ? "Key" + std::to_string(k) : std::to_string(keys[k]));
      set("B" + r, r);
    }
  }
  // The first row whose key is `key`, by a plain scan of the mirror; "#N/A" when none.
  std::string first_row_of(int key) const {
    for (int k = 1; k <= kRows; ++k)
      if (keys[k] == key) return std::to_string(k);
    return "#N/A";
  }
  void add_lookups(int count) {
    for (int i = 1; i <= count; ++i) {
      const std::string r = std::to_string(i);
      set("D" + r, "=VLOOKUP(" + std::to_string(i * 3 % 2200) + ",$A$1:$B$4500,2,FALSE)");
      set("E" + r, "=MATCH(\"key" + std::to_string(i * 7) + "\",$A$1:$A$4500,0)");
      set("F" + r, "=XLOOKUP(" + std::to_string(i) + ",$A$1:$A$4500,$B$1:$B$4500)");
    }
  }
  void expect_lookups(int count) {
    for (int i = 1; i <= count; ++i) {
      const std::string r = std::to_string(i);
      ASSERT_EQ(text("D" + r), first_row_of(i * 3 % 2200)) << "D" << r;
      ASSERT_EQ(text("E" + r), i * 7 <= kRows ? std::to_string(i * 7) : "#N/A") << "E" << r;
      ASSERT_EQ(text("F" + r), first_row_of(i)) << "F" << r;
    }
  }
};

TEST_F(LookupColumnTest, SharedTableAndIndexGiveTheScanResults) {
  fill_table();
  add_lookups(500);
  full();
  expect_lookups(500);
  // An edit of the table is seen by every lookup: the next pass reads the table anew.
  edit({{"A2", "1500"}});  // the first 1 moves to row 3; 1500 is found in row 2
  keys[2] = 1500;
  expect_lookups(500);
}

TEST_F(LookupColumnTest, AFormulaInsideTheTableKeepsFreshReads) {
  fill_table();
  set("A2", "=750+750");
  keys[2] = 1500;
  add_lookups(200);
  full();
  expect_lookups(200);
}

}  // namespace
}  // namespace tabulorix::calc::testing

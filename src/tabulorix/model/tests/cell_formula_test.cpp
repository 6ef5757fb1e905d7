#include "tabulorix/model/cell_formula.h"

#include <gtest/gtest.h>

#include "tabulorix/formula/parser.h"
#include "tabulorix/formula/ref_adjust.h"
#include "tabulorix/model/cell_store.h"

namespace {

using namespace tabulorix::model;
using tabulorix::core::Value;
namespace fx = tabulorix::formula;

TEST(CellFormula, ConstructorsKeepOrCanonicaliseText) {
  auto a = formula_from_text("sum( a1 ,2)");
  auto b = formula_from_text("=sum( a1 ,2)");
  EXPECT_EQ(a.text, "SUM(A1,2)");
  EXPECT_EQ(b.text, a.text);
  ASSERT_TRUE(a.tree);
  EXPECT_EQ(formula_from_text("==1").text, "1");
  auto bad = formula_from_text("=(1+");
  EXPECT_EQ(bad.text, "(1+");
  EXPECT_FALSE(bad.tree);
  EXPECT_FALSE(formula_tree(bad));
  EXPECT_TRUE(std::holds_alternative<FormulaNotParsable>(
      rewrite_cell_formula(bad, [](fx::FormulaExpr t) -> std::optional<fx::FormulaExpr> { return t; })));

  auto saved = formula_from_saved({"sum( a1 ,2)", tabulorix::core::RangeRef{{1, 1}, {2, 2}}, true});
  EXPECT_EQ(saved.text, "sum( a1 ,2)");
  EXPECT_TRUE(saved.tree);
  EXPECT_TRUE(saved.dynamic);
  EXPECT_TRUE(saved.array);
  EXPECT_TRUE(ptr_eq(formula_tree(a), formula_tree(a)));
}

TEST(CellFormula, RewriteAnswersChangedOnlyForADifferentTree) {
  auto f = formula_from_text("A1+1");
  auto same = [](fx::FormulaExpr t) -> std::optional<fx::FormulaExpr> { return t; };
  auto none = [](fx::FormulaExpr) -> std::optional<fx::FormulaExpr> { return std::nullopt; };
  auto moved = [](fx::FormulaExpr t) -> std::optional<fx::FormulaExpr> {
    return fx::shift_formula_references(std::move(t), 1, 0);
  };
  EXPECT_TRUE(std::holds_alternative<FormulaUnchanged>(rewrite_cell_formula(f, same)));
  EXPECT_TRUE(std::holds_alternative<FormulaUnchanged>(rewrite_cell_formula(f, none)));
  auto r = rewrite_cell_formula(f, moved);
  ASSERT_TRUE(std::holds_alternative<fx::FormulaExpr>(r));
  EXPECT_EQ(formula_from_tree(std::get<fx::FormulaExpr>(std::move(r))).text, "A2+1");
}

Cell num(double x) { return Cell{Value::number(x), {}, 0, {}}; }

TEST(CellStoreDiff, ListsOnlyWhatChangedAndSkipsSharedBands) {
  CellStore a;
  for (std::uint32_t r = 0; r < 200; ++r) cell_store_set(a, r, 0, num(r));
  CellStore b = a;
  EXPECT_TRUE(diff_cell_stores(a, b).empty());
  EXPECT_EQ(cell_store_unshared_bytes(b, a), 0u);
  cell_store_set(b, 70, 0, num(-1));
  EXPECT_EQ(diff_cell_stores(a, b), (std::vector<tabulorix::core::CellRef>{{70, 0}}));

  CellStore c = a;
  cell_store_set(c, 5, 0, num(5));  // equal record: band copied, nothing listed
  EXPECT_TRUE(diff_cell_stores(a, c).empty());
  cell_store_set(c, 6, 0, Cell{Value::number(6), {}, 3, {}});
  cell_store_set(c, 6, 1, num(1));  // only in the newer store
  cell_store_remove(c, 4, 0);        // only in the older store
  EXPECT_EQ(diff_cell_stores(a, c),
            (std::vector<tabulorix::core::CellRef>{{4, 0}, {6, 0}, {6, 1}}));

  CellStore n;
  cell_store_set(n, 0, 0, num(std::numeric_limits<double>::quiet_NaN()));
  CellStore m = n;
  cell_store_set(m, 1, 1, num(1));  // unshares the band: the NaN cell now differs from itself
  auto d = diff_cell_stores(n, m);
  EXPECT_NE(std::find(d.begin(), d.end(), tabulorix::core::CellRef{0, 0}), d.end());
}

TEST(CellStoreDiff, UnsharedBytesEstimate) {
  CellStore s;
  cell_store_set(s, 0, 0, Cell{Value::text("hello"), {}, 0, {}});
  EXPECT_EQ(cell_store_unshared_bytes(s, CellStore{}), 133u);
  CellStore t = s;
  cell_store_set(t, 0, 1, num(1));  // the text cell is copied but its storage shared
  EXPECT_EQ(cell_store_unshared_bytes(t, s), 24u + 28 + 76 + 76);
  CellStore f;
  cell_store_set(f, 0, 0, Cell{Value(), share_formula(formula_from_text("1+2")), 0, {}});
  EXPECT_EQ(cell_store_unshared_bytes(f, CellStore{}), 24u + 28 + 76 + 56 + 3 + 3 * 96);
}

TEST(CellStoreDiff, ValueIdentity) {
  EXPECT_TRUE(values_identical(Value::number(0.0), Value::number(-0.0)));
  EXPECT_FALSE(values_identical(Value::number(1), Value::text("1")));
  auto arr = [](double x) {
    return Value::array(*tabulorix::core::array_from_values(1, 2, {Value::number(1), Value::number(x)}));
  };
  EXPECT_TRUE(values_identical(arr(2), arr(2)));
  EXPECT_FALSE(values_identical(arr(2), arr(3)));
  std::vector<Value> a{Value::number(1), Value::text("x")}, b{Value::number(1), Value::text("y")};
  EXPECT_TRUE(value_lists_identical(a, b, 1));
  EXPECT_FALSE(value_lists_identical(a, b, 2));
}

}  // namespace

#include "tabulorix/model/equation_cache.h"

#include <gtest/gtest.h>

namespace {

using namespace tabulorix::model;

TEST(EquationCache, SourceHashIsSipHash13OfBytesAndTerminator) {
  // Reference values: SipHash-1-3 with zero keys over the bytes followed by 0xFF.
  EXPECT_EQ(equation_source_hash(""), 3476900567878811119ull);
  EXPECT_EQ(equation_source_hash("abc"), 17224545590736200989ull);
  EXPECT_EQ(equation_source_hash("abcdefg"), 2492161047327640297ull);  // 7 + 1 = one full block
  EXPECT_EQ(equation_source_hash("abcdefghij"), 16238524586398478154ull);
}

std::expected<base::Arc<EquationLayout>, EquationError> fake_render(std::string_view latex) {
  if (latex == "bad") return std::unexpected(EquationError{"bad input", std::pair{0u, 3u}});
  return base::make_arc<EquationLayout>();
}

TEST(EquationCache, LayoutOnceUntilTheSourceChanges) {
  EquationLayoutCache c;
  EXPECT_TRUE(std::holds_alternative<EquationStale>(equation_layout_lookup(c, "x")));
  EXPECT_TRUE(layout_equation_cached(c, "x"));  // default renderer: an error is cached too
  auto r = equation_layout_lookup(c, "x");
  ASSERT_TRUE(std::holds_alternative<const EquationError*>(r));
  EXPECT_EQ(std::get<const EquationError*>(r)->message, "Equations are not available in this build.");
  EXPECT_FALSE(layout_equation_cached(c, "x"));

  set_render_equation(fake_render);
  EXPECT_TRUE(layout_equation_cached(c, "y"));
  EXPECT_TRUE(std::holds_alternative<const EquationLayout*>(equation_layout_lookup(c, "y")));
  EXPECT_TRUE(std::holds_alternative<EquationStale>(equation_layout_lookup(c, "z")));
  set_render_equation(nullptr);

  std::string big(4097, 'a');
  auto o = equation_layout_lookup(c, big);
  ASSERT_TRUE(std::holds_alternative<const EquationError*>(o));
  EXPECT_EQ(std::get<const EquationError*>(o)->message, "An equation can be at most 4096 bytes long.");
  store_equation_layout(c, big, EquationError{"m", {}});
  EXPECT_TRUE(equation_cache_matches(c, big));
  EXPECT_FALSE(c.has_key_copy);
}

}  // namespace

#include "tabulorix/model/workbook.h"

namespace {

Shape equation(std::string text) {
  Shape s;
  s.kind = ShapeKind::Equation;
  s.text = std::move(text);
  return s;
}

const EquationError* cached_error(const Shape& s) {
  auto r = equation_layout_lookup(s.layout_cache, s.text);
  auto* e = std::get_if<const EquationError*>(&r);
  return e ? *e : nullptr;
}

TEST(EquationRefresh, BudgetLaysOutWhatFitsAndLaterSmallerOnes) {
  set_render_equation(fake_render);
  Workbook wb = new_workbook();
  Sheet& s = sheet_make_mut(wb, 0);
  for (int i = 0; i < 40; ++i) s.shapes.push_back(equation(std::string(4000, char('a' + i % 26)) + std::to_string(i)));
  for (auto& sh : s.shapes) sh.text.resize(4000);
  s.shapes.push_back(equation(std::string(3000, 'z')));
  refresh_equation_layouts(wb);
  const auto& shapes = wb.sheets[0]->shapes;
  int laid = 0, budget_msgs = 0;
  for (const auto& sh : shapes) {
    if (const auto* e = cached_error(sh))
      budget_msgs += e->message.starts_with("This workbook has more equations");
    else
      ++laid;
  }
  EXPECT_EQ(laid, 33);  // 32 of 4,000 bytes, then the 3,000-byte one
  EXPECT_EQ(budget_msgs, 8);

  Workbook again = wb;
  refresh_equation_layouts(again);  // nothing stale: the sheet stays shared
  EXPECT_TRUE(ptr_eq(again.sheets[0], wb.sheets[0]));
  set_render_equation(nullptr);
}

}  // namespace

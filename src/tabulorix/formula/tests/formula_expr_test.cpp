#include "tabulorix/formula/formula_expr.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tabulorix/formula/parser.h"
#include "tabulorix/formula/printer.h"

namespace tabulorix::formula {
namespace {

// Argument lists start in one node slot and move to the heap past its capacity.
TEST(FormulaExpr, ArgumentListsGrowShrinkAndMove) {
  ExprList list;
  for (int i = 0; i < 40; ++i) {
    list.push_back(ExprBox(FormulaExpr::number(i)));
    ASSERT_EQ(list.size(), std::size_t(i + 1));
    for (int j = 0; j <= i; ++j) ASSERT_EQ(list[j]->as<NumberNode>().value, j) << i;
  }
  list.resize(3);
  EXPECT_EQ(list.size(), 3u);
  list.resize(6);
  EXPECT_FALSE(list[5]);
  EXPECT_EQ(list[2]->as<NumberNode>().value, 2);
  ExprList moved = std::move(list);
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(moved.size(), 6u);
  std::vector<ExprBox> boxes;
  boxes.emplace_back(FormulaExpr::number(7));
  ExprList from_vector(std::move(boxes));
  EXPECT_EQ(from_vector.front()->as<NumberNode>().value, 7);

  std::string many = "=SUM(";
  for (int i = 1; i <= 30; ++i) many += std::to_string(i) + (i < 30 ? "," : ")");
  auto tree = parse_formula(many);
  ASSERT_TRUE(tree);
  EXPECT_EQ("=" + formula_to_text(*tree), many);
}

// Names up to 15 bytes sit inside the node, longer ones on the heap; both behave as strings.
TEST(FormulaExpr, FunctionNamesShortAndLong) {
  for (std::string_view text :
       {"", "SUM", "FIFTEEN_CHARS__", "SIXTEEN_CHARS___", "_xludf.A_RATHER_LONG_USER_FUNCTION"}) {
    FunctionName name(text);
    EXPECT_EQ(name.view(), text);
    FunctionName copy = name;
    FunctionName moved = std::move(name);
    EXPECT_TRUE(copy == text);
    EXPECT_EQ(moved.view(), text);
    EXPECT_TRUE(name.empty());
    copy = moved;
    moved = FunctionName("X");
    EXPECT_EQ(copy.view(), text);
    EXPECT_EQ(moved.view(), "X");
  }
  auto tree = parse_formula("=_xludf.A_RATHER_LONG_USER_FUNCTION(1)");
  ASSERT_TRUE(tree);
  EXPECT_EQ(tree->as<CallNode>().name, "_xludf.A_RATHER_LONG_USER_FUNCTION");
}

// Trees made on one thread may be dropped on another; the node store recycles across threads.
TEST(FormulaExpr, TreesMoveBetweenThreads) {
  constexpr int kThreads = 4;
  constexpr int kTrees = 3000;
  std::vector<std::vector<FormulaExpr>> made(kThreads);
  std::vector<std::thread> workers;
  for (int t = 0; t < kThreads; ++t) {
    workers.emplace_back([&, t] {
      for (int i = 0; i < kTrees; ++i) {
        auto tree = parse_formula("=IF(A" + std::to_string(i + 1) + ">0,SUM(B1:B9,Sheet1!C" +
                                  std::to_string(t + 1) + "),-1)");
        made[t].push_back(std::move(*tree));
      }
    });
  }
  for (auto& w : workers) w.join();
  workers.clear();
  for (int t = 0; t < kThreads; ++t) {
    // Each thread drops another thread's trees, then makes new ones from what it freed.
    workers.emplace_back([&, t] {
      const int other = (t + 1) % kThreads;
      EXPECT_EQ(formula_to_text(made[other][5]),
                "IF(A6>0,SUM(B1:B9,Sheet1!C" + std::to_string(other + 1) + "),-1)");
      made[other].clear();
      for (int i = 0; i < kTrees; ++i) EXPECT_TRUE(parse_formula("=1+2*A1"));
    });
  }
  for (auto& w : workers) w.join();
}

}  // namespace
}  // namespace tabulorix::formula

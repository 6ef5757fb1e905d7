#include "tabulorix/formula/tree_walk.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tabulorix/formula/parser.h"
#include "tabulorix/formula/printer.h"
#include "tabulorix/formula/ref_adjust.h"
#include "tabulorix/formula/tree_dump.h"

namespace tabulorix::formula {
namespace {

FormulaExpr parse(std::string_view text) {
  auto tree = parse_formula(text);
  EXPECT_TRUE(tree) << text << ": " << (tree ? "" : tree.error().message);
  return tree ? std::move(*tree) : FormulaExpr::missing();
}

// A short label per node: operator names for Unary and Binary, the text for leaves.
std::string label(const FormulaExpr& n) {
  switch (n.kind()) {
    case ExprKind::Binary:
      return std::string(binary_op_name(n.as<BinaryNode>().op));
    case ExprKind::Unary:
      return std::string(unary_op_name(n.as<UnaryNode>().op));
    case ExprKind::Call:
      return "Call " + n.as<CallNode>().name.str();
    case ExprKind::Apply:
      return "Apply";
    case ExprKind::Array:
      return "Array";
    default:
      return formula_to_text(n);
  }
}

std::string join(const std::vector<std::string>& xs) {
  std::string out;
  for (const auto& x : xs) out += (out.empty() ? "" : " ") + x;
  return out;
}

TEST(TreeWalk, RewriteIsPostOrderAndVisitIsPreOrder) {
  const struct {
    std::string_view text, rewrite_order, visit_order;
  } cases[] = {
      {"=1+2*3", "1 2 3 Mul Add", "Add 1 Mul 2 3"},
      {"=SUM(A1,B1)", "A1 B1 Call SUM", "Call SUM A1 B1"},
      {"={1,2;3,4}", "1 2 3 4 Array", "Array 1 2 3 4"},
      {"=LAMBDA(x,x)(A1)", "x x Call LAMBDA A1 Apply", "Apply Call LAMBDA x x A1"},
      {"=-(A1)%", "A1 (A1) Percent Neg", "Neg Percent (A1) A1"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> seen;
    FormulaExpr tree = parse(c.text);
    FormulaExpr copy = clone_formula_tree(tree);
    FormulaExpr out = rewrite_formula_tree(std::move(tree), [&](FormulaExpr n) {
      seen.push_back(label(n));
      return n;
    });
    EXPECT_EQ(join(seen), c.rewrite_order) << c.text;
    EXPECT_TRUE(formula_tree_eq(out, copy)) << c.text;
    seen.clear();
    visit_formula_tree(out, [&](const FormulaExpr& n) { seen.push_back(label(n)); });
    EXPECT_EQ(join(seen), c.visit_order) << c.text;
  }
}

TEST(TreeWalk, EqualityAndRelativeReferences) {
  EXPECT_TRUE(formula_tree_eq(parse("=SUM(A1:B2,\"x\",{1;2})"), parse("=sum(a1:b2,\"x\",{1;2})")));
  EXPECT_FALSE(formula_tree_eq(parse("=total"), parse("=TOTAL")));
  EXPECT_FALSE(formula_tree_eq(parse("=A1:B2"), parse("=A1:B3")));
  EXPECT_FALSE(formula_tree_eq(parse("=F(1)"), parse("=F(1,)")));
  EXPECT_FALSE(formula_tree_eq(parse("={1,2}"), parse("={1;2}")));
  EXPECT_FALSE(formula_tree_eq(FormulaExpr::number(NAN), FormulaExpr::number(NAN)));
  EXPECT_TRUE(formula_tree_eq(FormulaExpr::number(0.0), FormulaExpr::number(-0.0)));

  const std::pair<std::string_view, bool> relative[] = {
      {"=$A$1+SUM($B:$C)", false}, {"=$A1", true},    {"=A:$B", true},
      {"=$A$1:B$2", true},         {"=$1:$3", false}, {"=Name1+Tbl[Col]", false},
  };
  for (const auto& [text, expected] : relative)
    EXPECT_EQ(has_relative_reference(parse(text)), expected) << text;
}

TEST(TreeWalk, CloneSharesTextAndCopiesEverythingElse) {
  FormulaExpr tree = parse("=\"abc\"&Sheet1!A1");
  FormulaExpr copy = clone_formula_tree(tree);
  const auto& a = tree.as<BinaryNode>().left->as<TextNode>().text;
  const auto& b = copy.as<BinaryNode>().left->as<TextNode>().text;
  EXPECT_TRUE(ptr_eq(a, b));
  EXPECT_NE(tree.as<BinaryNode>().right.get(), copy.as<BinaryNode>().right.get());
  EXPECT_TRUE(formula_tree_eq(tree, copy));
}

std::string chain(std::size_t operands) {
  std::string s = "=A1";
  for (std::size_t i = 1; i < operands; ++i) s += "+1";
  return s;
}

// The text limit allows a 4,000-operand chain; every operation must walk it without recursion.
TEST(TreeWalk, LongChainsDoNotExhaustTheStack) {
  const std::string text = chain(4000);
  FormulaExpr tree = parse(text);
  EXPECT_EQ(formula_to_text(tree), text.substr(1));
  FormulaExpr copy = clone_formula_tree(tree);
  EXPECT_TRUE(formula_tree_eq(tree, copy));
  std::size_t count = 0;
  visit_formula_tree(tree, [&](const FormulaExpr&) { ++count; });
  EXPECT_EQ(count, 7999u);
  FormulaExpr moved = offset_formula_references(std::move(copy), 1, 1);
  EXPECT_EQ(formula_to_text(moved).substr(0, 5), "B2+1+");
  EXPECT_EQ(formula_nesting_levels(tree), 1u);
}

// Trees built by code (a file reader, say) may be nested far deeper than the parser allows; they
// must still print, copy, compare, rewrite and drop safely, and report their depth.
TEST(TreeWalk, DeeplyNestedCraftedTrees) {
  constexpr std::size_t kDepth = 100'000;
  FormulaExpr right_chain = FormulaExpr::number(1);
  FormulaExpr prefixes = FormulaExpr::number(1);
  FormulaExpr calls = FormulaExpr::number(1);
  for (std::size_t i = 0; i < kDepth; ++i) {
    right_chain =
        FormulaExpr::binary(BinaryOp::Add, FormulaExpr::number(1), std::move(right_chain));
    prefixes = FormulaExpr::unary(UnaryOp::Neg, std::move(prefixes));
    std::vector<FormulaExpr> args;
    args.push_back(std::move(calls));
    calls = FormulaExpr::call("F", std::move(args));
  }
  for (FormulaExpr* t : {&right_chain, &prefixes, &calls}) {
    EXPECT_EQ(formula_nesting_levels(*t), kDepth);
    std::string text = formula_to_text(*t);
    EXPECT_GT(text.size(), kDepth);
    FormulaExpr copy = clone_formula_tree(*t);
    EXPECT_TRUE(formula_tree_eq(*t, copy));
    std::size_t nodes = 0;
    FormulaExpr rewritten = rewrite_formula_tree(std::move(copy), [&](FormulaExpr n) {
      ++nodes;
      return n;
    });
    EXPECT_GT(nodes, kDepth);
    EXPECT_EQ(dump_formula_tree(rewritten).size(), dump_formula_tree(*t).size());
  }
  EXPECT_EQ(formula_to_text(prefixes).substr(kDepth - 2), "--1");
}

TEST(TreeWalk, NestingLevels) {
  const std::pair<std::string_view, std::size_t> cases[] = {
      {"=1", 0}, {"=1+2+3", 1}, {"=1+(2+3)", 3}, {"=SUM(1,F(2))", 2}, {"=-A1%", 2}, {"={1,2}", 1},
  };
  for (const auto& [text, levels] : cases)
    EXPECT_EQ(formula_nesting_levels(parse(text)), levels) << text;
}

}  // namespace
}  // namespace tabulorix::formula

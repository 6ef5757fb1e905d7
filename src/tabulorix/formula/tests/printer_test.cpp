#include "tabulorix/formula/printer.h"

#include <gtest/gtest.h>

#include <limits>

#include "tabulorix/core/general_text.h"
#include "tabulorix/formula/parser.h"
#include "tabulorix/formula/tree_walk.h"

namespace tabulorix::formula {
namespace {

std::string reprint(std::string_view text, const RefStyle& style = {}) {
  auto tree = parse_formula(text);
  if (!tree) return "error: " + tree.error().message;
  std::string out;
  print_formula(out, *tree, style);
  return out;
}

TEST(Printer, R1C1AgainstBaseCell) {
  const RefStyle b2 = RefStyle::r1c1_at(1, 1);
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"A1", "R[-1]C[-1]"},
      {"$A$1", "R1C1"},
      {"B2", "RC"},
      {"2:2", "R"},
      {"1:3", "R[-1]:R[1]"},
      {"$B:$B", "C2"},
      {"A:$C", "C[-1]:C3"},
      {"A1:$C$5", "R[-1]C[-1]:R5C3"},
      {"Sheet1!A$3", "Sheet1!R3C[-1]"},
      {"A1.:C3", "R[-1]C[-1].:R[1]C[1]"},
      {"2.:2", "R.:R"},
      {"XFD1048576", "R[1048574]C[16382]"},
      {"SUM( a1 , $B$2:c3 )", "SUM(R[-1]C[-1],R2C2:R[1]C[1])"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(reprint(in, b2), out) << in;
}

TEST(Printer, A1Forms) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"$1:$1", "$1:$1"},
      {"a:c", "A:C"},
      {"'My Sheet'!A1", "'My Sheet'!A1"},
      {"'It''s'!A1", "'It''s'!A1"},
      {"Jan:Mar!B2", "Jan:Mar!B2"},
      {"'Jan:Q 2'!B2", "'Jan:Q 2'!B2"},
      {"'Jan:It''s'!B2", "'Jan:It''s'!B2"},
      {"'A1'!B2", "'A1'!B2"},
      {"0.1", "0.1"},
      {"0.1+0.2", "0.1+0.2"},
      {"1.7976931348623157E+308", "1.7976931348623157E+308"},
      {"-1.7976931348623157E+308", "-1.7976931348623157E+308"},
      {"\"a\"\"b\"", "\"a\"\"b\""},
      {"{1,\"x\";TRUE,#N/A}", "{1,\"x\";TRUE,#N/A}"},
      {"A1:.B10", "A1:.B10"},
      {"-A1%", "-A1%"},
      {"--+@A1", "--+@A1"},
      {"A1:B2 B1:C3", "A1:B2 B1:C3"},
      {"A1:B1.:C1", "A1:B1.:C1"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(reprint(in), out) << in;
}

TEST(Printer, TreesBuiltInCode) {
  using E = FormulaExpr;
  auto text = [](const FormulaExpr& e) { return formula_to_text(e); };
  EXPECT_EQ(text(E::number(0.30000000000000004)), "0.3");
  // Numbers print as their General text, whichever path writes them.
  for (double v : {0.0, -0.0, 1.0, -7.0, 123456789012345.0, -999999999999999.0, 1e15, 1e16, 0.5,
                   -1e-7, 2.5e307, 1.7e308})
    EXPECT_EQ(text(E::number(v)), core::number_to_general_text(v)) << v;
  EXPECT_EQ(text(E::name("Book1!x")), "Book1!x");
  EXPECT_EQ(text(E::name("Sheet 1!Total")), "'Sheet 1'!Total");
  EXPECT_EQ(text(E::name("a!b!c")), "'a!b'!c");
  EXPECT_EQ(text(E::name("[Book.xlsx]Sheet1!Rate")), "'[Book.xlsx]Sheet1'!Rate");
  EXPECT_EQ(text(E::name("[a'!b]x")), "[a'!b]x");
  EXPECT_EQ(text(E::unary(UnaryOp::Spill, E::error(core::ErrorKind::Ref))), "#REF!");
  EXPECT_EQ(text(E::unary(UnaryOp::TrimLeading, E::error(core::ErrorKind::Ref))), "#REF!");
  EXPECT_EQ(text(E::unary(UnaryOp::TrimAll, E::name("data"))), "TRIMRANGE(data,3,3)");
  EXPECT_EQ(text(E::unary(UnaryOp::TrimTrailing, E::ref({}, RefShape::cell({1, 1, false, false})))),
            "TRIMRANGE(B2,2,2)");
  EXPECT_EQ(text(E::unary(UnaryOp::TrimLeading, E::ref({}, RefShape::cell({0, 0, false, false})))),
            "TRIMRANGE(A1,1,1)");
  EXPECT_EQ(text(E::text("a\"b")), "\"a\"\"b\"");
  EXPECT_EQ(text(E::call("NOW", {})), "NOW()");
  // The printer adds no parentheses of its own.
  EXPECT_EQ(text(E::binary(BinaryOp::Mul, E::binary(BinaryOp::Add, E::number(1), E::number(2)),
                           E::number(3))),
            "1+2*3");
}

// parenthesize_for_print makes code-built trees print as text that parses back to them.
TEST(Printer, ParenthesizeForPrintRoundTrips) {
  using E = FormulaExpr;
  auto cell = [](std::uint32_t r, std::uint16_t c) {
    return E::ref({}, RefShape::cell({r, c, false, false}));
  };
  auto bin = [](BinaryOp op, E a, E b) { return E::binary(op, std::move(a), std::move(b)); };
  auto un = [](UnaryOp op, E a) { return E::unary(op, std::move(a)); };
  std::vector<E> trees;
  trees.push_back(bin(BinaryOp::Mul, bin(BinaryOp::Add, E::number(1), E::number(2)), E::number(3)));
  trees.push_back(bin(BinaryOp::Sub, E::number(1), bin(BinaryOp::Sub, E::number(2), E::number(3))));
  trees.push_back(bin(BinaryOp::Pow, E::number(2), bin(BinaryOp::Pow, E::number(3), E::number(2))));
  trees.push_back(un(UnaryOp::Neg, bin(BinaryOp::Pow, E::number(2), E::number(2))));
  trees.push_back(un(UnaryOp::Percent, bin(BinaryOp::Add, cell(0, 0), E::number(2))));
  trees.push_back(un(UnaryOp::Percent, un(UnaryOp::Neg, cell(0, 0))));
  trees.push_back(bin(BinaryOp::Intersect, un(UnaryOp::Neg, cell(0, 0)), cell(1, 1)));
  trees.push_back(bin(BinaryOp::Range, E::name("x"), un(UnaryOp::Percent, E::name("y"))));
  trees.push_back(
      un(UnaryOp::ImplicitIntersect, bin(BinaryOp::Intersect, E::name("x"), E::name("y"))));
  {
    std::vector<E> args;
    args.push_back(bin(BinaryOp::Union, cell(0, 0), cell(1, 1)));
    trees.push_back(E::call("SUM", std::move(args)));
  }
  {
    std::vector<ExprBox> args;
    args.emplace_back(E::number(2));
    trees.push_back(ApplyNode{ExprBox(un(UnaryOp::Neg, E::name("f"))), std::move(args)});
  }
  for (auto& tree : trees) {
    FormulaExpr fixed = parenthesize_for_print(clone_formula_tree(tree));
    std::string text = formula_to_text(fixed);
    auto back = parse_formula(text);
    ASSERT_TRUE(back) << text;
    EXPECT_TRUE(formula_tree_eq(*back, fixed)) << text;
  }
}

}  // namespace
}  // namespace tabulorix::formula

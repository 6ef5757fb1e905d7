// Property: every formula the parser accepts prints as text that parses back to the same tree.
// Formulas come from a small grammar-driven generator with fixed seeds, so a failure names the
// seed and the text that shows it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tabulorix/formula/parser.h"
#include "tabulorix/formula/printer.h"
#include "tabulorix/formula/tree_dump.h"
#include "tabulorix/formula/tree_walk.h"

namespace tabulorix::formula {
namespace {

class Rng {
 public:
  explicit Rng(std::uint64_t seed) : s_(seed * 0x9E3779B97F4A7C15ull + 1) {}
  std::uint32_t below(std::uint32_t n) {
    s_ ^= s_ << 13;
    s_ ^= s_ >> 7;
    s_ ^= s_ << 17;
    return static_cast<std::uint32_t>(s_ % n);
  }
  bool chance(std::uint32_t one_in) { return below(one_in) == 0; }
  template <std::size_t N>
  const char* pick(const char* const (&items)[N]) {
    return items[below(N)];
  }

 private:
  std::uint64_t s_;
};

// Writes formula text from the grammar; nothing guarantees it parses, so callers skip failures.
class Generator {
 public:
  explicit Generator(std::uint64_t seed) : r_(seed) {}

  std::string formula() {
    std::string out = "=";
    expr(out, 0);
    return out;
  }

 private:
  void expr(std::string& out, int depth) {
    operand(out, depth);
    for (std::uint32_t n = r_.below(depth > 3 ? 2 : 4); n > 0; --n) {
      static const char* const kOps[] = {"+",  "-",  "*", "/", "^", "&", "=",  "<>", "<",  ">",
                                         "<=", ">=", ":", ":", ":", " ", ".:", ":.", ".:."};
      out += r_.pick(kOps);
      operand(out, depth);
    }
  }

  void number(std::string& out) {
    static const char* const kNumbers[] = {"0",
                                           "1",
                                           "3",
                                           "12",
                                           "1.0",
                                           "2.5",
                                           ".5",
                                           "0.1",
                                           "1e3",
                                           "1E+2",
                                           "1e-7",
                                           "1.",
                                           "7e15",
                                           "1e16",
                                           "123456789012345678",
                                           "0.30000000000000004",
                                           "1e308",
                                           "65536",
                                           "1048577",
                                           "16385",
                                           "9.99E+307"};
    out += r_.pick(kNumbers);
  }

  void cell(std::string& out) {
    static const char* const kCols[] = {"A", "b", "Z", "AA", "xfd", "C"};
    static const char* const kRows[] = {"1", "2", "10", "1048576", "99"};
    if (r_.chance(4)) out += '$';
    out += r_.pick(kCols);
    if (r_.chance(4)) out += '$';
    out += r_.pick(kRows);
  }

  void sheet(std::string& out) {
    static const char* const kSheets[] = {"Sheet1!",    "'My Sheet'!", "Jan:Mar!",
                                          "'Jan:Q 2'!", "'It''s'!",    "'A1'!",
                                          "s2!",        "'1x'!",       "'Sheet1'!"};
    out += r_.pick(kSheets);
  }

  void reference(std::string& out) {
    if (r_.chance(4)) sheet(out);
    switch (r_.below(6)) {
      case 0:
      case 1:
        cell(out);
        break;
      case 2:
        cell(out);
        out += r_.pick({":", ":", ".:", ":.", ".:."});
        cell(out);
        break;
      case 3: {
        static const char* const kCols[] = {"A:C", "$A:$C", "b:B", "A.:C", "A:.$C", "XFD:A"};
        out += r_.pick(kCols);
        break;
      }
      case 4: {
        static const char* const kRows[] = {"1:3", "$2:$5", "1:$3", "2.:9", "2.:.9", "3:.1"};
        out += r_.pick(kRows);
        break;
      }
      default:
        cell(out);
        out += '#';
        break;
    }
  }

  void name(std::string& out) {
    static const char* const kNames[] = {
        "total",    "x", "R1C1", "_xleta.sum",       "_xleta.", "_XLETA.x", "a.b",   "TRUE.",
        "Sheet1!x", "A", "abc",  "'My Sheet'!Total", "data?",   "\\p",      "name_1"};
    out += r_.pick(kNames);
  }

  void literal(std::string& out) {
    switch (r_.below(5)) {
      case 0:
      case 1:
        number(out);
        return;
      case 2:
        out += r_.pick({"TRUE", "false", "True"});
        return;
      case 3:
        out += r_.pick({"#REF!", "#N/A", "#DIV/0!", "#VALUE!", "#NULL!", "#SPILL!", "#name?"});
        return;
      default:
        out += r_.pick({"\"\"", "\"a\"", "\"a\"\"b\"", "\"1:3\"", "\" x \""});
        return;
    }
  }

  void array(std::string& out) {
    std::uint32_t rows = 1 + r_.below(3), cols = 1 + r_.below(3);
    out += '{';
    for (std::uint32_t i = 0; i < rows; ++i) {
      if (i > 0) out += ';';
      for (std::uint32_t j = 0; j < cols; ++j) {
        if (j > 0) out += ',';
        if (r_.chance(3)) {
          out += r_.pick({"-", "+"});
          number(out);
        } else {
          literal(out);
        }
      }
    }
    out += '}';
  }

  void args(std::string& out, int depth, std::uint32_t max) {
    for (std::uint32_t i = 0, n = r_.below(max + 1); i < n; ++i) {
      if (i > 0) out += ',';
      if (!r_.chance(6)) expr(out, depth + 1);
    }
  }

  void call(std::string& out, int depth) {
    switch (r_.below(8)) {
      case 0:
        out += r_.pick({"SINGLE(", "single(", "_xlfn.SINGLE("});
        expr(out, depth + 1);
        out += ')';
        return;
      case 1:
        out += r_.pick({"ANCHORARRAY(", "_xlfn.ANCHORARRAY("});
        if (r_.chance(2)) sheet(out);
        cell(out);
        if (r_.chance(3)) {
          out += ':';
          cell(out);
        }
        out += ')';
        return;
      case 2:
        // Trim functions of a range; over other operands they print in their TRIMRANGE form.
        out += r_.pick({"_xlfn._TRO_LEADING(", "_TRO_TRAILING(", "_TRO_ALL("});
        cell(out);
        out += ':';
        if (r_.chance(2)) {
          cell(out);
        } else {
          call(out, depth + 1);
        }
        out += ')';
        return;
      case 3:
        out += "LAMBDA(x,";
        expr(out, depth + 1);
        out += ')';
        if (r_.chance(2)) {
          out += '(';
          args(out, depth, 2);
          out += ')';
        }
        return;
      default:
        out += r_.pick({"SUM(", "IF(", "_xlfn.CONCAT(", "_xludf.my(", "INDEX(", "f(", "NOW("});
        args(out, depth, 4);
        out += ')';
        return;
    }
  }

  void operand(std::string& out, int depth) {
    std::uint32_t choice = r_.below(depth > 4 ? 5 : 11);
    switch (choice) {
      case 0:
      case 1:
        reference(out);
        return;
      case 2:
        literal(out);
        return;
      case 3:
        name(out);
        return;
      case 4:
        out += r_.pick(
            {"Sales[[#Data],[Amount]]", "[@Qty]", "T[[#Headers],[A]:[B]]", "T[#This Row]", "T[]"});
        return;
      case 5:
        out += r_.pick({"-", "+", "@", "--", "-@", "@-"});
        operand(out, depth + 1);
        return;
      case 6:
        operand(out, depth + 1);
        out += '%';
        return;
      case 7:
        out += '(';
        expr(out, depth + 1);
        if (r_.chance(4)) {
          out += ',';
          expr(out, depth + 1);
        }
        out += ')';
        return;
      case 8:
        array(out);
        return;
      default:
        call(out, depth);
        return;
    }
  }

  Rng r_;
};

// Trees equal but for two things printing may change without changing meaning: parentheses the
// printer adds (`b` may hold a Paren where `a` holds its contents), and numbers, which print as
// their 15-digit General text.
bool same_formula(const FormulaExpr& a, const FormulaExpr& b) {
  if (a.kind() != b.kind()) {
    auto* p = b.get_if<ParenNode>();
    return p && same_formula(a, *p->inner);
  }
  auto all_same = [](const std::vector<ExprBox>& x, const std::vector<ExprBox>& y) {
    if (x.size() != y.size()) return false;
    for (std::size_t i = 0; i < x.size(); ++i)
      if (!same_formula(*x[i], *y[i])) return false;
    return true;
  };
  switch (a.kind()) {
    case ExprKind::Number:
      return formula_to_text(a) == formula_to_text(b);
    case ExprKind::Array: {
      const auto& x = a.as<ArrayNode>().rows;
      const auto& y = b.as<ArrayNode>().rows;
      if (x.size() != y.size()) return false;
      for (std::size_t r = 0; r < x.size(); ++r)
        if (!all_same(x[r], y[r])) return false;
      return true;
    }
    case ExprKind::Unary: {
      const auto& x = a.as<UnaryNode>();
      const auto& y = b.as<UnaryNode>();
      return x.op == y.op && same_formula(*x.operand, *y.operand);
    }
    case ExprKind::Binary: {
      const auto& x = a.as<BinaryNode>();
      const auto& y = b.as<BinaryNode>();
      return x.op == y.op && same_formula(*x.left, *y.left) && same_formula(*x.right, *y.right);
    }
    case ExprKind::Call:
      return a.as<CallNode>().name == b.as<CallNode>().name &&
             all_same(a.as<CallNode>().args, b.as<CallNode>().args);
    case ExprKind::Apply:
      return same_formula(*a.as<ApplyNode>().callee, *b.as<ApplyNode>().callee) &&
             all_same(a.as<ApplyNode>().args, b.as<ApplyNode>().args);
    case ExprKind::Paren:
      return same_formula(*a.as<ParenNode>().inner, *b.as<ParenNode>().inner);
    default:
      return formula_tree_eq(a, b);
  }
}

// Texts whose plain printing used to read back as another formula, with what is printed now.
TEST(RoundTrip, PrintedTextKeepsItsMeaning) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"=1.0:3", "(1):3"},
      {"=1e3.:.1", "(1000).:.1"},
      {"=1e3:2.5", "(1000):2.5"},
      {"=TRUE:A1", "(TRUE):A1"},
      {"=1.5:A1", "1.5:A1"},
      {"=A:3", "A:3"},
      {"=#REF!:A1", "#REF!:A1"},
      {"=SINGLE(A1.:INDEX(A:A,1))", "@_xlfn._TRO_LEADING(A1:INDEX(A:A,1))"},
      {"=SINGLE(@-x):y", "(@@-x):y"},
      {"=SINGLE(-x)%", "@(-x)%"},
      {"=A1.:INDEX(A:A,5)", "A1.:INDEX(A:A,5)"},
      {"=_TRO_LEADING(total:A1)", "_xlfn._TRO_LEADING(total:A1)"},
      {"=_TRO_TRAILING(A1:'My Sheet'!B2)", "_xlfn._TRO_TRAILING(A1:'My Sheet'!B2)"},
      {"=Sheet1!A1:_TRO_ALL(B1:C1)", "Sheet1!A1:_xlfn._TRO_ALL(B1:C1)"},
      {"=A1:ANCHORARRAY(B2)", "A1:(B2#)"},
      {"=ANCHORARRAY(A1) B1", "(A1#) B1"},
      {"=_xleta.x:_xleta.sum", "(X):SUM"},
      {"=Sheet1!A1:Sheet1!B2", "Sheet1!A1:Sheet1!B2"},
      {"=(A1.:-x,y)", "(_xlfn._TRO_LEADING(A1:-(x,y)))"},
  };
  for (const auto& [text, printed] : cases) {
    auto tree = parse_formula(text);
    ASSERT_TRUE(tree) << text;
    EXPECT_EQ(formula_to_text(*tree), printed) << text;
  }
}

TEST(RoundTrip, ParsePrintParseGivesTheSameTree) {
  constexpr std::uint64_t kSeeds = 5000;
  std::size_t parsed = 0;
  for (std::uint64_t seed = 1; seed <= kSeeds; ++seed) {
    const std::string text = Generator(seed).formula();
    auto first = parse_formula(text);
    if (!first) continue;
    ++parsed;
    const std::string printed = formula_to_text(*first);
    auto second = parse_formula(printed);
    EXPECT_TRUE(second) << "seed " << seed << ": " << text << " printed as " << printed << ": "
                        << second.error().message;
    if (!second) continue;
    EXPECT_TRUE(same_formula(*first, *second))
        << "seed " << seed << ": " << text << "\nprinted " << printed << "\n  "
        << dump_formula_tree(*first) << "\n  " << dump_formula_tree(*second);
    // Parentheses the printer added may let the next print drop others; after that the text is
    // stable.
    const std::string reprinted = formula_to_text(*second);
    auto third = parse_formula(reprinted);
    EXPECT_TRUE(third) << "seed " << seed << ": " << reprinted;
    if (!third) continue;
    EXPECT_EQ(formula_to_text(*third), reprinted) << "seed " << seed << ": " << text;
  }
  // The generator must keep producing mostly valid formulas for the property to mean much.
  EXPECT_GT(parsed, kSeeds / 2);
}

}  // namespace
}  // namespace tabulorix::formula

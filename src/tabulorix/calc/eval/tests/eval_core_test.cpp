#include <functional>
#include <random>

#include "eval_fixture.h"
#include "tabulorix/formula/tree_walk.h"

namespace tabulorix::calc::testing {
namespace {

using formula::FormulaExpr;

class EvalCore : public EvalFixture {};

TEST_F(EvalCore, LiteralsAndArrays) {
  const struct {
    const char* formula;
    const char* expected;
  } cases[] = {
      {"{1,\"a\";TRUE,#N/A}", "{1,\"a\";TRUE,#N/A}"},
      {"(((2)))", "2"},
  };
  for (const auto& c : cases) EXPECT_EQ(eval(c.formula), c.expected) << c.formula;

  EvalContext ctx = context();
  EvalResult r;
  eval_expr(r, ctx, FormulaExpr::number(std::numeric_limits<double>::infinity()));
  EXPECT_EQ(value_literal_text(r.value()), "#NUM!");
  eval_expr(r, ctx, FormulaExpr::number(-0.0));
  EXPECT_FALSE(std::signbit(r.value().as_number()));
  formula::ArrayNode ragged;
  ragged.rows.resize(2);
  ragged.rows[0].emplace_back(FormulaExpr::number(1));
  ragged.rows[0].emplace_back(FormulaExpr::number(2));
  ragged.rows[1].emplace_back(FormulaExpr::number(3));
  eval_expr(r, ctx, FormulaExpr(std::move(ragged)));
  EXPECT_EQ(value_literal_text(r.value()), "#VALUE!");
}

TEST_F(EvalCore, NestingLimitCountsActivations) {
  // Each level is one node on the path: Neg, a registry call and Paren in turn.
  auto nested = [](int levels) {
    FormulaExpr node = FormulaExpr::number(1);
    for (int i = 1; i < levels; ++i) {
      switch (i % 3) {
        case 0:
          node = FormulaExpr::unary(formula::UnaryOp::Neg, std::move(node));
          break;
        case 1: {
          std::vector<FormulaExpr> args;
          args.push_back(std::move(node));
          node = FormulaExpr::call("SUM", std::move(args));
          break;
        }
        default:
          node = FormulaExpr::paren(std::move(node));
          break;
      }
    }
    return node;
  };
  std::string at400, at401;
  std::uint64_t notes = 0;
  ASSERT_TRUE(run_with_eval_stack([&] {
    at400 = value_literal_text(value_of_tree(nested(400)));
    at401 = value_literal_text(value_of_tree(nested(401)));
    notes = host.stack_exhausted_notes;
  }));
  EXPECT_EQ(at400, "-1");
  EXPECT_EQ(at401, "#NUM!");
  EXPECT_EQ(notes, 0u) << "400 levels must fit within the stack guard";
}

TEST_F(EvalCore, StackGuardMeasuresFromTheHostBase) {
  EvalContext ctx = context();
  host.fixed_stack_base =
      reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)) + kMaxEvalStackBytes + 4096;
  Value v;
  eval_to_value(v, ctx, parse("1+1"));
  EXPECT_EQ(value_literal_text(v), "#NUM!");
  EXPECT_EQ(host.stack_exhausted_notes, 1u);
  EXPECT_EQ(ctx.step_budget, kStepBudget);
}

TEST_F(EvalCore, StepBudget) {
  // One step per node; operators unwound from a left chain take none.
  const struct {
    const char* formula;
    std::uint64_t budget;
    const char* expected;
  } cases[] = {
      {"-(-(-(-1)))", 7, "#CALC!"}, {"-(-(-(-1)))", 8, "1"}, {"1+2*3-4", 5, "#CALC!"},
      {"1+2*3-4", 6, "3"},          {"(1)", 1, "#CALC!"},    {"(1)", 2, "1"},
      {"A1*2+A2", 3, "#CALC!"},     {"A1*2+A2", 4, "0"},
  };
  for (const auto& c : cases) {
    EvalContext ctx = context();
    ctx.step_budget = c.budget;
    Value v;
    eval_to_value(v, ctx, parse(c.formula));
    EXPECT_EQ(value_literal_text(v), c.expected) << c.formula << " " << c.budget;
    const bool exhausted = std::string_view(c.expected) == "#CALC!";
    EXPECT_EQ(ctx.budget_exhausted, exhausted) << c.formula << " " << c.budget;
    if (exhausted) {
      EXPECT_EQ(ctx.step_budget, 0u) << c.formula;
    }
  }
}

TEST_F(EvalCore, RangeReadsAreClippedAndCharged) {
  set("A10", "4");
  set("Z3", "1");
  EvalContext ctx = context();
  Value v;
  eval_to_value(v, ctx, parse("A:A"));
  ASSERT_TRUE(v.is_array());
  EXPECT_EQ(v.as_array().rows, 10u);
  EXPECT_EQ(kStepBudget - ctx.step_budget, 1u + 10u);

  const struct {
    const char* formula;
    std::size_t rows;
  } cases[] = {
      {"A1:B1048576", 10},   // reaches the last row
      {"A1:Z40000", 40000},  // 1,040,000 cells, no edge: read whole
      {"A1:Z50000", 10},     // 1,300,000 cells: clipped
  };
  for (const auto& c : cases) {
    Value r = value_of(c.formula);
    ASSERT_TRUE(r.is_array()) << c.formula;
    EXPECT_EQ(r.as_array().rows, c.rows) << c.formula;
  }
  add_sheets(2);
  EXPECT_EQ(eval("A:A"), "0!A:A");
  EXPECT_EQ(value_literal_text(value_of("A:A")), "{}");  // empty sheet: A1 alone
  set("P1000001", "1", 1);
  EXPECT_EQ(value_literal_text(value_of("Sheet2!A1:P1000001")), "#NUM!");  // 16,000,016 cells
}

TEST_F(EvalCore, DefinedNames) {
  auto& names = host.workbook_mut().names;
  names.push_back({"Rel", std::nullopt, "=A1", {}, false});
  names.push_back({"Local", 1u, "=\"sheet two\"", {}, false});
  names.push_back({"Local", std::nullopt, "=\"book\"", {}, false});
  names.push_back({"Broken", std::nullopt, "=1+", {}, false});
  names.push_back({"Pair", std::nullopt, "=$A$1,$B$2", {}, false});
  names.push_back({"HereA1", 1u, "=A1", {}, false});
  names.push_back({"Loop", std::nullopt, "=Loop+1", {}, false});
  set("C5", "35");
  set("A5", "15");
  const struct {
    const char* formula;
    const char* at;
    const char* expected;
  } cases[] = {
      {"Rel", "C5", "0!C5"},
      {"Rel+0", "C5", "35"},
      {"rel", "A1", "0!A1"},
      {"Rel", "XFD5", "0!XFD5"},
      {"Local", "A1", "\"book\""},
      {"Sheet2!Local", "A1", "\"sheet two\""},
      {"Sheet2!HereA1", "B2", "1!B2"},
      {"Nosuch!Local", "A1", "#NAME?"},
      {"Broken", "A1", "#NAME?"},
      {"Pair", "A1", "0!A1,0!B2"},
      {"Unknown", "A1", "#NAME?"},
      {"Loop", "A1", "#NUM!"},  // names referring to themselves end at the nesting limit
  };
  for (const auto& c : cases) EXPECT_EQ(eval(c.formula, c.at), c.expected) << c.formula;

  names.push_back({"Wrap", std::nullopt, "=B1", {}, false});
  EXPECT_EQ(eval("Wrap", "XFD2"), "0!A2");  // one column past the last wraps to the first

  EvalContext ctx = context();
  ctx.locals.push_back(LocalBinding{"REL", Value::number(9)});
  EvalResult r;
  eval_expr(r, ctx, parse("rel"));
  EXPECT_EQ(value_literal_text(r.value()), "9");

  ctx = context();
  ctx.step_budget = 3;  // the node, then 3 bytes of "=A1" are too many
  eval_expr(r, ctx, parse("Rel"));
  EXPECT_EQ(value_literal_text(r.value()), "#CALC!");
  EXPECT_TRUE(ctx.budget_exhausted);
}

// A name's value reused within an evaluation against every use expanded: random names that use
// names (some in loops), relative references, random draws, LET and LAMBDA locals, criteria
// cells evaluated in a nested context and sheet-scoped names, evaluated under random budgets.
// Results, what is left of both budgets and the random draws must be the same.
TEST_F(EvalCore, ReusedNameValuesEqualNamesExpandedAtEveryUse) {
  std::mt19937 rng(20261218);
  auto below = [&](std::uint32_t n) {
    return std::uniform_int_distribution<std::uint32_t>(0, n - 1)(rng);
  };
  constexpr std::uint32_t kNames = 8;
  std::function<std::string(int)> expr = [&](int depth) -> std::string {
    // Not "N1": that is a cell.
    auto name = [&] { return "Q_" + std::to_string(below(kNames)); };
    const std::uint32_t kind = depth >= 3 ? below(4) : below(14);
    switch (kind) {
      case 0:
        return std::to_string(below(5));
      case 1:
      case 2:
        return name();
      case 3:
        return below(2) ? "A1" : "$B$2";
      case 4:
        return "RAND()";
      case 5: {
        // A local may shadow a defined name that other names use.
        const std::string local = below(2) ? "x" : name();
        return "LET(" + local + "," + expr(depth + 1) + "," + local + "+" + expr(depth + 1) + ")";
      }
      case 6: {
        const std::string param = below(2) ? "y" : name();
        return "LAMBDA(" + param + "," + param + "*2+" + expr(depth + 1) + ")(" + expr(depth + 1) +
               ")";
      }
      case 7:
        return "IF(" + expr(depth + 1) + ">1," + expr(depth + 1) + "," + expr(depth + 1) + ")";
      case 8:
        return "IFERROR(" + expr(depth + 1) + ",7)";
      case 9:
        return "SUM(" + expr(depth + 1) + "," + expr(depth + 1) + ")";
      case 10:
        return "DPROBE(1,2,3)";
      case 11:
        return below(3) ? "Sheet2!" + name() : "Deep";
      case 12: {
        // Nested deeper, Deep (close to the nesting limit) may reach it here and not elsewhere.
        const std::uint32_t n = 1 + below(12);
        return std::string(n, '(') + expr(depth + 1) + std::string(n, ')');
      }
      default:
        return "(" + expr(depth + 1) + "+" + expr(depth + 1) + ")*" + expr(depth + 1);
    }
  };
  // The outcome of one evaluation with or without reuse, as text.
  auto outcome = [&](const std::string& text, const char* at, std::uint64_t sheet_index,
                     std::uint64_t steps, std::uint64_t lambdas, bool reuse) {
    host.rng_state = 99;
    host.stack_exhausted_notes = 0;
    EvalContext ctx = context(at, sheet_index);
    ctx.reuse_name_values = reuse;
    ctx.step_budget = steps;
    ctx.lambda_budget = lambdas;
    Value v;
    eval_to_value(v, ctx, parse(text));
    return value_literal_text(v) + " steps " + std::to_string(ctx.step_budget) + " lambdas " +
           std::to_string(ctx.lambda_budget) + (ctx.budget_exhausted ? " exhausted" : "") +
           " rng " + std::to_string(host.rng_state) + " stack notes " +
           std::to_string(host.stack_exhausted_notes);
  };
  std::string mismatch;
  auto compare = [&](const std::string& what, const std::string& text, const char* at,
                     std::uint64_t sheet_index, std::uint64_t steps, std::uint64_t lambdas) {
    const std::string reused = outcome(text, at, sheet_index, steps, lambdas, true);
    const std::string expanded = outcome(text, at, sheet_index, steps, lambdas, false);
    if (reused != expanded)
      mismatch = what + ": " + text + " at " + at + " on sheet " + std::to_string(sheet_index) +
                 ": reused " + reused + ", expanded " + expanded;
  };
  // Names with loops run up to the nesting limit: everything runs on the evaluation stack.
  ASSERT_TRUE(run_with_eval_stack([&] {
    // Count_Down(138) nests 139 lambda calls, two levels per call: first used deep in
    // parentheses, then shallower but inside two lambdas without parameters (no locals), where it
    // reaches the limit of 140.
    auto& names = host.workbook_mut().names;
    names.push_back(
        {"Count_Down", std::nullopt, "=LAMBDA(n,IF(n<=0,0,Count_Down(n-1)))", {}, false});
    names.push_back({"Q_0", std::nullopt, "=Count_Down(138)", {}, false});
    compare("lambda depth", "((((((((((Q_0))))))))))+LAMBDA(LAMBDA(Q_0)())()", "A1", 0, 200'000,
            kLambdaBudget);
    // A workbook name read from a name of Sheet2 reads Sheet2's cells.
    names.push_back({"Q_1", std::nullopt, "=A1*10", {}, false});
    names.push_back({"Q_2", 1u, "=Q_1", {}, false});
    set("A1", "1");
    set("A1", "2", 1);
    compare("sheets", "Sheet2!Q_2+Q_1", "A1", 0, 200'000, kLambdaBudget);

    for (int round = 0; round < 150 && mismatch.empty(); ++round) {
      names.make_mut().clear();
      for (std::uint32_t i = 0; i < kNames; ++i) {
        names.push_back({"Q_" + std::to_string(i), std::nullopt, "=" + expr(0), {}, false});
        if (below(4) == 0)
          names.push_back({"Q_" + std::to_string(i), 1u, "=" + expr(0), {}, false});
      }
      const std::uint32_t deep = 360 + below(40);
      names.push_back({"Deep",
                       std::nullopt,
                       "=" + std::string(deep, '(') + "1" + std::string(deep, ')'),
                       {},
                       false});
      // Both sheets hold A1 and B2, so a name placed on either reads different cells.
      for (std::size_t sheet_index = 0; sheet_index < 2; ++sheet_index) {
        set("A1",
            below(2) ? "=Q_" + std::to_string(below(kNames)) + ">1" : std::to_string(below(9)),
            sheet_index);
        set("B2", std::to_string(below(9)), sheet_index);
      }
      for (int q = 0; q < 20 && mismatch.empty(); ++q) {
        std::string text = expr(0) + "+" + expr(1);
        if (below(4) == 0) {
          const std::uint32_t n = 1 + below(40);
          text = "Deep+" + std::string(n, '(') + text + "+Deep" + std::string(n, ')');
        }
        // Loops of names that use names twice run until the budget ends: keep it small.
        compare("round " + std::to_string(round), text, below(2) ? "C5" : "A1", below(2),
                below(3) == 0 ? 20 + below(4000) : 200'000,
                below(3) == 0 ? below(4) : kLambdaBudget);
      }
    }
  }));
  EXPECT_EQ(mismatch, "");
}

TEST_F(EvalCore, NamesReferringToNamesChargeEveryUse) {
  // Twice_1 = 1, Twice_k = Twice_(k-1) + Twice_(k-1): Twice_40 would read Twice_1 2^39 times.
  auto& names = host.workbook_mut().names;
  names.push_back({"Twice_1", std::nullopt, "=1", {}, false});
  for (int k = 2; k <= 40; ++k) {
    const std::string prev = "Twice_" + std::to_string(k - 1);
    names.push_back(
        {"Twice_" + std::to_string(k), std::nullopt, "=" + prev + "+" + prev, {}, false});
  }
  names.push_back({"Rel", std::nullopt, "=A1", {}, false});
  set("C5", "35");
  set("D6", "2");

  // Every use pays the name node, its text and its tree, however often the name was met before:
  // Twice_1 costs 1 + 2 + 1 (node, text, tree), Twice_k 1 + 16 + 1 + 2 × Twice_(k-1).
  EvalContext ctx = context();
  EvalResult r;
  eval_expr(r, ctx, parse("Twice_3"));
  EXPECT_EQ(value_literal_text(r.value()), "4");
  EXPECT_EQ(kStepBudget - ctx.step_budget, 70u);
  eval_expr(r, ctx, parse("Twice_3"));
  EXPECT_EQ(kStepBudget - ctx.step_budget, 140u);

  ctx = context();
  ctx.step_budget = 1'000'000;
  eval_expr(r, ctx, parse("Twice_40"));
  EXPECT_EQ(value_literal_text(r.value()), "#CALC!");
  EXPECT_TRUE(ctx.budget_exhausted);

  // A relative name is placed for each cell an evaluation runs for.
  EXPECT_EQ(eval("Rel+Rel", "C5"), "70");
  EXPECT_EQ(eval("Rel+Rel", "D6"), "4");

  // One spelling found in two scopes within one evaluation.
  add_sheets(2);
  names.push_back({"Local", 1u, "=\"two\"", {}, false});
  names.push_back({"Local", std::nullopt, "=\"book\"", {}, false});
  EXPECT_EQ(eval("Local&Sheet2!Local&Local&Sheet2!LOCAL"), "\"booktwobooktwo\"");
}

TEST_F(EvalCore, TablesAndStructuredReferences) {
  model::Table t;
  t.name = "Sales";
  t.range = {{1, 1}, {5, 2}};  // B2:C6, header row 2, totals row 6
  t.header_row = true;
  t.totals_row = true;
  auto column = [](std::string name) {
    model::TableColumn c;
    c.name = std::move(name);
    return c;
  };
  t.columns = {column("Item"), column("Qty")};
  model::Table bare = t;
  bare.name = "Bare";
  bare.range = {{9, 0}, {10, 0}};  // A10:A11
  bare.header_row = false;
  bare.totals_row = false;
  bare.columns = {column("X")};
  sheet(1).tables = {t, bare};
  const struct {
    const char* formula;
    const char* at;
    const char* expected;
  } cases[] = {
      {"Sales", "A1", "1!B3:C5"},
      {"Sales[Qty]", "A1", "1!C3:C5"},
      {"Sales[#All]", "A1", "1!B2:C6"},
      {"Sales[[#Headers],[#Data]]", "A1", "1!B2:C5"},
      {"Sales[[#Totals],[Item]:[Qty]]", "A1", "1!B6:C6"},
      {"Sales[[#This Row],[Qty]]", "A4", "1!C4"},
      {"Sales[[#This Row],[Qty]]", "A9", "#VALUE!"},
      {"Sales[Nope]", "A1", "#REF!"},
      {"Bare[#Headers]", "A1", "#REF!"},
      {"Bare[#Totals]", "A1", "#REF!"},
      {"Missing[X]", "A1", "#REF!"},
  };
  for (const auto& c : cases) EXPECT_EQ(eval(c.formula, c.at), c.expected) << c.formula;

  model::Table empty_body = bare;
  empty_body.name = "Empty";
  empty_body.range = {{20, 0}, {20, 0}};
  empty_body.header_row = true;
  sheet(1).tables.push_back(empty_body);
  EXPECT_EQ(eval("Empty"), "#NAME?");
}

TEST_F(EvalCore, LambdasBindAndGuardTheirDepth) {
  auto make = [](std::vector<std::string> params, std::string_view body) {
    return base::make_arc<LambdaValue>(
        LambdaValue{std::move(params), {}, std::move(*formula::parse_formula(body))});
  };
  EvalContext ctx = context();
  ctx.locals.push_back(LocalBinding{"id", make({"x"}, "x")});
  ctx.locals.push_back(LocalBinding{"first", make({"x", "y"}, "x")});
  ctx.locals.push_back(LocalBinding{"keep", make({"r"}, "r")});
  auto run = [&](std::string_view text) {
    Value v;
    eval_to_value(v, ctx, parse(text));
    return value_literal_text(v);
  };
  EXPECT_EQ(run("id()"), "");
  EXPECT_EQ(run("first(1)"), "#VALUE!");
  EXPECT_EQ(run("first(1,2)"), "1");
  EXPECT_EQ(run("first(,2)"), "");
  EXPECT_EQ(run("id"), "#CALC!");  // a lambda where a value is needed
  EXPECT_EQ(run("nothere(1)"), "#NAME?");

  EvalResult r;
  eval_expr(r, ctx, parse("keep(A1:B2)"));
  EXPECT_EQ(r.is_reference() ? r.areas().front().cells() : 0u, 4u);  // references stay references

  ctx.lambda_depth = kMaxLambdaDepth - 1;
  EXPECT_EQ(run("id(3)"), "3");
  ctx.lambda_depth = kMaxLambdaDepth;
  EXPECT_EQ(run("id(3)"), "#NUM!");
  ctx.lambda_depth = 0;
  ctx.lambda_budget = 0;
  EXPECT_EQ(run("id(3)"), "#CALC!");
  EXPECT_FALSE(ctx.budget_exhausted);
}

}  // namespace
}  // namespace tabulorix::calc::testing

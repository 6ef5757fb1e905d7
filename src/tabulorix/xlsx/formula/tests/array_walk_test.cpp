// The array walk: "@" made explicit on read, the stored form chosen on write, and the two kept
// inverse to each other.

#include "tabulorix/xlsx/formula/array_walk.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "base/hash.h"
#include "tabulorix/formula/parser.h"
#include "tabulorix/formula/printer.h"
#include "tabulorix/formula/tree_walk.h"
#include "tabulorix/model/cell_formula.h"
#include "tabulorix/model/cell_store.h"
#include "tabulorix/model/sheet_access.h"
#include "tabulorix/xlsx/formula/array_functions.h"

namespace tabulorix::xlsx {
namespace {

// A registry of the functions these tests use: kinds as the real catalogue lists them.
const ArrayFunctionRegistry& test_registry() {
  static const ArrayFunctionRegistry registry = [] {
    static const base::FlatMap<std::string, bool> known = {
        {"SUM", false},    {"ABS", true},      {"SUMPRODUCT", false},  {"INDEX", false},
        {"OFFSET", false}, {"XLOOKUP", false}, {"INDIRECT", true},     {"MATCH", false},
        {"XMATCH", false}, {"SEQUENCE", true}, {"TRANSPOSE", false},   {"SORT", false},
        {"FILTER", false}, {"IF", false},      {"IFERROR", false},     {"ROW", false},
        {"COLUMN", false}, {"LEN", true},      {"REGEXEXTRACT", true}, {"T", false},
        {"VLOOKUP", true}, {"COUNTIF", false}, {"MAP", false},         {"LAMBDA", false},
        {"CHOOSE", false}, {"LET", false},     {"UPPER", true},        {"MAX", false}};
    ArrayFunctionRegistry r;
    r.function_is_registered = [](std::string_view name) {
      return known.contains(std::string(name));
    };
    r.registry_argument_is_scalar = [](std::string_view name, std::size_t) {
      const auto it = known.find(std::string(name));
      return it == known.end() || it->second;
    };
    return r;
  }();
  return registry;
}

model::Workbook book_with_names(std::vector<std::pair<std::string, std::string>> names) {
  model::Workbook wb = model::new_workbook();
  for (auto& [name, formula] : names) {
    model::DefinedName n;
    n.name = name;
    n.formula = formula;
    wb.names.push_back(std::move(n));
  }
  return wb;
}

std::string read_form(const model::Workbook& wb, std::string_view text) {
  NameShapeCache cache;
  const model::CellFormula f = model::formula_from_text(text);
  const auto out = convert_formula_on_read(wb, 0, 9, 9, f, test_registry(), cache);
  return "=" + (out ? out->text : f.text);
}

TEST(ArrayWalk, OnRead) {
  const model::Workbook wb = book_with_names({{"Sales", "=Sheet1!$B$2:$B$9"},
                                              {"One", "=Sheet1!$B$2"},
                                              {"Loop", "=Loop+1"},
                                              {"Twice", "=Sales*2"}});
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"=A1", "=A1"},
      {"=A1:A3", "=@A1:A3"},
      {"=SUM(A1:A3)", "=SUM(A1:A3)"},
      {"=A1:A3*2", "=@A1:A3*2"},
      {"=SUM(A1:A3*2)", "=SUM(@A1:A3*2)"},
      {"=SUMPRODUCT(A1:A3*2)", "=SUMPRODUCT(A1:A3*2)"},
      {"=ABS(A1:A3)", "=ABS(@A1:A3)"},
      {"={1,2}", "=@{1,2}"},
      {"={1}", "={1}"},
      {"=MYADDIN(1)", "=@MYADDIN(1)"},
      {"=MYADDIN(A1:A3)", "=@MYADDIN(A1:A3)"},
      {"=ABS((A1:A3,B1:B3))", "=ABS((@(A1:A3,B1:B3)))"},
      {"=(A1:A3,B1:B3)", "=(A1:A3,B1:B3)"},
      {"=TRANSPOSE(A1:B2)", "=@TRANSPOSE(A1:B2)"},
      {"=A:A", "=@A:A"},
      {"=1:1", "=@1:1"},
      {"=Sheet1:Sheet3!A1", "=@Sheet1:Sheet3!A1"},
      {"=IF(A1:A3>0,1,0)", "=IF(@A1:A3>0,1,0)"},
      {"=SUMPRODUCT(IF(A1:A3>0,1,0))", "=SUMPRODUCT(IF(@A1:A3>0,1,0))"},
      {"=IFERROR(A1:A3,0)", "=IFERROR(@A1:A3,0)"},
      {"=ROW(A1:A3)", "=@ROW(A1:A3)"},
      {"=ROW(A1)", "=ROW(A1)"},
      {"=ROW()", "=ROW()"},
      {"=MAP(A1:A3,LAMBDA(x,x*2))", "=@MAP(A1:A3,LAMBDA(x,x*2))"},
      {"=LET(x,A1:A3,SUM(x))", "=LET(x,A1:A3,SUM(x))"},
      {"=LET(x,A1:A3,x)", "=LET(x,A1:A3,@x)"},
      {"=Sales", "=@Sales"},
      {"=One", "=One"},
      {"=Twice", "=@Twice"},
      {"=SUM(Sales)", "=SUM(Sales)"},
      {"=Loop", "=@Loop"},
      {"=SORT(A1:A3)", "=@SORT(A1:A3)"},
      {"=@A1:A3", "=@A1:A3"},
      {"=A1#", "=@A1#"},
      {"=REGEXEXTRACT(A1,\"x\",1)", "=@REGEXEXTRACT(A1,\"x\",1)"},
      {"=REGEXEXTRACT(A1,\"x\",0)", "=REGEXEXTRACT(A1,\"x\",0)"},
      {"=INDIRECT(\"A1:B2\")", "=@INDIRECT(\"A1:B2\")"},
      {"=INDIRECT(\"A1\")", "=INDIRECT(\"A1\")"},
      {"=SUM(", "=SUM("},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(read_form(wb, in), out) << in;
}

TEST(ArrayWalk, LegacyArrayAndDynamicFormulasStay) {
  const model::Workbook wb = model::new_workbook();
  NameShapeCache cache;
  model::CellFormula f = model::formula_from_text("A1:A3*2");
  f.array = core::RangeRef{{0, 0}, {2, 0}};
  EXPECT_EQ(convert_formula_on_read(wb, 0, 0, 0, f, test_registry(), cache), std::nullopt);
}

std::optional<ArrayShape> call_shape(std::string_view text) {
  const model::Workbook wb = model::new_workbook();
  NameShapeCache cache;
  ArrayWalk walk = new_array_walk(wb, 20, 20, test_registry(), cache);
  auto tree = formula::parse_formula(text);
  if (!tree) return std::nullopt;
  return walk_node(walk, *tree, 0, ArgMode::Array, 0).shape;
}

TEST(ArrayWalk, CallShapes) {
  using S = ArrayShape;
  const std::vector<std::pair<std::string, S>> cases = {
      {"INDEX(A1:D4,2)", S::Range},
      {"INDEX(A1:D4,2,3)", S::Scalar},
      {"INDEX(A:A,5)", S::Scalar},
      {"INDEX(A1:D1,2)", S::Scalar},
      {"INDEX(A1:D4,MATCH(D1,B:B,0))", S::Range},
      {"INDEX(A:A,MATCH(D1,B:B,0))", S::Scalar},
      {"OFFSET(A1,1,1)", S::Scalar},
      {"OFFSET(A1:B2,1,1)", S::Range},
      {"OFFSET(A1:B9,0,0,1,1)", S::Scalar},
      {"OFFSET(A1,0,0,3)", S::Range},
      {"XLOOKUP(D1,A:A,B:D)", S::Range},
      {"XLOOKUP(D1,A:A,B:B)", S::Scalar},
      {"XLOOKUP(D1,1:1,2:3)", S::Range},
      {"INDIRECT(\"A1\")", S::Scalar},
      {"INDIRECT(\"A1:B2\")", S::Range},
      {"INDIRECT(\"R1C1\",FALSE)", S::Range},
      {"INDIRECT(B1)", S::Range},
      {"REGEXEXTRACT(A1,\"x\")", S::Scalar},
      {"REGEXEXTRACT(A1,\"x\",0)", S::Scalar},
      {"REGEXEXTRACT(A1,\"x\",1)", S::Array},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(call_shape(in), out) << in;
}

TEST(ArrayWalk, LegacyFlag) {
  const model::Workbook wb = model::new_workbook();
  NameShapeCache cache;
  for (const auto& [text, legacy] :
       std::vector<std::pair<std::string, bool>>{{"SORT(A1:A3)", false},
                                                 {"LET(x,1,x+1)", true},
                                                 {"LAMBDA(x,x)(1)", false},
                                                 {"SUM(A1:A3)", true}}) {
    ArrayWalk walk = new_array_walk(wb, 0, 0, test_registry(), cache);
    analyze_formula_root(walk, *formula::parse_formula(text), 0);
    EXPECT_EQ(walk.legacy_ok, legacy) << text;
  }
}

TEST(ArrayWalk, BoundsCutTheWalkShort) {
  const model::Workbook wb = model::new_workbook();
  NameShapeCache cache;
  // Deeper than the walk goes (built in code; the parser refuses such text): nothing inside is
  // rewritten, and the cut node counts as an array.
  formula::FormulaExpr deep = *formula::parse_formula("A1:A3");
  for (int i = 0; i < 300; ++i) {
    std::vector<formula::FormulaExpr> args;
    args.push_back(std::move(deep));
    deep = formula::FormulaExpr::call("ABS", std::move(args));
  }
  {
    ArrayWalk walk = new_array_walk(wb, 0, 0, test_registry(), cache);
    const Walked w = walk_node(walk, deep, 0, ArgMode::Reference, 0);
    EXPECT_FALSE(walk.complete);
    EXPECT_FALSE(w.node.has_value());
    EXPECT_EQ(w.shape, ArrayShape::Array);
  }
  // A chain of operators longer than the node budget is walked along its spine in a loop.
  formula::FormulaExpr chain = *formula::parse_formula("A1:A3");
  for (int i = 0; i < 20000; ++i)
    chain = formula::FormulaExpr::binary(formula::BinaryOp::Add, std::move(chain),
                                         formula::FormulaExpr::number(1));
  ArrayWalk walk = new_array_walk(wb, 0, 0, test_registry(), cache);
  analyze_formula_root(walk, chain, 0);
  EXPECT_FALSE(walk.complete);
}

std::string write_form(const model::Workbook& wb, std::string_view text) {
  NameShapeCache cache;
  const FormulaWriteForm form =
      array_formula_on_write(wb, 0, 9, 9, model::formula_from_text(text), test_registry(), cache);
  switch (form.kind) {
    case FormulaWriteForm::Kind::Plain:
      return "Plain";
    case FormulaWriteForm::Kind::Rewritten:
      return "Rewritten " + formula::formula_to_text(*form.tree);
    case FormulaWriteForm::Kind::SingleCellArray:
      return "SingleCellArray";
  }
  return "";
}

TEST(ArrayWalk, OnWrite) {
  const model::Workbook wb = book_with_names({{"Sales", "=Sheet1!$B$2:$B$9"}});
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"=SUM(A1:A3)", "Plain"},
      {"=A1*2", "Plain"},
      {"=@A1:A3", "Rewritten A1:A3"},
      {"=A1:A3*2", "SingleCellArray"},
      {"=ABS(@A1:A3)", "Rewritten ABS(A1:A3)"},
      {"=@A1:A1", "Rewritten A1:A1"},
      {"=@SEQUENCE(3)", "Rewritten SEQUENCE(3)"},
      {"=@A1", "Rewritten @A1"},
      {"=SORT(A1:A3)", "SingleCellArray"},
      {"=@MAP(A1:A3,LAMBDA(x,x))", "Rewritten MAP(A1:A3,LAMBDA(x,x))"},
      {"=@Sales", "Rewritten Sales"},
      {"=Sales", "SingleCellArray"},
      {"=SUM(", "Plain"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(write_form(wb, in), out) << in;
}

// Random formulas over a small vocabulary: what the writer stores as an ordinary formula reads
// back as the model's formula, and it asks for an array formula exactly when it would not.
class FormulaGenerator {
 public:
  explicit FormulaGenerator(std::uint32_t seed) : rng_(seed) {}
  std::string formula(int depth = 0) {
    const int pick = depth > 3 ? static_cast<int>(rng_() % 5) : static_cast<int>(rng_() % 14);
    switch (pick) {
      case 0:
        return "A1";
      case 1:
        return "A1:A3";
      case 2:
        return "B2:C2";
      case 3:
        return std::to_string(rng_() % 5);
      case 4:
        return rng_() % 2 ? "Sales" : "One";
      case 5:
        return formula(depth + 1) + "*" + formula(depth + 1);
      case 6:
        return "SUM(" + formula(depth + 1) + ")";
      case 7:
        return "ABS(" + formula(depth + 1) + ")";
      case 8: {
        // "@" right over "@" means the same as one; the writer keeps only one.
        std::string operand = formula(depth + 1);
        return operand.starts_with('@') ? operand : "@" + operand;
      }
      case 9:
        return "IF(" + formula(depth + 1) + "," + formula(depth + 1) + ",0)";
      case 10:
        return "INDEX(" + formula(depth + 1) + "," + formula(depth + 1) + ")";
      case 11:
        return "SEQUENCE(" + formula(depth + 1) + ")";
      case 12:
        return "SUMPRODUCT(" + formula(depth + 1) + ")";
      default:
        return "(" + formula(depth + 1) + ")";
    }
  }

 private:
  std::mt19937 rng_;
};

TEST(ArrayWalk, WriteThenReadGivesTheModelFormula) {
  const model::Workbook wb =
      book_with_names({{"Sales", "=Sheet1!$B$2:$B$9"}, {"One", "=Sheet1!$B$2"}});
  FormulaGenerator gen(20260101);
  int plain = 0, rewritten = 0, arrays = 0;
  for (int i = 0; i < 3000; ++i) {
    const model::CellFormula model_formula = model::formula_from_text(gen.formula());
    if (!model_formula.tree) continue;
    NameShapeCache cache;
    FormulaWriteForm form =
        array_formula_on_write(wb, 0, 9, 9, model_formula, test_registry(), cache);
    const model::CellFormula stored =
        form.kind == FormulaWriteForm::Kind::Rewritten
            ? model::formula_from_tree(formula::clone_formula_tree(*form.tree))
            : model_formula;
    const auto read = convert_formula_on_read(wb, 0, 9, 9, stored, test_registry(), cache);
    const formula::FormulaExpr& back = read ? *read->tree : *stored.tree;
    const bool same = formula::formula_tree_eq(back, *model_formula.tree);
    switch (form.kind) {
      case FormulaWriteForm::Kind::Plain:
        ++plain;
        EXPECT_TRUE(same) << model_formula.text << " read back as "
                          << formula::formula_to_text(back);
        break;
      case FormulaWriteForm::Kind::Rewritten:
        ++rewritten;
        EXPECT_TRUE(same) << model_formula.text << " read back as "
                          << formula::formula_to_text(back);
        break;
      case FormulaWriteForm::Kind::SingleCellArray: {
        ++arrays;
        // An "@" kept over a range or an array is always stored as an array formula, where the
        // older semantics could differ; without explicit "@" the choice is exact: as an
        // ordinary formula the model's text would not read back.
        if (contains_explicit_at(*model_formula.tree)) break;
        const auto plain_read =
            convert_formula_on_read(wb, 0, 9, 9, model_formula, test_registry(), cache);
        EXPECT_TRUE(plain_read && !formula::formula_tree_eq(*plain_read->tree, *model_formula.tree))
            << model_formula.text;
        break;
      }
    }
  }
  EXPECT_GT(plain, 100);
  EXPECT_GT(rewritten, 100);
  EXPECT_GT(arrays, 100);
}

TEST(ArrayWalk, OnReadRewritesCellsInPlace) {
  model::Workbook wb = book_with_names({{"Total", "=Sheet1!$B$2:$B$9"}});
  model::Sheet& sheet = model::sheet_make_mut(wb, 0);
  model::Cell cell;
  cell.value = core::Value::number(100);
  cell.formula = model::share_formula(model::formula_from_text("Total*2"));
  model::set_cell(sheet, 4, 2, cell);
  array_formula_on_read(wb, {{0, {{4, 2}, {7, 7}}}, {5, {{0, 0}}}}, test_registry());
  const model::Cell* out = model::cell_store_get(wb.sheets[0]->cells, 4, 2);
  ASSERT_TRUE(out && out->formula);
  EXPECT_EQ(out->formula->text, "@Total*2");
  EXPECT_EQ(out->value.as_number(), 100);
}

}  // namespace
}  // namespace tabulorix::xlsx

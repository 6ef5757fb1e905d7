// ooxml-formula read|write|read-array|write-array TEXT [--name N=REF]…: formula text between a
// package and the model. read and write convert the text; read-array also makes the implicit
// intersections of older files explicit; write-array prints how the writer stores the formula
// (Plain, Rewritten or SingleCellArray) with the package text it writes.

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "dev_command.h"
#include "tabulorix/functions/registry.h"
#include "tabulorix/model/cell_formula.h"
#include "tabulorix/model/workbook.h"
#include "tabulorix/xlsx/formula/array_walk.h"
#include "tabulorix/xlsx/formula/package_formula.h"

namespace tabulorix::dev {
namespace {

constexpr const char* kUsage =
    "usage: tabulorix-dev ooxml-formula read|write|read-array|write-array TEXT [--name N=REF]...\n";

xlsx::ArrayFunctionRegistry registry() {
  xlsx::ArrayFunctionRegistry r;
  r.function_is_registered = [](std::string_view name) {
    return functions::lookup_function(name) != nullptr;
  };
  r.registry_argument_is_scalar = [](std::string_view name, std::size_t index) {
    const functions::FunctionDef* spec = functions::lookup_function(name);
    return !spec || functions::repeating_entry(spec->arg_kinds, index) == functions::kScalar;
  };
  return r;
}

int run_ooxml_formula(std::span<const std::string_view> args) {
  if (args.size() < 2) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const std::string_view mode = args[0];
  const std::string text(args[1]);
  model::Workbook wb = model::new_workbook();
  for (std::size_t i = 2; i < args.size(); ++i) {
    const std::size_t eq = i + 1 < args.size() ? args[i + 1].find('=') : std::string_view::npos;
    if (args[i] != "--name" || eq == std::string_view::npos) {
      std::fputs(kUsage, stderr);
      return 2;
    }
    model::DefinedName name;
    name.name = std::string(args[i + 1].substr(0, eq));
    name.formula = std::string(args[i + 1].substr(eq + 1));
    wb.names.push_back(std::move(name));
    ++i;
  }
  const xlsx::ArrayFunctionRegistry functions = registry();
  xlsx::NameShapeCache cache;
  if (mode == "read") {
    std::printf("%s\n", xlsx::formula_from_ooxml(text).c_str());
  } else if (mode == "write") {
    std::printf("%s\n", xlsx::formula_to_ooxml(text).c_str());
  } else if (mode == "read-array") {
    const model::CellFormula f = xlsx::cell_formula_from_ooxml(text);
    const auto converted = xlsx::convert_formula_on_read(wb, 0, 0, 0, f, functions, cache);
    std::printf("=%s\n", (converted ? converted->text : f.text).c_str());
  } else if (mode == "write-array") {
    const model::CellFormula f = model::formula_from_text(text);
    xlsx::FormulaWriteForm form = xlsx::array_formula_on_write(wb, 0, 0, 0, f, functions, cache);
    switch (form.kind) {
      case xlsx::FormulaWriteForm::Kind::Plain:
        std::printf("Plain %s\n", xlsx::cell_formula_to_ooxml(f).c_str());
        break;
      case xlsx::FormulaWriteForm::Kind::Rewritten:
        std::printf("Rewritten %s\n", xlsx::formula_tree_to_ooxml(*form.tree).c_str());
        break;
      case xlsx::FormulaWriteForm::Kind::SingleCellArray:
        std::printf("SingleCellArray %s\n", xlsx::cell_formula_to_ooxml(f).c_str());
        break;
    }
  } else {
    std::fputs(kUsage, stderr);
    return 2;
  }
  return 0;
}

}  // namespace
TBX_DEV_COMMAND("ooxml-formula",
                "read|write|read-array|write-array TEXT [--name N=REF]...  package formula text",
                run_ooxml_formula);
}  // namespace tabulorix::dev

// Package formula text both ways and the array walk. The first line of the input is the formula of
// a defined name Sales (so names feed the walk too); the rest is the formula.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tabulorix/model/cell_formula.h"
#include "tabulorix/model/workbook.h"
#include "tabulorix/xlsx/formula/array_walk.h"
#include "tabulorix/xlsx/formula/package_formula.h"
#include "tabulorix/xlsx/formula/python_cell.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tabulorix;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t lf = input.find('\n');
  const std::string_view name_text = lf == std::string_view::npos ? "" : input.substr(0, lf);
  const std::string_view text = lf == std::string_view::npos ? input : input.substr(lf + 1);

  (void)xlsx::formula_to_ooxml(text);
  (void)xlsx::unwrap_dummy_functions(text, [](std::string_view name) { return name.size() < 5; });
  const model::CellFormula f = xlsx::cell_formula_from_ooxml(text);
  (void)xlsx::cell_formula_to_ooxml(f);

  model::Workbook wb = model::new_workbook();
  model::DefinedName name;
  name.name = "Sales";
  name.formula = std::string(name_text);
  wb.names.push_back(std::move(name));
  xlsx::ArrayFunctionRegistry registry;
  registry.function_is_registered = [](std::string_view n) { return n.size() % 2 == 0; };
  registry.registry_argument_is_scalar = [](std::string_view n, std::size_t i) {
    return (n.size() + i) % 3 != 0;
  };
  xlsx::NameShapeCache cache;
  (void)xlsx::convert_formula_on_read(wb, 0, 3, 3, f, registry, cache);
  (void)xlsx::array_formula_on_write(wb, 0, 3, 3, f, registry, cache);

  xlsx::PythonScripts scripts;
  scripts.scripts = {std::string(name_text)};
  (void)xlsx::python_cell_from_formula(scripts, f, text);
  return 0;
}

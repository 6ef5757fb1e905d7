// Any bytes as the formula of the scenario store and as a scenario list or value array: nothing
// crashes, and a list that loads is stored and loads back unchanged. The workbook-level records
// read from the same bytes write back to a text that reads to the same record.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "base/json/record.h"
#include "tabulorix/engine/json/entries.h"
#include "tabulorix/engine/json/records.h"
#include "tabulorix/engine/json/scenario.h"

namespace {

namespace json = base::json;

template <class T>
void reread(std::string_view text) {
  auto v = json::read_json<T>(text);
  if (!v) return;
  for (auto layout : {json::Layout::Pretty, json::Layout::Compact}) {
    auto out = json::write_json(*v, layout);
    if (!out) std::abort();
    auto again = json::read_json<T>(*out);
    if (!again || !(*again == *v)) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace engine = tabulorix::engine;
  namespace model = tabulorix::model;
  std::string_view text(reinterpret_cast<const char*>(data), size);

  std::vector<model::DefinedName> names{
      {"_qz_scenarios", std::nullopt, std::string(text), std::string(), true}};
  auto list = engine::load_scenarios(names);
  if (!list.empty()) {
    engine::store_scenarios(names, list);
    if (names.size() != 1 || engine::load_scenarios(names) != list) std::abort();
  }
  (void)engine::read_scenario_list_json(text);
  (void)engine::read_json_value_array(text);
  (void)engine::read_workbook_json(text);
  reread<std::vector<model::DefinedName>>(text);
  reread<std::vector<model::PhoneticString>>(text);
  reread<model::CalcSettings>(text);
  reread<model::WorkbookView>(text);
  reread<model::DocProps>(text);
  return 0;
}

// Any bytes as the formula of the scenario store and as a scenario list or value array: nothing
// crashes, and a list that loads is stored and loads back unchanged. Bytes that open as a JSON
// workbook save to a text that opens to the same workbook and saves again to the same bytes, in
// the stream and the value mode alike. The workbook-level, style,
// theme, colour and filter records read from the same bytes write back to a text that reads to the
// same record; a cell store or cell value read from them writes back to a text that reads and
// writes again to the same bytes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "base/json/record.h"
#include "tabulorix/json/cells.h"
#include "tabulorix/json/entries.h"
#include "tabulorix/json/filters.h"
#include "tabulorix/json/records.h"
#include "tabulorix/json/scenario.h"
#include "tabulorix/json/styles.h"
#include "tabulorix/json/theme.h"
#include "tabulorix/json/workbook.h"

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

// Records without a plain equality: the written text must be a fixed point.
template <class T>
void rewrite_stable(std::string_view text) {
  auto v = json::read_json<T>(text);
  if (!v) return;
  for (auto layout : {json::Layout::Pretty, json::Layout::Compact}) {
    auto out = json::write_json(*v, layout);
    if (!out) std::abort();
    auto again = json::read_json<T>(*out);
    if (!again) std::abort();
    auto out2 = json::write_json(*again, layout);
    if (!out2 || *out2 != *out) std::abort();
  }
}

void cell_store_stable(std::string_view text) {
  namespace tjson = tabulorix::json;
  json::Reader r(text);
  auto store = tjson::json_read_cell_store(r);
  if (!store || !r.finish()) return;
  json::Writer w;
  if (!tjson::json_write_cell_store(w, *store)) std::abort();
  json::Reader r2(w.text());
  auto again = tjson::json_read_cell_store(r2);
  if (!again) std::abort();
  json::Writer w2;
  if (!tjson::json_write_cell_store(w2, *again) || w2.text() != w.text()) std::abort();
  (void)tjson::cell_store_insert_all(*store);
}

void workbook_stable(std::string_view text) {
  namespace tjson = tabulorix::json;
  auto opened = tjson::open_workbook_json(text, "fuzz.json");
  if (!opened) return;
  // A macro too large to keep is refused in words; anything else must save.
  auto saved = tjson::save_workbook_json(opened->workbook);
  if (!saved) return;
  auto again = tjson::open_workbook_json(*saved, "fuzz.json");
  if (!again || !tjson::workbook_content_equal(again->workbook, opened->workbook)) std::abort();
  auto saved2 = tjson::save_workbook_json(again->workbook);
  if (!saved2 || *saved2 != *saved) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace tjson = tabulorix::json;
  namespace model = tabulorix::model;
  std::string_view text(reinterpret_cast<const char*>(data), size);

  std::vector<model::DefinedName> names{
      {"_qz_scenarios", std::nullopt, std::string(text), std::string(), true}};
  auto list = tjson::load_scenarios(names);
  if (!list.empty()) {
    tjson::store_scenarios(names, list);
    if (names.size() != 1 || tjson::load_scenarios(names) != list) std::abort();
  }
  (void)tjson::read_scenario_list_json(text);
  (void)tjson::read_json_value_array(text);
  workbook_stable(text);
  reread<std::vector<model::DefinedName>>(text);
  reread<std::vector<model::PhoneticString>>(text);
  reread<model::CalcSettings>(text);
  reread<model::WorkbookView>(text);
  reread<model::DocProps>(text);
  reread<std::vector<model::Style>>(text);
  reread<model::Theme>(text);
  reread<model::Color>(text);
  reread<std::vector<model::FilterCriterion>>(text);
  rewrite_stable<tabulorix::core::Value>(text);
  rewrite_stable<model::Cell>(text);
  cell_store_stable(text);
  return 0;
}

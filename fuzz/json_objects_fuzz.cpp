// Any bytes as each record of the objects on a sheet (page setup, protection, rows and columns,
// pictures, shapes, form controls and actions, charts, PivotTables, comments, hyperlinks,
// conditional formats, validations, tables, AutoFilters, slicers, sparklines, whole sheets):
// nothing crashes, and a record that reads writes back, in both layouts and as a value, to one
// that reads equal.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "base/json/reader.h"
#include "base/json/record.h"
#include "tabulorix/json/charts.h"
#include "tabulorix/json/comments.h"
#include "tabulorix/json/controls.h"
#include "tabulorix/json/drawings.h"
#include "tabulorix/json/lines.h"
#include "tabulorix/json/pivots.h"
#include "tabulorix/json/print.h"
#include "tabulorix/json/protection.h"
#include "tabulorix/json/rules.h"
#include "tabulorix/json/sheet.h"
#include "tabulorix/json/tables.h"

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
    if (*json::write_json(*again, layout) != *out) std::abort();
  }
  auto value = json::to_json_value(*v);
  if (!value) std::abort();
  auto from = json::from_json_value<T>(*value);
  if (!from || !(*from == *v)) std::abort();
}

// Sheets compare by content: every reading gives a sheet a new identity.
void reread_sheet(std::string_view text) {
  namespace tjson = tabulorix::json;
  auto v = json::read_json<tabulorix::model::Sheet>(text);
  if (!v) return;
  for (auto layout : {json::Layout::Pretty, json::Layout::Compact}) {
    auto out = json::write_json(*v, layout);
    if (!out) std::abort();
    auto again = json::read_json<tabulorix::model::Sheet>(*out);
    if (!again || !tjson::sheet_content_equal(*again, *v)) std::abort();
    if (*json::write_json(*again, layout) != *out) std::abort();
  }
  auto value = tjson::sheet_to_json_value(*v);
  if (!value) std::abort();
  auto from = tjson::sheet_from_value(*value);
  if (!from || !tjson::sheet_content_equal(*from, *v)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace model = tabulorix::model;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  reread<model::PrintSettings>(text);
  reread<model::SheetProtection>(text);
  reread<std::vector<model::EditRange>>(text);
  reread<model::LineInfo>(text);
  reread<std::vector<model::Image>>(text);
  reread<std::vector<model::Shape>>(text);
  reread<std::vector<model::FormControl>>(text);
  reread<model::ControlAction>(text);
  reread<std::vector<model::Chart>>(text);
  reread<std::vector<model::PivotTable>>(text);
  reread<std::vector<model::Comment>>(text);
  reread<std::vector<model::Hyperlink>>(text);
  reread<std::vector<model::CondFormat>>(text);
  reread<std::vector<model::Validation>>(text);
  reread<std::vector<model::Table>>(text);
  reread<model::AutoFilter>(text);
  reread<std::vector<model::Slicer>>(text);
  reread<std::vector<model::Sparkline>>(text);
  reread_sheet(text);
  {
    json::Reader r(text);
    (void)tabulorix::json::json_read_sheet_comments(r);
  }
  return 0;
}

#pragma once
// The JSON form of one worksheet, `Sheet`: 39 keys in the order declared here, 26 of them
// required. `cell_pictures`, the three outline flags, `slicers`, `controls`, `pivots`,
// `edit_ranges` and `view` take a new sheet's values when absent, so the array form holds 39
// values, or 38 with `view` left off; `freeze`, `tab_color`, `autofilter` and `protection` are null
// for none and keep their slot in the array form. The writer leaves `cell_pictures`, `controls`
// and `edit_ranges` out when they are empty. Every sheet read draws a fresh identity from the
// process-wide sheet counter.
//
// Members the framework has no general form for stand behind codecs of their own: the cell store
// (bands → rows → columns with decimal keys), the row and column records (objects keyed by
// number), the pictures in cells ([cell, picture] pairs, the last pair for a cell winning) and the
// comments and hyperlinks (objects keyed by A1 cell texts).

#include <cstdint>
#include <expected>
#include <string_view>
#include <vector>

#include "base/arc.h"
#include "base/json/record.h"
#include "tabulorix/json/cells.h"
#include "tabulorix/json/charts.h"
#include "tabulorix/json/color.h"
#include "tabulorix/json/comments.h"
#include "tabulorix/json/controls.h"
#include "tabulorix/json/drawings.h"
#include "tabulorix/json/elements.h"
#include "tabulorix/json/enum_names.h"
#include "tabulorix/json/lines.h"
#include "tabulorix/json/pivots.h"
#include "tabulorix/json/print.h"
#include "tabulorix/json/protection.h"
#include "tabulorix/json/records.h"
#include "tabulorix/json/rules.h"
#include "tabulorix/json/tables.h"
#include "tabulorix/model/sheet.h"

namespace tabulorix::json::detail {

// `cells`: {"bands": {band: {"rows": {row: {col: cell}}}}, "len": n}; read cells are filed under
// their own row's band.
struct CellStoreCodec {
  static std::string_view expecting() { return "struct CellStore"; }
  static base::json::Status read(base::json::Reader& r, model::CellStore& out);
  static base::json::Status write(base::json::Writer& w, const model::CellStore& store);
  static base::json::ValueResult to_value(const model::CellStore& store);
  static base::json::Status from_value(const base::json::Value& v, model::CellStore& out);
};

// `cols` and `rows`: an object keyed by the u32 line number; a number given twice keeps the later
// record.
struct LineMapCodec {
  static std::string_view expecting() { return "a map"; }
  static base::json::Status read(base::json::Reader& r, model::LineMap& out);
  static base::json::Status write(base::json::Writer& w, const model::LineMap& lines);
  static base::json::ValueResult to_value(const model::LineMap& lines);
  static base::json::Status from_value(const base::json::Value& v, model::LineMap& out);
};

// `cell_pictures`: [[cell, picture], …], written in cell order (row, then column); of several
// pairs for one cell the last in the file wins. Each picture read gets a box of its own.
struct CellPicturesCodec {
  static std::string_view expecting() { return "a sequence"; }
  static base::json::Status read(base::json::Reader& r, model::CellMap& out);
  static base::json::Status write(base::json::Writer& w, const model::CellMap& pictures);
  static base::json::ValueResult to_value(const model::CellMap& pictures);
  static base::json::Status from_value(const base::json::Value& v, model::CellMap& out);
};

// `comments` and `hyperlinks`: objects keyed by A1 cell texts (comments.h gives the key rules).
template <class V>
struct CellKeyedCodec {
  static std::string_view expecting() { return "a map"; }
  static base::json::Status read(base::json::Reader& r, std::map<core::CellRef, V>& out);
  static base::json::Status write(base::json::Writer& w, const std::map<core::CellRef, V>& map) {
    return json_write_cell_map(w, map);
  }
  static base::json::ValueResult to_value(const std::map<core::CellRef, V>& map);
  static base::json::Status from_value(const base::json::Value& v, std::map<core::CellRef, V>& out);
};

}  // namespace tabulorix::json::detail

namespace tabulorix::model {

inline const auto& json_record(base::json::RecordTag<Sheet>) {
  namespace j = base::json;
  namespace d = json::detail;
  using S = Sheet;
  static const auto desc = j::record<S>(
      "Sheet", j::required("name", &S::name), j::required<d::CellStoreCodec>("cells", &S::cells),
      j::defaulted<d::CellPicturesCodec>("cell_pictures", &S::cell_pictures, CellMap{})
          .omitted_when_empty(),
      j::required<d::LineMapCodec>("cols", &S::cols),
      j::required<d::LineMapCodec>("rows", &S::rows),
      j::required("default_col_width", &S::default_col_width),
      j::required("default_row_height", &S::default_row_height), j::required("merges", &S::merges),
      j::optional("freeze", &S::freeze), j::optional("tab_color", &S::tab_color),
      j::required("visibility", &S::visibility), j::required("show_gridlines", &S::show_gridlines),
      j::required("show_headings", &S::show_headings),
      j::required("show_formulas", &S::show_formulas), j::required("show_zeros", &S::show_zeros),
      j::defaulted("show_outline_symbols", &S::show_outline_symbols, true),
      j::defaulted("summary_below", &S::summary_below, true),
      j::defaulted("summary_right", &S::summary_right, true),
      j::required("right_to_left", &S::right_to_left), j::required("zoom", &S::zoom),
      j::required("cond_formats", &S::cond_formats), j::required("validations", &S::validations),
      j::required("tables", &S::tables), j::optional("autofilter", &S::autofilter),
      j::required<d::CellKeyedCodec<Comment>>("comments", &S::comments),
      j::required<d::CellKeyedCodec<Hyperlink>>("hyperlinks", &S::hyperlinks),
      j::required("charts", &S::charts), j::required("images", &S::images),
      j::required("shapes", &S::shapes), j::required("sparklines", &S::sparklines),
      j::defaulted("slicers", &S::slicers, std::vector<Slicer>{}),
      j::defaulted("controls", &S::controls, std::vector<FormControl>{}).omitted_when_empty(),
      j::defaulted("pivots", &S::pivots, std::vector<PivotTable>{}),
      j::optional("protection", &S::protection),
      j::defaulted("edit_ranges", &S::edit_ranges, std::vector<EditRange>{}).omitted_when_empty(),
      j::required("print", &S::print), j::required("view_active", &S::view_active),
      j::required("view_top_left", &S::view_top_left),
      j::defaulted("view", &S::view, SheetViewMode::normal));
  return desc;
}

// A sheet read from a file is a new sheet: it draws its identity from the process-wide counter.
inline void json_after_read(base::json::RecordTag<Sheet>, Sheet& sheet) {
  sheet.id = next_sheet_id();
}

}  // namespace tabulorix::model

namespace tabulorix::json {

// ---- Readers of the text at the reader's position ----

// One sheet in its object or array form, with a fresh identity.
std::expected<model::Sheet, base::json::JsonError> json_read_sheet(base::json::Reader& r);
// The object form's key loop into `out` (the reader before "{"); keys not met are settled by
// their absence rules. The identity is left as it was.
base::json::Status json_read_sheet_fields(base::json::Reader& r, model::Sheet& out);
// One sheet in a new shared box with one owner.
std::expected<base::Arc<model::Sheet>, base::json::JsonError> json_read_shared_sheet(
    base::json::Reader& r);
// The workbook's `sheets`: an array of sheets in file order; the first error ends the read.
std::expected<std::vector<base::Arc<model::Sheet>>, base::json::JsonError> json_read_sheet_list(
    base::json::Reader& r);
std::expected<model::LineMap, base::json::JsonError> json_read_line_info_map(base::json::Reader& r);
std::expected<model::CellMap, base::json::JsonError> json_read_cell_pictures(base::json::Reader& r);

// ---- Writers ----

base::json::Status json_write_sheet(base::json::Writer& w, const model::Sheet& sheet);
base::json::Status json_write_line_info_map(base::json::Writer& w, const model::LineMap& lines);

// ---- Value forms (keys in byte order; 32-bit floats widened exactly) ----

base::json::ValueResult sheet_to_json_value(const model::Sheet& sheet);
base::json::ValueResult cell_store_to_json_value(const model::CellStore& store);
base::json::ValueResult band_to_json_value(const model::Band& band);
base::json::ValueResult line_info_map_to_json_value(const model::LineMap& lines);
base::json::ValueResult cell_pictures_to_json_value(const model::CellMap& pictures);
base::json::Value sheet_visibility_to_json_value(model::SheetVisibility v);
base::json::Value sheet_view_mode_to_json_value(model::SheetViewMode v);
// A sheet back from its value, with a fresh identity.
std::expected<model::Sheet, base::json::JsonError> sheet_from_value(const base::json::Value& v);

// Two sheets hold the same content: every one of the 39 stored keys equal (cells by their
// content, pictures by what their boxes hold); identity and runtime parts are not compared.
bool sheet_content_equal(const model::Sheet& a, const model::Sheet& b);

}  // namespace tabulorix::json

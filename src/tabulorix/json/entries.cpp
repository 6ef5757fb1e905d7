#include "tabulorix/json/entries.h"

#include <fmt/format.h>

#include <optional>

#include "base/json/reader.h"
#include "base/json/record.h"
#include "tabulorix/json/cells.h"
#include "tabulorix/json/charts.h"
#include "tabulorix/json/comments.h"
#include "tabulorix/json/controls.h"
#include "tabulorix/json/drawings.h"
#include "tabulorix/json/elements.h"
#include "tabulorix/json/filters.h"
#include "tabulorix/json/lines.h"
#include "tabulorix/json/macros.h"
#include "tabulorix/json/pivots.h"
#include "tabulorix/json/print.h"
#include "tabulorix/json/protection.h"
#include "tabulorix/json/rules.h"
#include "tabulorix/json/sheet.h"
#include "tabulorix/json/styles.h"
#include "tabulorix/json/tables.h"
#include "tabulorix/json/theme.h"
#include "tabulorix/json/workbook.h"

namespace tabulorix::json {

namespace j = base::json;

std::expected<model::Workbook, j::JsonError> read_workbook_json(std::string_view bytes) {
  j::Reader r(bytes);
  auto wb = json_read_workbook(r);
  if (!wb) return std::unexpected(std::move(wb.error()));
  if (auto s = r.finish(); !s) return std::unexpected(std::move(s.error()));
  return wb;
}

std::expected<std::vector<j::Value>, j::JsonError> read_json_value_array(std::string_view bytes) {
  return j::read_json<std::vector<j::Value>>(bytes);
}

std::expected<std::vector<Scenario>, j::JsonError> read_scenario_list_json(std::string_view text) {
  return j::read_json<std::vector<Scenario>>(text);
}

}  // namespace tabulorix::json

namespace tabulorix::json {
namespace {

template <class T>
std::expected<T, j::JsonError> read_whole(std::string_view text) {
  return j::read_json<T>(text);
}

template <class T>
std::expected<std::string, j::JsonError> rewrite(std::string_view text) {
  auto v = j::read_json<T>(text);
  if (!v) return std::unexpected(std::move(v.error()));
  return j::write_json(*v);
}

std::string cell_store_summary(model::CellStore& store) {
  const std::uint64_t dropped = cell_store_insert_all(store);
  return fmt::format("{} cells in {} bands, {} outside the grid", store.len, store.bands.size(),
                     dropped);
}

// The sheet's objects keyed by A1 cell texts: read whole, then written back in cell order.
template <class ReadMap>
std::expected<std::string, j::JsonError> rewrite_cell_map(std::string_view text, ReadMap read) {
  j::Reader r(text);
  auto map = read(r);
  if (!map) return std::unexpected(std::move(map.error()));
  if (auto s = r.finish(); !s) return std::unexpected(std::move(s.error()));
  j::Writer w;
  if (auto s = json_write_cell_map(w, *map); !s) return std::unexpected(std::move(s.error()));
  return w.take();
}

// The stored macro records are read only from values: the text is parsed whole first, so their
// messages carry no position.
template <class Fn>
std::optional<std::expected<std::string, j::JsonError>> with_value_kind(std::string_view kind,
                                                                        Fn&& fn) {
  if (kind == "Macro") return fn.template operator()<model::Macro>();
  if (kind == "NamedInput") return fn.template operator()<model::NamedInput>();
  if (kind == "OutputRule") return fn.template operator()<model::OutputRule>();
  if (kind == "Step") return fn.template operator()<model::Step>();
  return std::nullopt;
}

template <class T>
std::expected<T, j::JsonError> read_from_value(std::string_view text) {
  auto v = j::parse_value(text);
  if (!v) return std::unexpected(std::move(v.error()));
  return j::from_json_value<T>(*v);
}

// Dispatches `kind` to fn<T>() for its record type.
template <class Fn>
std::expected<std::string, j::JsonError> with_kind(std::string_view kind, Fn&& fn) {
  if (kind == "StyleTable") return fn.template operator()<detail::StyleTableRecord>();
  if (kind == "Theme") return fn.template operator()<model::Theme>();
  if (kind == "Style") return fn.template operator()<model::Style>();
  if (kind == "Font") return fn.template operator()<model::Font>();
  if (kind == "Cell") return fn.template operator()<model::Cell>();
  if (kind == "Value") return fn.template operator()<core::Value>();
  if (kind == "Color") return fn.template operator()<model::Color>();
  if (kind == "FilterCriterion") return fn.template operator()<model::FilterCriterion>();
  if (kind == "CellPicture") return fn.template operator()<model::CellPicture>();
  if (kind == "PrintSettings") return fn.template operator()<model::PrintSettings>();
  if (kind == "SheetProtection") return fn.template operator()<model::SheetProtection>();
  if (kind == "PasswordHash") return fn.template operator()<model::PasswordHash>();
  if (kind == "EditRange") return fn.template operator()<model::EditRange>();
  if (kind == "LineInfo") return fn.template operator()<model::LineInfo>();
  if (kind == "Anchor") return fn.template operator()<model::Anchor>();
  if (kind == "Image") return fn.template operator()<model::Image>();
  if (kind == "Shape") return fn.template operator()<model::Shape>();
  if (kind == "ShapeFormat") return fn.template operator()<model::ShapeFormat>();
  if (kind == "FormControl") return fn.template operator()<model::FormControl>();
  if (kind == "ControlAction") return fn.template operator()<model::ControlAction>();
  if (kind == "Chart") return fn.template operator()<model::Chart>();
  if (kind == "Series") return fn.template operator()<model::Series>();
  if (kind == "Trendline") return fn.template operator()<model::Trendline>();
  if (kind == "ChartDataTable") return fn.template operator()<model::ChartDataTable>();
  if (kind == "PivotTable") return fn.template operator()<model::PivotTable>();
  if (kind == "PivotField") return fn.template operator()<model::PivotField>();
  if (kind == "PivotDataCell") return fn.template operator()<model::PivotDataCell>();
  if (kind == "PivotItemRef") return fn.template operator()<model::PivotItemRef>();
  if (kind == "Comment") return fn.template operator()<model::Comment>();
  if (kind == "NoteBox") return fn.template operator()<model::NoteBox>();
  if (kind == "NoteCorner") return fn.template operator()<model::NoteCorner>();
  if (kind == "Hyperlink") return fn.template operator()<model::Hyperlink>();
  if (kind == "CondFormat") return fn.template operator()<model::CondFormat>();
  if (kind == "CfRule") return fn.template operator()<model::CfRule>();
  if (kind == "CfValueKind") return fn.template operator()<model::CfValueKind>();
  if (kind == "Validation") return fn.template operator()<model::Validation>();
  if (kind == "Table") return fn.template operator()<model::Table>();
  if (kind == "TableColumn") return fn.template operator()<model::TableColumn>();
  if (kind == "XmlColumnPr") return fn.template operator()<model::XmlColumnPr>();
  if (kind == "AutoFilter") return fn.template operator()<model::AutoFilter>();
  if (kind == "Slicer") return fn.template operator()<model::Slicer>();
  if (kind == "Sparkline") return fn.template operator()<model::Sparkline>();
  if (kind == "Sheet") return fn.template operator()<model::Sheet>();
  return std::unexpected(j::JsonError{fmt::format("unknown record kind `{}`", kind), {}});
}

}  // namespace

std::expected<std::string, j::JsonError> read_record_json(std::string_view kind,
                                                          std::string_view text) {
  if (kind == "CellStore") {
    j::Reader r(text);
    auto store = json_read_cell_store(r);
    if (!store) return std::unexpected(std::move(store.error()));
    if (auto s = r.finish(); !s) return std::unexpected(std::move(s.error()));
    return cell_store_summary(*store);
  }
  if (kind == "CommentMap") {
    auto text_out = rewrite_cell_map(text, json_read_sheet_comments);
    if (!text_out) return std::unexpected(std::move(text_out.error()));
    return std::string("1 record");
  }
  if (kind == "HyperlinkMap") {
    auto text_out = rewrite_cell_map(text, json_read_sheet_hyperlinks);
    if (!text_out) return std::unexpected(std::move(text_out.error()));
    return std::string("1 record");
  }
  if (kind == "StyleTable") {
    auto t = read_whole<detail::StyleTableRecord>(text);
    if (!t) return std::unexpected(std::move(t.error()));
    return fmt::format("{} styles", t->styles.size());
  }
  auto from_value =
      with_value_kind(kind, [&]<class T>() -> std::expected<std::string, j::JsonError> {
        auto v = read_from_value<T>(text);
        if (!v) return std::unexpected(std::move(v.error()));
        return std::string("1 record");
      });
  if (from_value) return std::move(*from_value);
  return with_kind(kind, [&]<class T>() -> std::expected<std::string, j::JsonError> {
    auto v = read_whole<T>(text);
    if (!v) return std::unexpected(std::move(v.error()));
    return std::string("1 record");
  });
}

std::expected<std::string, j::JsonError> rewrite_record_json(std::string_view kind,
                                                             std::string_view text) {
  if (kind == "CellStore") {
    j::Reader r(text);
    auto store = json_read_cell_store(r);
    if (!store) return std::unexpected(std::move(store.error()));
    if (auto s = r.finish(); !s) return std::unexpected(std::move(s.error()));
    j::Writer w;
    if (auto s = json_write_cell_store(w, *store); !s) return std::unexpected(std::move(s.error()));
    return w.take();
  }
  if (kind == "CommentMap") return rewrite_cell_map(text, json_read_sheet_comments);
  if (kind == "HyperlinkMap") return rewrite_cell_map(text, json_read_sheet_hyperlinks);
  auto from_value =
      with_value_kind(kind, [&]<class T>() -> std::expected<std::string, j::JsonError> {
        auto v = read_from_value<T>(text);
        if (!v) return std::unexpected(std::move(v.error()));
        return j::write_json(*v);
      });
  if (from_value) return std::move(*from_value);
  return with_kind(kind, [&]<class T>() { return rewrite<T>(text); });
}

std::string_view record_kind_of_file_name(std::string_view name) {
  static constexpr std::pair<std::string_view, std::string_view> kPrefixes[] = {
      {"cells_", "CellStore"},
      {"styles_", "StyleTable"},
      {"theme_", "Theme"},
      {"style_", "Style"},
      {"font_", "Font"},
      {"cell_", "Cell"},
      {"cellvalue_", "Value"},
      {"color_", "Color"},
      {"filter_", "FilterCriterion"},
      {"picture_", "CellPicture"},
      {"print_", "PrintSettings"},
      {"protection_", "SheetProtection"},
      {"password_", "PasswordHash"},
      {"editrange_", "EditRange"},
      {"lineinfo_", "LineInfo"},
      {"anchor_", "Anchor"},
      {"image_", "Image"},
      {"shape_", "Shape"},
      {"shapeformat_", "ShapeFormat"},
      {"control_", "FormControl"},
      {"action_", "ControlAction"},
      {"chart_", "Chart"},
      {"series_", "Series"},
      {"trendline_", "Trendline"},
      {"datatable_", "ChartDataTable"},
      {"pivot_", "PivotTable"},
      {"pivotfield_", "PivotField"},
      {"pivotcell_", "PivotDataCell"},
      {"pivotitem_", "PivotItemRef"},
      {"comments_", "CommentMap"},
      {"comment_", "Comment"},
      {"notebox_", "NoteBox"},
      {"notecorner_", "NoteCorner"},
      {"hyperlinks_", "HyperlinkMap"},
      {"hyperlink_", "Hyperlink"},
      {"condformat_", "CondFormat"},
      {"cfrule_", "CfRule"},
      {"cfvalue_", "CfValueKind"},
      {"validation_", "Validation"},
      {"table_", "Table"},
      {"tablecolumn_", "TableColumn"},
      {"xmlcolumn_", "XmlColumnPr"},
      {"autofilter_", "AutoFilter"},
      {"slicer_", "Slicer"},
      {"sparkline_", "Sparkline"},
      {"macro_", "Macro"},
      {"namedinput_", "NamedInput"},
      {"outputrule_", "OutputRule"},
      {"step_", "Step"},
      {"sheet_", "Sheet"},
  };
  for (const auto& [prefix, kind] : kPrefixes)
    if (name.starts_with(prefix)) return kind;
  return {};
}

}  // namespace tabulorix::json

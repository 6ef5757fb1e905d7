#include "tabulorix/xlsx/write/worksheet_writer.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "base/a1.h"
#include "tabulorix/core/references.h"
#include "tabulorix/xlsx/formula/package_formula.h"
#include "tabulorix/xlsx/read/part_xml.h"
#include "tabulorix/xlsx/write/sheet_elements.h"
#include "tabulorix/xlsx/write/styles_writer.h"
#include "vexil/xlsx/escapes.h"
#include "vexil/xml/write.h"

namespace tabulorix::xlsx {
namespace {

using vexil::xml::xml_escape_attr_into;
using vexil::xml::xml_escape_text_into;

constexpr std::string_view kDeclaration =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
constexpr std::uint32_t kLastRow = 1'048'575;
constexpr std::uint32_t kColumns = 16'384;

void write_cell_ref(std::string& out, std::uint32_t row, std::uint32_t col) {
  base::a1_write_column_letters(col, out);
  out += base::format_unsigned(std::uint64_t{row} + 1);
}

std::string cell_ref(std::uint32_t row, std::uint32_t col) {
  std::string out;
  write_cell_ref(out, row, col);
  return out;
}

std::string range_text(const core::RangeRef& r) {
  std::string out = cell_ref(r.start.row, r.start.col);
  if (r.start != r.end) out += ":" + cell_ref(r.end.row, r.end.col);
  return out;
}

// Errors the file format cannot name are written as #VALUE!; a circular reference holds 0.
std::string_view file_error_literal(core::ErrorKind kind) {
  switch (kind) {
    case core::ErrorKind::Null:
    case core::ErrorKind::Div0:
    case core::ErrorKind::Value:
    case core::ErrorKind::Ref:
    case core::ErrorKind::Name:
    case core::ErrorKind::Num:
    case core::ErrorKind::NA:
    case core::ErrorKind::GettingData:
      return core::error_literal(kind);
    default:
      return "#VALUE!";
  }
}

// Appends ` t="…"` and the value element for a cell's value; `formula` selects "str" for texts.
void write_value(std::string& out, const core::Value& value, bool formula,
                 SharedStringTable& strings, std::string& value_xml) {
  switch (value.kind()) {
    case core::ValueKind::Number:
      value_xml = "<v>" + xlsx_format_number(value.as_number()) + "</v>";
      return;
    case core::ValueKind::Bool:
      out += " t=\"b\"";
      value_xml = value.as_bool() ? "<v>1</v>" : "<v>0</v>";
      return;
    case core::ValueKind::Error:
      if (value.as_error() == core::ErrorKind::Circ) {
        value_xml = "<v>0</v>";
        return;
      }
      out += " t=\"e\"";
      value_xml = "<v>" + std::string(file_error_literal(value.as_error())) + "</v>";
      return;
    case core::ValueKind::Text:
      if (formula) {
        out += " t=\"str\"";
        value_xml = "<v>";
        xml_escape_text_into(value_xml, vexil::xlsx::ooxml_encode_escapes(value.as_text()));
        value_xml += "</v>";
      } else {
        out += " t=\"s\"";
        value_xml =
            "<v>" + base::format_unsigned(intern_shared_string(strings, value.as_text())) + "</v>";
      }
      return;
    case core::ValueKind::Array: {
      const core::Array& a = value.as_array();
      // An array stored in one cell shows its first element.
      if (const core::Value* first = a.at(0, 0))
        write_value(out, *first, formula, strings, value_xml);
      return;
    }
    case core::ValueKind::Empty:
      return;
  }
}

// A cell the file would hold as an empty record is left out: readers drop it anyway.
std::uint32_t xf_index(const WorksheetWriteState& state, std::uint32_t style) {
  return style < state.xf_of_style.size() ? state.xf_of_style[style] : 0;
}

bool cell_is_written(const model::Cell& cell, const WorksheetWriteState& state) {
  if (cell.formula || xf_index(state, cell.style) != 0) return true;
  const core::Value* v = &cell.value;
  while (v && v->is_array()) v = v->as_array().at(0, 0);
  return v && !v->is_empty();
}

void write_cell(std::string& out, const model::Sheet& sheet, std::uint32_t row, std::uint32_t col,
                const model::Cell& cell, WorksheetWriteState& state) {
  out += "<c r=\"";
  write_cell_ref(out, row, col);
  out += '"';
  const std::uint32_t style = xf_index(state, cell.style);
  if (style != 0) out += " s=\"" + base::format_unsigned(style) + "\"";
  std::string value_xml;
  std::string formula_xml;
  const model::CellFormula* f = cell.formula.get();
  if (f) {
    std::string text = cell_formula_to_ooxml(*f);
    if (!text.empty() && text.front() == '=') text.erase(0, 1);
    if (f->array) {
      formula_xml = "<f t=\"array\" ref=\"" + range_text(*f->array) + "\">";
    } else if (f->dynamic) {
      core::RangeRef area{{row, col}, {row, col}};
      if (const auto it = sheet.spill_areas.find({row, col}); it != sheet.spill_areas.end())
        area = it->second;
      formula_xml = "<f t=\"array\" ref=\"" + range_text(area) + "\">";
      out += " cm=\"1\"";
      state.uses_dynamic_arrays = true;
    } else {
      formula_xml = "<f>";
    }
    xml_escape_text_into(formula_xml, text);
    formula_xml += "</f>";
    // The model keeps no cached values for the other cells of an array formula's range, so a
    // reader must calculate them on load.
    const std::optional<core::RangeRef> range =
        f->array ? f->array
                 : (f->dynamic && sheet.spill_areas.contains({row, col})
                        ? std::optional(sheet.spill_areas.find({row, col})->second)
                        : std::nullopt);
    if (cell.value.is_empty() || (range && range->start != range->end))
      state.full_calc_on_load = true;
  }
  write_value(out, cell.value, f != nullptr, state.shared_strings, value_xml);
  if (formula_xml.empty() && value_xml.empty()) {
    out += "/>";
    return;
  }
  out += '>';
  out += formula_xml;
  out += value_xml;
  out += "</c>";
}

std::string number_text(double x) { return xlsx_format_number(x); }

void write_row_start(std::string& out, std::uint32_t row, const model::LineInfo* info,
                     const WorksheetWriteState& state, bool empty) {
  out += "<row r=\"" + base::format_unsigned(std::uint64_t{row} + 1) + "\"";
  if (info) {
    if (info->style && xf_index(state, *info->style) != 0)
      out += fmt::format(" s=\"{}\" customFormat=\"1\"", xf_index(state, *info->style));
    if (info->size) {
      const double points = std::round(std::max(0.0, double{*info->size}) * 0.75 * 100) / 100;
      out += " ht=\"" + number_text(points) + "\" customHeight=\"1\"";
    }
    if (info->hidden) out += " hidden=\"1\"";
    if (info->outline) out += fmt::format(" outlineLevel=\"{}\"", std::min<int>(info->outline, 7));
    if (info->collapsed) out += " collapsed=\"1\"";
  }
  out += empty ? "/>" : ">";
}

bool col_info_equal(const model::LineInfo& a, const model::LineInfo& b) {
  return a.hidden == b.hidden && a.outline == b.outline && a.collapsed == b.collapsed &&
         a.custom == b.custom && a.size == b.size && a.style == b.style;
}

std::string sheet_views(const model::Sheet& s, bool active_tab) {
  std::string out = "<sheetViews><sheetView";
  if (s.show_formulas) out += " showFormulas=\"1\"";
  if (!s.show_gridlines) out += " showGridLines=\"0\"";
  if (!s.show_headings) out += " showRowColHeaders=\"0\"";
  if (!s.show_zeros) out += " showZeros=\"0\"";
  if (s.right_to_left) out += " rightToLeft=\"1\"";
  if (active_tab) out += " tabSelected=\"1\"";
  if (!s.show_outline_symbols) out += " showOutlineSymbols=\"0\"";
  if (s.view == model::SheetViewMode::pageLayout) out += " view=\"pageLayout\"";
  if (s.view == model::SheetViewMode::pageBreakPreview) out += " view=\"pageBreakPreview\"";
  const bool frozen = s.freeze && (s.freeze->first != 0 || s.freeze->second != 0);
  if (!s.freeze && s.view_top_left != core::CellRef{})
    out += " topLeftCell=\"" + cell_ref(s.view_top_left.row, s.view_top_left.col) + "\"";
  if (s.zoom != 100 && s.zoom >= 10 && s.zoom <= 400)
    out += fmt::format(" zoomScale=\"{0}\" zoomScaleNormal=\"{0}\"", s.zoom);
  out += " workbookViewId=\"0\">";
  std::string_view pane;
  if (frozen) {
    const auto [r, c] = *s.freeze;
    out += "<pane";
    if (c > 0) out += fmt::format(" xSplit=\"{}\"", c);
    if (r > 0) out += fmt::format(" ySplit=\"{}\"", r);
    out += " topLeftCell=\"" +
           cell_ref(std::min(std::max(s.view_top_left.row, r), kLastRow),
                    std::min(std::max(s.view_top_left.col, c), kColumns - 1)) +
           "\"";
    pane = r == 0 ? "topRight" : c == 0 ? "bottomLeft" : "bottomRight";
    out += fmt::format(" activePane=\"{}\" state=\"frozen\"/>", pane);
  }
  out += "<selection";
  if (!pane.empty()) out += fmt::format(" pane=\"{}\"", pane);
  const std::string active = cell_ref(s.view_active.row, s.view_active.col);
  out += " activeCell=\"" + active + "\" sqref=\"" + active + "\"/></sheetView></sheetViews>";
  return out;
}

}  // namespace

std::uint32_t intern_shared_string(SharedStringTable& table, std::string_view text) {
  ++table.count;
  const auto [it, inserted] =
      table.index.try_emplace(std::string(text), static_cast<std::uint32_t>(table.texts.size()));
  if (inserted) table.texts.emplace_back(text);
  return it->second;
}

std::string write_shared_strings_part(const SharedStringTable& table) {
  std::string out(kDeclaration);
  out += fmt::format(
      "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" count=\"{}\" "
      "uniqueCount=\"{}\">",
      table.count, table.texts.size());
  for (const std::string& text : table.texts) {
    const std::string t = vexil::xlsx::ooxml_encode_escapes(text);
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n'; };
    const bool keep_space =
        !t.empty() && (space(t.front()) || space(t.back()) || t.find('\n') != std::string::npos);
    out += keep_space ? "<si><t xml:space=\"preserve\">" : "<si><t>";
    xml_escape_text_into(out, t);
    out += "</t></si>";
  }
  out += "</sst>";
  return out;
}

double column_width_chars(double pixels_in) {
  float pf = std::round(static_cast<float>(std::max(pixels_in, 0.0)));
  pf = std::min(pf, 1790.0f);
  const double p = pf;
  const double n = p > 12 ? std::trunc((p - 5) / 7 * 100 + 0.5) / 100 : p / 12;
  double w = std::trunc((n * 7 + 5) / 7 * 256) / 256;
  bool stands;
  if (w > 0 && std::isfinite(w)) {
    const float q = static_cast<float>(std::trunc((std::min(w, 255.0) * 256 + 18) / 256 * 7));
    stands = q == pf;
  } else {
    stands = p == 0;
  }
  if (!stands) w = std::max(0.0, std::ceil(p * 256 / 7 - 18)) / 256;
  return w;
}

std::string write_worksheet(const model::Workbook& workbook, std::size_t index, bool active_tab,
                            WorksheetWriteState& state, RelationshipList& relationships) {
  if (index >= workbook.sheets.size()) return {};
  const model::Sheet& s = *workbook.sheets[index];
  if (state.xf_of_style.empty()) state.xf_of_style = style_xf_map(workbook.styles);

  // sheetData first: the dimension is known only once it is printed.
  std::string data;
  std::uint32_t min_row = UINT32_MAX, max_row = 0, min_col = UINT32_MAX, max_col = 0;
  auto row_record = s.rows.begin();
  auto flush_records_before = [&](std::uint64_t row) {
    for (; row_record != s.rows.end() && row_record->first < row; ++row_record)
      if (row_record->first <= kLastRow)
        write_row_start(data, row_record->first, &row_record->second, state, true);
  };
  std::optional<std::uint32_t> open_row;
  const auto emit = [&](std::uint32_t r, std::uint32_t c, const model::Cell& cell) {
    if (r > kLastRow || c >= kColumns || !cell_is_written(cell, state)) return;
    if (open_row != r) {
      if (open_row) data += "</row>";
      flush_records_before(r);
      const model::LineInfo* info = nullptr;
      if (row_record != s.rows.end() && row_record->first == r) {
        info = &row_record->second;
        ++row_record;
      }
      write_row_start(data, r, info, state, false);
      open_row = r;
    }
    min_row = std::min(min_row, r);
    max_row = std::max(max_row, r);
    min_col = std::min(min_col, c);
    max_col = std::max(max_col, c);
    write_cell(data, s, r, c, cell, state);
  };
  // Values spilled by array formulas are cached in the cells they cover, merged in cell order.
  auto spill = s.spill_values.begin();
  const auto emit_spilled = [&](const core::CellRef& at, const model::Cell* stored) {
    model::Cell cell;
    if (stored) cell.style = stored->style;
    cell.value = spill->second;
    emit(at.row, at.col, cell);
  };
  model::cell_store_for_each(s.cells,
                             [&](std::uint32_t r, std::uint32_t c, const model::Cell& cell) {
                               const core::CellRef at{r, c};
                               for (; spill != s.spill_values.end() && spill->first < at; ++spill)
                                 emit_spilled(spill->first, nullptr);
                               if (spill != s.spill_values.end() && spill->first == at) {
                                 if (model::cell_has_content(cell))
                                   emit(r, c, cell);
                                 else
                                   emit_spilled(at, &cell);
                                 ++spill;
                                 return;
                               }
                               emit(r, c, cell);
                             });
  for (; spill != s.spill_values.end(); ++spill) emit_spilled(spill->first, nullptr);
  if (open_row) data += "</row>";
  flush_records_before(std::uint64_t{kLastRow} + 1);

  std::string out(kDeclaration);
  out +=
      "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">";
  const bool fit = s.print.fit_to.has_value();
  if (!s.summary_below || !s.summary_right || s.tab_color || fit) {
    out += "<sheetPr>";
    if (s.tab_color) out += "<tabColor" + color_attrs(*s.tab_color) + "/>";
    if (!s.summary_below || !s.summary_right) {
      out += "<outlinePr";
      if (!s.summary_below) out += " summaryBelow=\"0\"";
      if (!s.summary_right) out += " summaryRight=\"0\"";
      out += "/>";
    }
    if (fit) out += "<pageSetUpPr fitToPage=\"1\"/>";
    out += "</sheetPr>";
  }
  out += "<dimension ref=\"";
  out += min_row == UINT32_MAX ? std::string("A1")
                               : range_text({{min_row, min_col}, {max_row, max_col}});
  out += "\"/>";
  out += sheet_views(s, active_tab);

  std::uint8_t outline_rows = 0, outline_cols = 0;
  for (const auto& [r, info] : s.rows) outline_rows = std::max(outline_rows, info.outline);
  for (const auto& [c, info] : s.cols) outline_cols = std::max(outline_cols, info.outline);
  out += "<sheetFormatPr";
  if (std::fabs(s.default_col_width - 64.0f) > 0.01f)
    out += " defaultColWidth=\"" + number_text(column_width_chars(s.default_col_width)) + "\"";
  out += " defaultRowHeight=\"" +
         number_text(std::round(std::max(0.0, double{s.default_row_height}) * 0.75 * 100) / 100) +
         "\"";
  if (std::fabs(s.default_row_height - 20.0f) > 0.01f) out += " customHeight=\"1\"";
  if (outline_rows) out += fmt::format(" outlineLevelRow=\"{}\"", std::min<int>(outline_rows, 7));
  if (outline_cols) out += fmt::format(" outlineLevelCol=\"{}\"", std::min<int>(outline_cols, 7));
  out += "/>";

  std::string cols;
  for (auto it = s.cols.begin(); it != s.cols.end();) {
    if (it->first >= kColumns) break;
    const std::uint32_t first = it->first;
    const model::LineInfo& info = it->second;
    std::uint32_t last = first;
    auto next = std::next(it);
    while (next != s.cols.end() && next->first == last + 1 && next->first < kColumns &&
           col_info_equal(next->second, info)) {
      last = next->first;
      ++next;
    }
    cols += fmt::format("<col min=\"{}\" max=\"{}\" width=\"{}\"", first + 1, last + 1,
                        number_text(column_width_chars(info.size.value_or(s.default_col_width))));
    if (info.style) cols += fmt::format(" style=\"{}\"", xf_index(state, *info.style));
    if (info.hidden) cols += " hidden=\"1\"";
    if (info.size) cols += " customWidth=\"1\"";
    if (info.outline) cols += fmt::format(" outlineLevel=\"{}\"", std::min<int>(info.outline, 7));
    if (info.collapsed) cols += " collapsed=\"1\"";
    cols += "/>";
    it = next;
  }
  if (!cols.empty()) out += "<cols>" + cols + "</cols>";
  if (data.empty())
    out += "<sheetData/>";
  else
    out += "<sheetData>" + data + "</sheetData>";

  out += write_protection_elements(s, state.notices);
  out += write_merge_cells(s);
  out += write_hyperlinks(s, relationships);
  out += write_page_setup_elements(s);
  out += state.drawing_element;
  out += "</worksheet>";
  return out;
}

}  // namespace tabulorix::xlsx

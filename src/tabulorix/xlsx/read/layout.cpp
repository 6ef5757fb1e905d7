#include "tabulorix/xlsx/read/layout.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "base/saturating.h"
#include "tabulorix/core/references.h"
#include "tabulorix/xlsx/read/style_elements.h"
#include "vexil/xlsx/sheet_reading.h"
#include "vexil/xml/access.h"

namespace tabulorix::xlsx {
namespace {

using vexil::xlsx::xlsx_attr_bool;
using vexil::xlsx::xlsx_attr_f64;
using vexil::xlsx::xlsx_attr_flag;
using vexil::xlsx::xlsx_attr_text;
using vexil::xlsx::xlsx_attr_u32;
using vexil::xml::XmlElement;

constexpr std::uint32_t kColumns = 16'384;
constexpr std::uint32_t kRows = 1'048'576;
constexpr double kMaxWidthChars = 255;
constexpr double kMaxRowHeightPoints = 409.5;
constexpr std::uint8_t kMaxOutlineLevel = 7;
constexpr std::uint16_t kMinZoom = 10;
constexpr std::uint16_t kMaxZoom = 400;
constexpr double kMaxMarginInches = 50;
constexpr std::uint32_t kMaxFitPages = 32'767;
constexpr std::size_t kMaxHeaderFooterChars = 255;

std::optional<core::CellRef> one_cell(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return core::parse_cell_a1(*text);
}

std::string first_chars(std::string_view text, std::size_t max_chars) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (chars++ == max_chars) return std::string(text.substr(0, i));
  }
  return std::string(text);
}

void read_sheet_format(const vexil::xlsx::XlsxSheetFormat& format, model::Sheet& sheet) {
  if (const auto h = format.default_row_height; h && std::isfinite(*h) && *h > 0) {
    const double px = 4 * std::min(*h, kMaxRowHeightPoints) / 3;
    if (px > 0) sheet.default_row_height = static_cast<float>(px);
  }
  if (const auto w = format.default_col_width) {
    if (std::isfinite(*w) && *w > 0) {
      const float px = column_width_pixels(*w);
      if (px > 0) sheet.default_col_width = px;
    }
  } else if (const auto b = format.base_col_width) {
    const double chars = std::min(static_cast<double>(*b), kMaxWidthChars);
    sheet.default_col_width = static_cast<float>(std::ceil((chars * 7 + 5) / 8) * 8);
  }
}

ColRecord col_record_from_element(const XmlElement& col) {
  ColRecord r;
  r.min = xlsx_attr_u32(col, "min").value_or(0);
  r.max = xlsx_attr_u32(col, "max").value_or(0);
  r.width = xlsx_attr_f64(col, "width");
  r.custom_width = xlsx_attr_flag(col, "customWidth");
  r.hidden = xlsx_attr_flag(col, "hidden");
  r.collapsed = xlsx_attr_flag(col, "collapsed");
  r.outline_level = static_cast<std::uint8_t>(
      std::min<std::uint32_t>(xlsx_attr_u32(col, "outlineLevel").value_or(0), kMaxOutlineLevel));
  r.style = xlsx_attr_u32(col, "style");
  return r;
}

ColRecord col_record_from_column(const vexil::xlsx::XlsxColumn& c) {
  ColRecord r;
  r.min = c.first_col + 1;
  r.max = c.last_col + 1;
  r.width = c.width;
  r.custom_width = c.custom_width;
  r.hidden = c.hidden;
  r.collapsed = c.collapsed;
  r.outline_level = std::min(c.outline_level, kMaxOutlineLevel);
  r.style = c.style;
  return r;
}

std::expected<void, XlsxReadError> read_columns(XlsxReadContext& context,
                                                const vexil::xlsx::XlsxWorksheet& worksheet,
                                                std::string_view sheet_name, model::Sheet& sheet) {
  std::vector<ColRecord> records;
  std::size_t cols_elements = 0;
  vexil::xlsx::xlsx_for_each_child(worksheet.root, "cols",
                                   [&](const XmlElement&) { ++cols_elements; });
  if (cols_elements > 1) {
    vexil::xlsx::xlsx_for_each_child(worksheet.root, "cols", [&](const XmlElement& cols) {
      vexil::xlsx::xlsx_for_each_child(cols, "col", [&](const XmlElement& col) {
        records.push_back(col_record_from_element(col));
      });
    });
  } else {
    for (const auto& c : worksheet.cols) records.push_back(col_record_from_column(c));
  }
  const std::uint64_t limit = context.limits.column_assignments;
  std::uint64_t budget = limit;
  for (const ColRecord& r : records) {
    if (auto applied =
            apply_col_record(context.style_index_map, r, budget, limit, sheet_name, sheet);
        !applied)
      return applied;
  }
  return {};
}

const vexil::xlsx::XlsxSelection* pick_selection(const vexil::xlsx::XlsxSheetView& view,
                                                 const std::optional<std::string>& active_pane) {
  if (view.selections.empty()) return nullptr;
  if (active_pane) {
    for (const auto& s : view.selections)
      if (s.pane == active_pane) return &s;
    return &view.selections.back();
  }
  for (const auto& s : view.selections)
    if (!s.pane) return &s;
  return &view.selections.back();
}

void read_sheet_view(const vexil::xlsx::XlsxSheetView& view, model::Sheet& sheet) {
  sheet.show_gridlines = view.show_grid_lines.value_or(true);
  sheet.show_headings = view.show_row_col_headers.value_or(true);
  sheet.show_formulas = view.show_formulas.value_or(false);
  sheet.show_zeros = view.show_zeros.value_or(true);
  sheet.show_outline_symbols = view.show_outline_symbols.value_or(true);
  sheet.right_to_left = view.right_to_left.value_or(false);
  if (view.view == "pageBreakPreview") {
    sheet.view = model::SheetViewMode::pageBreakPreview;
  } else if (view.view == "pageLayout") {
    sheet.view = model::SheetViewMode::pageLayout;
  } else {
    sheet.view = model::SheetViewMode::normal;
  }
  if (view.zoom_scale)
    sheet.zoom =
        static_cast<std::uint16_t>(std::clamp<std::uint32_t>(*view.zoom_scale, kMinZoom, kMaxZoom));
  if (const auto cell = one_cell(view.top_left_cell)) sheet.view_top_left = *cell;

  std::optional<std::string> active_pane;
  if (const auto& pane = view.pane) {
    if (pane->state == "frozen" || pane->state == "frozenSplit") {
      const auto cols = std::clamp<std::uint32_t>(
          base::saturating_cast<std::uint32_t>(pane->x_split.value_or(0)), 0, kColumns - 1);
      const auto rows = std::clamp<std::uint32_t>(
          base::saturating_cast<std::uint32_t>(pane->y_split.value_or(0)), 0, kRows - 1);
      if (cols != 0 || rows != 0) {
        sheet.freeze = std::pair{rows, cols};
        if (const auto cell = one_cell(pane->top_left_cell)) sheet.view_top_left = *cell;
      }
    }
    active_pane = pane->active_pane;
  }
  if (const auto* selection = pick_selection(view, active_pane))
    if (const auto cell = one_cell(selection->active_cell)) sheet.view_active = *cell;
}

void read_sheet_properties(const XlsxReadContext& context, const XmlElement& root,
                           model::Sheet& sheet, bool& fit_to_page) {
  const XmlElement* pr = vexil::xml::xml_child(root, "sheetPr");
  if (!pr) return;
  if (const XmlElement* tab = vexil::xml::xml_child(*pr, "tabColor"))
    sheet.tab_color = read_color_element(reader_element_from_xml(*tab), context.palette);
  if (const XmlElement* outline = vexil::xml::xml_child(*pr, "outlinePr")) {
    sheet.summary_below = xlsx_attr_bool(*outline, "summaryBelow").value_or(true);
    sheet.summary_right = xlsx_attr_bool(*outline, "summaryRight").value_or(true);
  }
  if (const XmlElement* setup = vexil::xml::xml_child(*pr, "pageSetUpPr"))
    fit_to_page = xlsx_attr_flag(*setup, "fitToPage");
}

float clamp_margin(double inches) {
  return static_cast<float>(std::clamp(inches, 0.0, kMaxMarginInches));
}

void read_print_settings(const vexil::xlsx::XlsxSheetElements& e, bool fit_to_page,
                         model::PrintSettings& print) {
  if (const auto& o = e.print_options) {
    print.gridlines = o->grid_lines.value_or(false);
    print.headings = o->headings.value_or(false);
    print.center_h = o->horizontal_centered.value_or(false);
    print.center_v = o->vertical_centered.value_or(false);
  }
  if (const auto& m = e.page_margins) {
    const std::pair<const std::optional<double>*, float*> margins[] = {
        {&m->left, &print.margins.left},     {&m->right, &print.margins.right},
        {&m->top, &print.margins.top},       {&m->bottom, &print.margins.bottom},
        {&m->header, &print.margins.header}, {&m->footer, &print.margins.footer}};
    for (const auto& [from, to] : margins)
      if (*from) *to = clamp_margin(**from);
  }
  if (const auto& p = e.page_setup) {
    if (p->orientation == "landscape") print.orientation = model::Orientation::Landscape;
    if (p->page_order == "overThenDown") print.page_order = model::PageOrder::overThenDown;
    if (p->use_first_page_number.value_or(false) && p->first_page_number)
      print.first_page_number = *p->first_page_number;
    if (p->paper_size)
      if (const auto name = paper_size_name(*p->paper_size)) print.paper = std::string(*name);
    if (p->scale)
      print.scale = static_cast<std::uint16_t>(std::clamp<std::uint32_t>(*p->scale, 10, 400));
    if (fit_to_page) {
      const auto pages = [](std::optional<std::uint32_t> v) {
        return static_cast<std::uint16_t>(std::min(v.value_or(1), kMaxFitPages));
      };
      print.fit_to = std::pair{pages(p->fit_to_width), pages(p->fit_to_height)};
    }
  }
  if (const auto& hf = e.header_footer) {
    const auto cut = [](const std::optional<std::string>& t) {
      return first_chars(t.value_or(""), kMaxHeaderFooterChars);
    };
    print.header = cut(hf->odd_header);
    print.footer = cut(hf->odd_footer);
    print.even_header = cut(hf->even_header);
    print.even_footer = cut(hf->even_footer);
    print.first_header = cut(hf->first_header);
    print.first_footer = cut(hf->first_footer);
    print.different_odd_even = hf->different_odd_even.value_or(false);
    print.different_first = hf->different_first.value_or(false);
    print.hf_scale_with_doc = hf->scale_with_doc.value_or(true);
    print.hf_align_with_margins = hf->align_with_margins.value_or(true);
  }
  for (const auto& b : e.row_breaks)
    if (b.id && *b.id >= 1 && *b.id <= kRows - 1) print.row_breaks.push_back(*b.id);
  for (const auto& b : e.col_breaks)
    if (b.id && *b.id >= 1 && *b.id <= kColumns - 1) print.col_breaks.push_back(*b.id);
}

}  // namespace

XlsxElement reader_element_from_xml(const vexil::xml::XmlElement& element) {
  const auto local = [](std::string_view name) {
    const std::size_t colon = name.find(':');
    return std::string(colon == std::string_view::npos ? name : name.substr(colon + 1));
  };
  XlsxElement root;
  std::vector<std::pair<const vexil::xml::XmlElement*, XlsxElement*>> stack{{&element, &root}};
  while (!stack.empty()) {
    const auto [from, to] = stack.back();
    stack.pop_back();
    to->name = local(from->name);
    for (const auto& a : from->attributes) to->attributes.push_back({local(a.name), a.value});
    std::size_t elements = 0;
    for (const auto& node : from->children) elements += node.is_element();
    to->children.reserve(elements);  // the pointers pushed below stay valid
    for (const auto& node : from->children) {
      if (const auto* child = node.element()) {
        stack.emplace_back(child, &to->children.emplace_back());
      } else if (const auto* text = node.text()) {
        to->text += text->text;
      } else if (const auto* cdata = node.cdata()) {
        to->text += cdata->text;
      }
    }
  }
  return root;
}

float column_width_pixels(double width) {
  const double chars = std::min(width, kMaxWidthChars);
  return static_cast<float>(std::trunc(((chars * 256 + 18) / 256) * 7));
}

std::optional<std::string_view> paper_size_name(std::uint32_t code) {
  static constexpr std::pair<std::uint32_t, std::string_view> kPapers[] = {
      {1, "Letter"},
      {3, "Tabloid"},
      {4, "Ledger"},
      {5, "Legal"},
      {6, "Statement"},
      {7, "Executive"},
      {8, "A3"},
      {9, "A4"},
      {11, "A5"},
      {12, "B4"},
      {13, "B5"},
      {20, "Envelope #10"},
      {27, "Envelope DL"},
      {34, "Envelope B5"},
      {42, "B4 (ISO)"},
      {43, "Japanese Postcard"},
      {69, "Japanese Double Postcard"},
      {70, "A6"},
      {71, "Japanese Envelope Kaku #2"},
      {72, "Japanese Envelope Kaku #3"},
      {73, "Japanese Envelope #3"},
      {74, "Japanese Envelope #4"},
      {88, "B6"},
  };
  for (const auto& [c, name] : kPapers)
    if (c == code) return name;
  return std::nullopt;
}

std::expected<void, XlsxReadError> apply_col_record(std::span<const std::uint32_t> style_index_map,
                                                    const ColRecord& record, std::uint64_t& budget,
                                                    std::uint64_t budget_limit,
                                                    std::string_view sheet_name,
                                                    model::Sheet& sheet) {
  const std::uint32_t max = std::min(record.max, kColumns);
  if (record.min < 1 || record.min > kColumns || max < record.min) return {};
  model::LineInfo info;
  if (record.width) {
    const double w = *record.width;
    const float px = std::isfinite(w) && w > 0 ? column_width_pixels(w) : 0;
    if (record.custom_width || px != sheet.default_col_width) {
      info.size = px;
      info.custom = true;
    }
  }
  if (record.style && *record.style != 0 && *record.style < style_index_map.size()) {
    const std::uint32_t style = style_index_map[*record.style];
    if (style != 0) info.style = style;
  }
  info.hidden = record.hidden;
  info.collapsed = record.collapsed;
  info.outline = std::min(record.outline_level, kMaxOutlineLevel);
  if (!info.hidden && !info.collapsed && info.outline == 0 && !info.custom && !info.style)
    return {};
  const std::uint64_t count = std::uint64_t{max} - record.min + 1;
  if (budget < count)
    return std::unexpected(XlsxReadError{XlsxReadError::Kind::TooLarge,
                                         "sheet \"" + std::string(sheet_name) + "\": more than " +
                                             std::to_string(budget_limit) +
                                             " expanded column assignments"});
  budget -= count;
  for (std::uint32_t c = record.min - 1; c < max; ++c) sheet.cols.set(c, info);
  return {};
}

std::expected<void, XlsxReadError> read_worksheet_layout(
    XlsxReadContext& context, const vexil::xlsx::XlsxWorksheet& worksheet,
    std::string_view sheet_name, bool merges_over_limit, model::Sheet& sheet) {
  const vexil::xlsx::XlsxSheetElements& e = worksheet.elements;
  if (e.format) read_sheet_format(*e.format, sheet);
  if (auto cols = read_columns(context, worksheet, sheet_name, sheet); !cols) return cols;
  if (!merges_over_limit) {
    for (const auto& m : worksheet.merges) {
      const core::RangeRef r{{std::min(m.start.row, m.end.row), std::min(m.start.col, m.end.col)},
                             {std::max(m.start.row, m.end.row), std::max(m.start.col, m.end.col)}};
      if (r.start != r.end) sheet.merges.push_back(r);
    }
  }
  if (!e.sheet_views.empty()) read_sheet_view(e.sheet_views.front(), sheet);
  bool fit_to_page = false;
  read_sheet_properties(context, worksheet.root, sheet, fit_to_page);
  read_print_settings(e, fit_to_page, sheet.print);
  return {};
}

}  // namespace tabulorix::xlsx

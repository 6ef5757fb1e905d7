#include "tabulorix/xlsx/drawing/chart_data_refs.h"

#include <fmt/format.h>

#include <algorithm>

#include "base/signed_decimal.h"
#include "base/unicode.h"
#include "tabulorix/core/references.h"
#include "tabulorix/formula/parser.h"
#include "tabulorix/model/sheet_access.h"
#include "tabulorix/xlsx/formula/package_formula.h"
#include "tabulorix/xlsx/read/part_xml.h"
#include "vexil/xml/write.h"

namespace tabulorix::xlsx {
namespace {

constexpr std::uint32_t kLastRow = 1048575;
constexpr std::uint32_t kLastCol = 16383;

std::string escaped(std::string_view text) { return vexil::xml::xml_escape_text(text); }

std::string cell_text(const core::Value& v) {
  if (v.is_error()) return std::string(core::error_literal(v.as_error()));
  auto t = core::value_to_text(v);
  return t ? std::move(*t) : std::string();
}

std::string_view strip_braces(std::string_view s) {
  while (!s.empty() && (s.front() == '{' || s.front() == '}')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == '{' || s.back() == '}')) s.remove_suffix(1);
  return s;
}

bool whole_columns(const SeriesRange& r) { return r.first_row == 0 && r.last_row == kLastRow; }
bool whole_rows(const SeriesRange& r) { return r.first_col == 0 && r.last_col == kLastCol; }

}  // namespace

SeriesRefClass classify_series_ref(const model::Workbook& wb, std::size_t chart_sheet,
                                   std::string_view text) {
  SeriesRefClass out;
  auto tree = formula::parse_formula(base::trim_white_space(text));
  if (!tree) return out;
  const auto* name = tree->get_if<formula::NameNode>();
  if (!name) return out;
  const auto bang = name->name.find('!');
  if (bang == std::string::npos) {
    out.kind = SeriesRefClass::Kind::Name;
    out.name = name->name;
    out.found = model::find_defined_name(wb, name->name, chart_sheet);
    return out;
  }
  const std::string_view sheet_name = std::string_view(name->name).substr(0, bang);
  for (std::size_t i = 0; i < wb.sheets.size(); ++i)
    if (base::ascii_eq_ignore_case(wb.sheets[i]->name, sheet_name)) {
      out.kind = SeriesRefClass::Kind::SheetName;
      out.sheet = i;
      out.name = name->name.substr(bang + 1);
      out.found = model::find_defined_name(wb, out.name, i);
      return out;
    }
  return out;
}

std::string series_ref_formula_text(const model::Workbook& wb, std::size_t chart_sheet,
                                    std::string_view text) {
  const SeriesRefClass c = classify_series_ref(wb, chart_sheet, text);
  switch (c.kind) {
    case SeriesRefClass::Kind::SheetName:
      if (c.sheet < wb.sheets.size())
        return core::quote_sheet_name(wb.sheets[c.sheet]->name) + "!" + c.name;
      return formula_to_ooxml(text);
    case SeriesRefClass::Kind::Name:
      if (c.found && c.found->scope && *c.found->scope < wb.sheets.size())
        return core::quote_sheet_name(wb.sheets[*c.found->scope]->name) + "!" + c.name;
      return "[0]!" + c.name;
    default:
      return formula_to_ooxml(text);
  }
}

std::optional<SeriesRange> resolve_series_range(const model::Workbook& wb, std::size_t chart_sheet,
                                                std::string_view text) {
  auto tree = formula::parse_formula(text);
  if (!tree) return std::nullopt;
  const auto* ref = tree->get_if<formula::RefNode>();
  if (!ref) return std::nullopt;
  SeriesRange r;
  switch (ref->sheet.kind()) {
    case formula::RefSheet::Kind::None:
      r.sheet = chart_sheet;
      break;
    case formula::RefSheet::Kind::One: {
      const auto index = model::sheet_index_by_name(wb.sheets, ref->sheet.first());
      if (!index) return std::nullopt;
      r.sheet = *index;
      break;
    }
    default:
      return std::nullopt;
  }
  const auto& s = ref->shape;
  using K = formula::RefShape::Kind;
  switch (s.kind) {
    case K::Cell:
      r.first_row = r.last_row = s.first.row;
      r.first_col = r.last_col = s.first.col;
      break;
    case K::Area:
      r.first_row = std::min(s.first.row, s.second.row);
      r.last_row = std::max(s.first.row, s.second.row);
      r.first_col = std::min(s.first.col, s.second.col);
      r.last_col = std::max(s.first.col, s.second.col);
      break;
    case K::Rows:
      r.first_row = std::min(s.first.row, s.second.row);
      r.last_row = std::max(s.first.row, s.second.row);
      r.first_col = 0;
      r.last_col = kLastCol;
      break;
    case K::Columns:
      r.first_row = 0;
      r.last_row = kLastRow;
      r.first_col = std::min(s.first.col, s.second.col);
      r.last_col = std::max(s.first.col, s.second.col);
      break;
  }
  return r;
}

std::optional<std::vector<core::Value>> read_series_cache_values(const model::Workbook& wb,
                                                                 std::size_t chart_sheet,
                                                                 std::string_view text) {
  auto r = resolve_series_range(wb, chart_sheet, text);
  if (!r || r->sheet >= wb.sheets.size()) return std::nullopt;
  const model::Sheet& sheet = *wb.sheets[r->sheet];
  const auto used = model::sheet_used_range(sheet);
  if (whole_columns(*r) && used) r->last_row = std::min(used->end.row, kLastRow);
  if (whole_rows(*r) && used) r->last_col = std::min(used->end.col, kLastCol);
  if (r->last_row < r->first_row || r->last_col < r->first_col) return std::vector<core::Value>{};
  const std::uint64_t cells =
      std::uint64_t{r->last_row - r->first_row + 1} * std::uint64_t{r->last_col - r->first_col + 1};
  if (cells > kMaxSeriesCacheCells) return std::nullopt;
  std::vector<core::Value> out;
  out.reserve(cells);
  for (std::uint32_t row = r->first_row; row <= r->last_row; ++row)
    for (std::uint32_t col = r->first_col; col <= r->last_col; ++col)
      out.push_back(model::cell_value(sheet, row, col));
  return out;
}

std::string write_num_data_ref(std::string_view element, std::string_view text,
                               const model::Workbook& wb, std::size_t chart_sheet) {
  const std::string_view t = base::trim_white_space(text);
  if (t.empty())
    return fmt::format("<c:{0}><c:numLit><c:ptCount val=\"0\"/></c:numLit></c:{0}>", element);
  std::string out;
  if (t.front() == '{') {
    std::vector<std::string_view> items;
    std::string_view rest = strip_braces(t);
    while (true) {
      const auto sep = rest.find_first_of(",;");
      items.push_back(rest.substr(0, sep));
      if (sep == std::string_view::npos) break;
      rest.remove_prefix(sep + 1);
    }
    out = fmt::format("<c:{}><c:numLit><c:formatCode>General</c:formatCode><c:ptCount val=\"{}\"/>",
                      element, items.size());
    for (std::size_t i = 0; i < items.size(); ++i)
      if (const auto v = base::parse_signed_decimal(base::trim_white_space(items[i])))
        out += fmt::format("<c:pt idx=\"{}\"><c:v>{}</c:v></c:pt>", i, xlsx_format_number(*v));
    return out + fmt::format("</c:numLit></c:{}>", element);
  }
  out = fmt::format("<c:{}><c:numRef><c:f>{}</c:f>", element,
                    escaped(series_ref_formula_text(wb, chart_sheet, t)));
  if (const auto values = read_series_cache_values(wb, chart_sheet, t)) {
    out += fmt::format("<c:numCache><c:formatCode>General</c:formatCode><c:ptCount val=\"{}\"/>",
                       values->size());
    for (std::size_t i = 0; i < values->size(); ++i)
      if ((*values)[i].is_number())
        out += fmt::format("<c:pt idx=\"{}\"><c:v>{}</c:v></c:pt>", i,
                           xlsx_format_number((*values)[i].as_number()));
    out += "</c:numCache>";
  }
  return out + fmt::format("</c:numRef></c:{}>", element);
}

std::string write_str_data_ref(std::string_view element, std::string_view text,
                               const model::Workbook& wb, std::size_t chart_sheet) {
  const std::string_view t = base::trim_white_space(text);
  std::string out;
  if (!t.empty() && t.front() == '{') {
    std::vector<std::string> items;
    const std::string_view body = strip_braces(t);
    std::string item;
    bool quoted = false, had_quotes = false;
    const auto finish = [&] {
      items.push_back(had_quotes ? item : std::string(base::trim_white_space(item)));
      item.clear();
      had_quotes = false;
    };
    for (std::size_t i = 0; i < body.size(); ++i) {
      const char c = body[i];
      if (quoted) {
        if (c == '"') {
          if (i + 1 < body.size() && body[i + 1] == '"') {
            item.push_back('"');
            ++i;
          } else {
            quoted = false;
          }
        } else {
          item.push_back(c);
        }
        continue;
      }
      if (c == ',' || c == ';') {
        finish();
        continue;
      }
      if (c == '"') {
        if (!had_quotes && base::trim_white_space(item).empty()) item.clear();
        quoted = true;
        had_quotes = true;
        continue;
      }
      if (had_quotes && (c == ' ' || c == '\t' || c == '\n' || c == '\r')) continue;
      item.push_back(c);
    }
    finish();
    out = fmt::format("<c:{}><c:strLit><c:ptCount val=\"{}\"/>", element, items.size());
    for (std::size_t i = 0; i < items.size(); ++i)
      out += fmt::format("<c:pt idx=\"{}\"><c:v>{}</c:v></c:pt>", i, escaped(items[i]));
    return out + fmt::format("</c:strLit></c:{}>", element);
  }
  out = fmt::format("<c:{}><c:strRef><c:f>{}</c:f>", element,
                    escaped(series_ref_formula_text(wb, chart_sheet, t)));
  if (const auto values = read_series_cache_values(wb, chart_sheet, t)) {
    out += fmt::format("<c:strCache><c:ptCount val=\"{}\"/>", values->size());
    for (std::size_t i = 0; i < values->size(); ++i)
      if (!(*values)[i].is_empty())
        out += fmt::format("<c:pt idx=\"{}\"><c:v>{}</c:v></c:pt>", i,
                           escaped(cell_text((*values)[i])));
    out += "</c:strCache>";
  }
  return out + fmt::format("</c:strRef></c:{}>", element);
}

std::optional<std::string> write_multi_level_categories(std::string_view categories,
                                                        std::string_view values,
                                                        const model::Workbook& wb,
                                                        std::size_t chart_sheet) {
  const std::string_view t = base::trim_white_space(categories);
  const auto cats = resolve_series_range(wb, chart_sheet, t);
  if (!cats) return std::nullopt;
  const auto vals = resolve_series_range(wb, chart_sheet, values);
  const SeriesRange& shape = vals ? *vals : *cats;
  const bool column_series =
      (shape.last_row - shape.first_row) >= (shape.last_col - shape.first_col);
  if (whole_rows(*cats) || whole_columns(*cats)) return std::nullopt;
  const std::uint32_t rows = cats->last_row - cats->first_row + 1;
  const std::uint32_t cols = cats->last_col - cats->first_col + 1;
  const std::uint32_t levels = column_series ? cols : rows;
  if (levels <= 1) return std::nullopt;
  if (std::uint64_t{rows} * cols > kMaxSeriesCacheCells || cats->sheet >= wb.sheets.size())
    return std::nullopt;
  const model::Sheet& sheet = *wb.sheets[cats->sheet];
  const std::uint32_t points = column_series ? rows : cols;
  std::string out = fmt::format(
      "<c:cat><c:multiLvlStrRef><c:f>{}</c:f><c:multiLvlStrCache><c:ptCount val=\"{}\"/>",
      escaped(formula_to_ooxml(t)), points);
  for (std::uint32_t n = 0; n < std::min<std::uint32_t>(levels, 4); ++n) {
    const std::uint32_t k = levels - 1 - n;
    out += "<c:lvl>";
    for (std::uint32_t j = 0; j < points; ++j) {
      const std::uint64_t row =
          column_series ? std::uint64_t{cats->first_row} + j : std::uint64_t{cats->first_row} + k;
      const std::uint64_t col =
          column_series ? std::uint64_t{cats->first_col} + k : std::uint64_t{cats->first_col} + j;
      if (row > kLastRow || col > kLastCol) continue;
      const std::string text = cell_text(model::cell_value(sheet, static_cast<std::uint32_t>(row),
                                                           static_cast<std::uint32_t>(col)));
      if (!text.empty())
        out += fmt::format("<c:pt idx=\"{}\"><c:v>{}</c:v></c:pt>", j, escaped(text));
    }
    out += "</c:lvl>";
  }
  return out + "</c:multiLvlStrCache></c:multiLvlStrRef></c:cat>";
}

}  // namespace tabulorix::xlsx

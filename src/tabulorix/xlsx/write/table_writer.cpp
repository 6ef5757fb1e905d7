#include "tabulorix/xlsx/write/table_writer.h"

#include <fmt/format.h>

#include <algorithm>
#include <unordered_map>

#include "base/unicode.h"
#include "base/utf8.h"
#include "tabulorix/core/references.h"
#include "tabulorix/xlsx/formula/package_formula.h"
#include "tabulorix/xlsx/read/part_conversions.h"
#include "tabulorix/xlsx/write/package_parts.h"
#include "vexil/xlsx/escapes.h"
#include "vexil/xml/write.h"

namespace tabulorix::xlsx {
namespace {

using model::FilterCriterion;
using vexil::xml::xml_escape_attr;
using vexil::xml::xml_escape_text;

bool can_start_name(std::string_view name) {
  const char c = name.front();
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '\\') return true;
  std::size_t at = 0;
  const char32_t cp = base::utf8_next(name, at);
  return cp > 0xA9 && base::is_letter(cp);
}

bool whole_cell_reference(std::string_view name) {
  const auto parsed = core::parse_cell_ref_prefix(name);
  return parsed && parsed->rest.empty();
}

std::string package_formula_text(std::string_view formula) {
  if (formula.starts_with('=')) formula.remove_prefix(1);
  return formula_to_ooxml(formula);
}

std::string_view custom_operator(std::string_view op) {
  op = base::trim_white_space(op);
  if (op == "<") return "lessThan";
  if (op == "<=") return "lessThanOrEqual";
  if (op == "<>") return "notEqual";
  if (op == ">") return "greaterThan";
  if (op == ">=") return "greaterThanOrEqual";
  return {};
}

void write_custom_filter(std::string& out, const model::FilterCondition& condition) {
  out += "<customFilter";
  if (const std::string_view op = custom_operator(condition.first); !op.empty())
    out += fmt::format(" operator=\"{}\"", op);
  out += " val=\"" + xml_escape_attr(condition.second) + "\"/>";
}

// The differential format a colour filter selects by.
model::Style color_filter_style(const model::Color& color, bool fill) {
  model::Style style;
  style.font.name = "Calibri";
  style.font.size = 11;
  if (fill)
    style.fill = {model::PatternType::Solid, color, model::Color::automatic()};
  else
    style.font.color = color;
  return style;
}

void write_criterion(std::string& out, const FilterCriterion& criterion, DxfList& dxfs) {
  if (const auto* v = criterion.get_if<FilterCriterion::Values>()) {
    out += v->blanks ? "<filters blank=\"1\">" : "<filters>";
    for (const std::string& value : v->values)
      out += "<filter val=\"" + xml_escape_attr(value) + "\"/>";
    out += "</filters>";
  } else if (const auto* c = criterion.get_if<FilterCriterion::Custom>()) {
    out += c->and_ ? "<customFilters and=\"1\">" : "<customFilters>";
    write_custom_filter(out, c->a);
    if (c->b) write_custom_filter(out, *c->b);
    out += "</customFilters>";
  } else if (const auto* t = criterion.get_if<FilterCriterion::Top10>()) {
    out += "<top10";
    if (t->bottom) out += " top=\"0\"";
    if (t->percent) out += " percent=\"1\"";
    out += fmt::format(" val=\"{}\"/>", t->count);
  } else if (const auto* a = criterion.get_if<FilterCriterion::AboveAverage>()) {
    out += a->above ? "<dynamicFilter type=\"aboveAverage\"/>"
                    : "<dynamicFilter type=\"belowAverage\"/>";
  } else if (const auto* f = criterion.get_if<FilterCriterion::FillColor>()) {
    out += fmt::format("<colorFilter dxfId=\"{}\"/>",
                       intern_dxf_style(dxfs, color_filter_style(f->color, true)));
  } else if (const auto* fc = criterion.get_if<FilterCriterion::FontColor>()) {
    out += fmt::format("<colorFilter dxfId=\"{}\" cellColor=\"0\"/>",
                       intern_dxf_style(dxfs, color_filter_style(fc->color, false)));
  } else if (const auto* i = criterion.get_if<FilterCriterion::Icon>()) {
    out += "<iconFilter iconSet=\"" + xml_escape_attr(i->set) + "\"";
    if (i->id) out += fmt::format(" iconId=\"{}\"", *i->id);
    out += "/>";
  }
}

std::string_view totals_function_name(model::TotalsFunction f) {
  switch (f) {
    case model::TotalsFunction::Average:
      return "average";
    case model::TotalsFunction::Count:
      return "count";
    case model::TotalsFunction::CountNums:
      return "countNums";
    case model::TotalsFunction::Max:
      return "max";
    case model::TotalsFunction::Min:
      return "min";
    case model::TotalsFunction::Sum:
      return "sum";
    case model::TotalsFunction::StdDev:
      return "stdDev";
    case model::TotalsFunction::Var:
      return "var";
    case model::TotalsFunction::Custom:
      return "custom";
    default:
      return {};
  }
}

core::RangeRef ordered(const core::RangeRef& r) {
  return {{std::min(r.start.row, r.end.row), std::min(r.start.col, r.end.col)},
          {std::max(r.start.row, r.end.row), std::max(r.start.col, r.end.col)}};
}

}  // namespace

std::string unique_table_name(std::string_view name, std::unordered_set<std::string>& used,
                              std::uint32_t id) {
  std::string base_name = sanitize_table_name(name);
  if (base_name.empty() || !can_start_name(base_name) || whole_cell_reference(base_name))
    base_name = fmt::format("Table{}", id);
  if (used.insert(base::ascii_to_lower(base_name)).second) return base_name;
  for (std::uint64_t n = 2;; ++n) {
    std::string candidate = fmt::format("{}{}", base_name, n);
    if (used.insert(base::ascii_to_lower(candidate)).second) return candidate;
  }
}

std::vector<std::string> table_column_names(const model::Table& table) {
  const core::RangeRef r = table.range;
  const std::size_t count =
      r.end.col >= r.start.col ? std::size_t{r.end.col} - r.start.col + 1 : std::size_t{1};
  std::vector<std::string> out;
  out.reserve(count);
  std::unordered_set<std::string> seen;
  std::unordered_map<std::string, std::uint64_t> counters;
  for (std::size_t i = 0; i < count; ++i) {
    std::string name;
    if (i < table.columns.size() && !base::trim_white_space(table.columns[i].name).empty())
      name = table.columns[i].name;
    else
      name = fmt::format("Column{}", i + 1);
    std::string lower = base::to_lower(name);
    if (!seen.insert(lower).second) {
      std::uint64_t& counter = counters.try_emplace(lower, 2).first->second;
      std::string candidate;
      do {
        candidate = fmt::format("{}{}", name, counter++);
      } while (!seen.insert(base::to_lower(candidate)).second);
      name = std::move(candidate);
    }
    out.push_back(std::move(name));
  }
  return out;
}

std::string write_autofilter(const core::RangeRef& range,
                             std::span<const model::FilterPair> criteria, DxfList& dxfs) {
  std::string out = "<autoFilter ref=\"" + core::range_to_a1(ordered(range)) + "\"";
  if (criteria.empty()) return out + "/>";
  out += ">";
  for (const auto& [col, criterion] : criteria) {
    out += fmt::format("<filterColumn colId=\"{}\">", col);
    write_criterion(out, criterion, dxfs);
    out += "</filterColumn>";
  }
  return out + "</autoFilter>";
}

std::string write_table_part(const model::Table& table, std::span<const std::string> column_names,
                             std::string_view name, std::uint32_t id, DxfList& dxfs) {
  const core::RangeRef range = ordered(table.range);
  std::string out(kXmlDeclaration);
  const std::string escaped_name = xml_escape_attr(name);
  out += fmt::format(
      "<table xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" id=\"{}\" "
      "name=\"{}\" displayName=\"{}\" ref=\"{}\"",
      id, escaped_name, escaped_name, core::range_to_a1(range));
  if (!table.header_row) out += " headerRowCount=\"0\"";
  out += table.totals_row ? " totalsRowCount=\"1\"" : " totalsRowShown=\"0\"";
  if (table.table_type) out += " tableType=\"" + xml_escape_attr(*table.table_type) + "\"";
  if (table.connection_id) out += fmt::format(" connectionId=\"{}\"", *table.connection_id);
  out += ">";
  if (table.header_row && table.filter_button) {
    core::RangeRef filtered = range;
    if (table.totals_row && filtered.end.row > filtered.start.row) --filtered.end.row;
    out += write_autofilter(filtered, table.filter, dxfs);
  }
  out += fmt::format("<tableColumns count=\"{}\">", column_names.size());
  for (std::size_t i = 0; i < column_names.size(); ++i) {
    const model::TableColumn* column = i < table.columns.size() ? &table.columns[i] : nullptr;
    out += fmt::format("<tableColumn id=\"{}\"", i + 1);
    if (column && column->unique_name)
      out += " uniqueName=\"" + xml_escape_attr(*column->unique_name) + "\"";
    out += " name=\"" + xml_escape_attr(vexil::xlsx::ooxml_encode_escapes(column_names[i])) + "\"";
    std::string children;
    if (column) {
      if (column->totals == model::TotalsFunction::None) {
        if (column->totals_label)
          out += " totalsRowLabel=\"" + xml_escape_attr(*column->totals_label) + "\"";
      } else {
        out += fmt::format(" totalsRowFunction=\"{}\"", totals_function_name(column->totals));
      }
      if (column->formula && !column->formula->empty())
        children += "<calculatedColumnFormula>" +
                    xml_escape_text(package_formula_text(*column->formula)) +
                    "</calculatedColumnFormula>";
      if (column->totals == model::TotalsFunction::Custom && column->totals_label)
        children += "<totalsRowFormula>" +
                    xml_escape_text(package_formula_text(*column->totals_label)) +
                    "</totalsRowFormula>";
      if (const auto& x = column->xml) {
        children += fmt::format("<xmlColumnPr mapId=\"{}\" xpath=\"{}\"", x->map_id,
                                xml_escape_attr(x->xpath));
        if (x->denormalized) children += " denormalized=\"1\"";
        children += " xmlDataType=\"" + xml_escape_attr(x->data_type) + "\"/>";
      }
    }
    out += children.empty() ? "/>" : ">" + children + "</tableColumn>";
  }
  out += "</tableColumns>";
  out += fmt::format(
      "<tableStyleInfo name=\"{}\" showFirstColumn=\"{:d}\" showLastColumn=\"{:d}\" "
      "showRowStripes=\"{:d}\" showColumnStripes=\"{:d}\"/>",
      xml_escape_attr(table.style.empty() ? std::string_view("TableStyleMedium2")
                                          : std::string_view(table.style)),
      table.first_col, table.last_col, table.banded_rows, table.banded_cols);
  out += "</table>";
  return out;
}

std::vector<model::Table> tables_to_write(const model::Sheet& sheet) {
  std::vector<model::Table> out;
  for (const model::Table& original : sheet.tables) {
    const core::RangeRef r = ordered(original.range);
    const std::uint64_t rows = std::uint64_t{r.end.row} - r.start.row + 1;
    if (rows <= (original.totals_row ? 1u : 0u)) continue;
    model::Table table = original;
    table.range = r;
    if (const auto& f = sheet.autofilter; f && !f->criteria.empty() && table.header_row &&
                                          table.filter_button && table.filter.empty()) {
      const core::RangeRef fr = ordered(f->range);
      if (fr.start.row >= r.start.row && fr.end.row <= r.end.row && fr.start.col == r.start.col &&
          fr.end.col >= r.start.col && fr.end.col <= r.end.col)
        table.filter = f->criteria;
    }
    out.push_back(std::move(table));
  }
  return out;
}

}  // namespace tabulorix::xlsx

#include "tabulorix/xlsx/read/part_conversions.h"

#include <fmt/format.h>

#include "base/unicode.h"
#include "base/utf8.h"
#include "tabulorix/core/value.h"
#include "tabulorix/formula/parser.h"
#include "tabulorix/formula/tree_walk.h"
#include "tabulorix/model/sheet_access.h"
#include "tabulorix/xlsx/formula/package_formula.h"
#include "vexil/xlsx/escapes.h"
#include "vexil/xml/access.h"
#include "vexil/xml/write.h"

namespace tabulorix::xlsx {
namespace {

constexpr std::int64_t kMaxRow = 1'048'575;
constexpr std::int64_t kMaxCol = 16'383;

model::TotalsFunction totals_function(const std::optional<std::string>& text) {
  using F = model::TotalsFunction;
  if (!text) return F::None;
  static constexpr std::pair<std::string_view, F> kNames[] = {
      {"average", F::Average}, {"count", F::Count}, {"countNums", F::CountNums},
      {"max", F::Max},         {"min", F::Min},     {"sum", F::Sum},
      {"stdDev", F::StdDev},   {"var", F::Var},     {"custom", F::Custom}};
  for (const auto& [name, f] : kNames)
    if (*text == name) return f;
  return F::None;
}

std::optional<std::uint32_t> parse_u32(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (const char c : text) {
    if (!base::ascii_is_digit(c)) return std::nullopt;
    v = v * 10 + std::uint64_t(c - '0');
    if (v > 0xFFFF'FFFFu) return std::nullopt;
  }
  return static_cast<std::uint32_t>(v);
}

std::optional<model::XmlColumnPr> xml_column(const vexil::xlsx::XlsxTableColumn& column) {
  for (const vexil::xml::XmlElement& e : column.other_children) {
    if (!vexil::xml::xml_local_name_eq("xmlColumnPr", e.name)) continue;
    const auto map_id = vexil::xml::xml_attr_by_local_name(e, "mapId");
    const auto xpath = vexil::xml::xml_attr_by_local_name(e, "xpath");
    const auto id = map_id ? parse_u32(*map_id) : std::nullopt;
    if (!id || !xpath) return std::nullopt;
    model::XmlColumnPr out;
    out.map_id = *id;
    out.xpath = std::string(*xpath);
    out.data_type =
        std::string(vexil::xml::xml_attr_by_local_name(e, "xmlDataType").value_or("string"));
    const auto d = vexil::xml::xml_attr_by_local_name(e, "denormalized");
    out.denormalized = d && (*d == "1" || *d == "true");
    return out;
  }
  return std::nullopt;
}

}  // namespace

std::vector<model::TableColumn> table_column_from_part(
    const std::vector<vexil::xlsx::XlsxTableColumn>& columns) {
  std::vector<model::TableColumn> out;
  out.reserve(columns.size());
  for (const auto& c : columns) {
    model::TableColumn col;
    col.name = c.name ? vexil::xlsx::ooxml_decode_escapes(*c.name) : std::string();
    col.totals = totals_function(c.totals_row_function);
    if (col.totals == model::TotalsFunction::Custom) {
      if (c.totals_row_formula)
        col.totals_label = formula_from_ooxml(base::trim_white_space(c.totals_row_formula->text));
    } else {
      col.totals_label = c.totals_row_label;
    }
    if (c.calculated_column_formula)
      col.formula = formula_from_ooxml(base::trim_white_space(c.calculated_column_formula->text));
    col.unique_name = c.unique_name;
    col.xml = xml_column(c);
    out.push_back(std::move(col));
  }
  return out;
}

std::vector<std::pair<bool, bool>> formula_sheet_refs(const std::vector<std::string>& formulas,
                                                      std::string_view sheet_name) {
  const std::string own = base::to_lower(sheet_name);
  std::vector<std::pair<bool, bool>> out;
  out.reserve(formulas.size());
  for (const std::string& text : formulas) {
    std::string_view f = text;
    while (!f.empty() && f.front() == '=') f.remove_prefix(1);
    std::pair<bool, bool> flags{false, false};
    if (auto tree = formula::parse_formula(f)) {
      formula::visit_formula_tree(*tree, [&](const formula::FormulaExpr& n) {
        const auto* ref = n.get_if<formula::RefNode>();
        if (!ref) return;
        if (ref->sheet.kind() == formula::RefSheet::Kind::One &&
            base::to_lower(ref->sheet.first()) != own)
          flags.first = true;
        if (ref->sheet.kind() == formula::RefSheet::Kind::Range) flags.second = true;
      });
    }
    out.push_back(flags);
  }
  return out;
}

std::vector<std::pair<std::string, std::string>> local_attribute_names(
    std::vector<std::pair<std::string, std::string>> attributes) {
  for (auto& [name, value] : attributes)
    if (const std::size_t colon = name.find(':'); colon != std::string::npos)
      name.erase(0, colon + 1);
  return attributes;
}

std::string sanitize_table_name(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t start = i;
    const char32_t c = base::utf8_next(text, i);
    if (base::is_letter(c) || base::is_decimal_digit(c) || c == U'.' ||
        (c == U'\\' && start == 0)) {
      out.append(text.substr(start, i - start));
    } else {
      out += '_';
    }
  }
  return out;
}

std::string run_text(const std::vector<const XlsxElement*>& runs) {
  std::string out;
  for (const XlsxElement* r : runs)
    if (const XlsxElement* t = xlsx_child(*r, "t")) out += t->text;
  return out;
}

std::string vml_idmap_tail(std::uint32_t first, std::uint32_t end) {
  std::string out;
  for (std::uint32_t n = first; n < end; ++n) fmt::format_to(std::back_inserter(out), ",{}", n);
  return out;
}

std::string centered_paragraphs(std::string_view text, std::string_view run_properties) {
  std::string out;
  for (;;) {
    const std::size_t lf = text.find('\n');
    out += "<a:p><a:pPr algn=\"ctr\"/><a:r>";
    out += run_properties;
    out += "<a:t>";
    vexil::xml::xml_escape_text_into(out, text.substr(0, lf));
    out += "</a:t></a:r></a:p>";
    if (lf == std::string_view::npos) break;
    text.remove_prefix(lf + 1);
  }
  return out;
}

std::string theme_font_list(const std::vector<std::pair<std::string, std::string>>& fonts) {
  std::string out;
  for (const auto& [script, typeface] : fonts) {
    out += "<a:font script=\"";
    vexil::xml::xml_escape_attr_into(out, script);
    out += "\" typeface=\"";
    vexil::xml::xml_escape_attr_into(out, typeface);
    out += "\"/>";
  }
  return out;
}

std::string offset_cell_text(const model::Sheet& sheet, std::uint32_t row, std::uint32_t col,
                             std::int64_t row_offset, std::int64_t col_offset) {
  std::int64_t r = 0;
  std::int64_t c = 0;
  if (__builtin_add_overflow(std::int64_t{row}, row_offset, &r) ||
      __builtin_add_overflow(std::int64_t{col}, col_offset, &c))
    return {};
  if (r < 0 || r > kMaxRow || c < 0 || c > kMaxCol) return {};
  const core::Value v =
      model::cell_value(sheet, static_cast<std::uint32_t>(r), static_cast<std::uint32_t>(c));
  if (v.is_empty()) return {};
  if (v.is_error()) return std::string(core::error_literal(v.as_error()));
  auto text = core::value_to_text(v);
  return text ? std::move(*text) : std::string();
}

}  // namespace tabulorix::xlsx

#include "tabulorix/xlsx/read/workbook_part.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "base/a1.h"
#include "base/decimal.h"
#include "base/unicode.h"
#include "tabulorix/xlsx/formula/package_formula.h"
#include "tabulorix/xlsx/read/detail/style_attrs.h"
#include "tabulorix/xlsx/read/select.h"

namespace tabulorix::xlsx {
namespace {

constexpr std::uint32_t kMaxIterations = 32'767;
constexpr std::uint32_t kMaxTabRatio = 1000;
constexpr std::uint32_t kDefaultTabRatio = 600;
constexpr std::uint32_t kMaxRow = 1'048'576;
constexpr std::uint32_t kMaxColumn = 16'384;

bool reads_true(const XlsxElement& e, std::string_view name) { return attr_flag(e, name) == true; }
bool reads_false(const XlsxElement& e, std::string_view name) {
  return attr_flag(e, name) == false;
}

std::string strip_dollar_signs(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text)
    if (c != '$') out.push_back(c);
  return out;
}

std::string_view after_last_bang(std::string_view text) {
  const std::size_t bang = text.rfind('!');
  return bang == std::string_view::npos ? text : text.substr(bang + 1);
}

// One to three letters naming a column up to XFD, zero-based.
std::optional<std::uint32_t> column_letters(std::string_view s) {
  if (s.empty() || s.size() > 3) return std::nullopt;
  std::uint32_t v = 0;
  for (const char c : s) {
    if (!base::ascii_is_alpha(c)) return std::nullopt;
    v = v * 26 + static_cast<std::uint32_t>(base::ascii_upper(c) - 'A' + 1);
  }
  if (v > kMaxColumn) return std::nullopt;
  return v - 1;
}

std::optional<std::uint32_t> row_number(std::string_view s) {
  if (s.empty()) return std::nullopt;
  for (const char c : s)
    if (!base::ascii_is_digit(c)) return std::nullopt;
  std::uint32_t v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
  return v;
}

}  // namespace

void read_workbook_properties(XlsxReader& reader, model::Workbook& workbook,
                              const XlsxElement& root) {
  if (const XlsxElement* pr = xlsx_child(root, "workbookPr")) {
    if (reads_true(*pr, "date1904")) reader.date1904 = true;
    workbook.remove_personal_info = reads_true(*pr, "filterPrivacy");
    const auto objects = xml_attr(*pr, "showObjects");
    workbook.show_objects = objects == "placeholders" ? model::ShowObjects::Placeholders
                            : objects == "none"       ? model::ShowObjects::None
                                                      : model::ShowObjects::All;
  }
  workbook.date_system = reader.date1904 ? model::DateSystem::D1904 : model::DateSystem::D1900;

  if (const XlsxElement* calc = xlsx_child(root, "calcPr")) {
    const auto mode = xml_attr(*calc, "calcMode");
    workbook.calc.mode = mode == "autoNoTable" ? model::CalcMode::AutomaticExceptTables
                         : mode == "manual"    ? model::CalcMode::Manual
                                               : model::CalcMode::Automatic;
    workbook.calc.iterative = reads_true(*calc, "iterate");
    if (const auto count = attr_u32(*calc, "iterateCount"))
      workbook.calc.max_iterations = *count == 0 ? 1 : std::min(*count, kMaxIterations);
    if (const auto value = detail::attr_number(*calc, "iterateDelta"))
      workbook.calc.max_change = std::fabs(*value);
    workbook.calc.precision_as_displayed = reads_false(*calc, "fullPrecision");
    workbook.calc.r1c1 = xml_attr(*calc, "refMode") == "R1C1";
  }

  if (const XlsxElement* protection = xlsx_child(root, "workbookProtection")) {
    workbook.protected_structure = reads_true(*protection, "lockStructure");
    workbook.structure_password =
        workbook.protected_structure ? read_password_hash(*protection, "workbook") : std::nullopt;
  }
}

const XlsxElement* find_workbook_view(const XlsxElement& root) {
  const XlsxElement* views = xlsx_child(root, "bookViews");
  if (!views) return nullptr;
  const XlsxElement* first = nullptr;
  for (const auto& v : views->children) {
    if (v.name != "workbookView") continue;
    if (!first) first = &v;
    const auto visibility = xml_attr(v, "visibility");
    if (!visibility || *visibility == "visible") return &v;
  }
  return first;
}

void apply_workbook_view(model::Workbook& workbook, const XlsxElement& root,
                         const SheetIndexList& sheet_index) {
  const XlsxElement* view = find_workbook_view(root);
  if (!view) return;
  const std::uint32_t tab = attr_u32(*view, "activeTab").value_or(0);
  workbook.active_sheet = 0;
  if (tab < sheet_index.size() && sheet_index[tab])
    workbook.active_sheet = static_cast<std::uint32_t>(*sheet_index[tab]);
  workbook.view.show_sheet_tabs = !reads_false(*view, "showSheetTabs");
  workbook.view.show_horizontal_scroll = !reads_false(*view, "showHorizontalScroll");
  workbook.view.show_vertical_scroll = !reads_false(*view, "showVerticalScroll");
  const auto ratio = attr_u32(*view, "tabRatio");
  workbook.view.tab_ratio = ratio ? std::min(*ratio, kMaxTabRatio) : kDefaultTabRatio;
}

void apply_defined_names(model::Workbook& workbook, const XlsxElement& root,
                         const SheetIndexList& sheet_index, ChartNameList& chart_names) {
  const XlsxElement* names = xlsx_child(root, "definedNames");
  if (!names) return;
  for (const auto& e : names->children) {
    if (e.name != "definedName") continue;
    const auto name = xml_attr(e, "name");
    if (!name) continue;
    std::optional<std::size_t> scope;
    if (const auto local = xml_attr(e, "localSheetId")) {
      const auto id = parse_u32_text(*local);
      if (!id || *id >= sheet_index.size() || !sheet_index[*id]) continue;
      scope = *sheet_index[*id];
    }
    const std::string_view text = base::trim_white_space(e.text);
    const std::string lower = base::ascii_to_lower(*name);
    if (lower == "_xlnm._filterdatabase") continue;
    if (lower.starts_with("_xlchart.")) {
      chart_names.emplace_back(lower, formula_from_ooxml(quote_sheet_name_in_ref(text)));
      continue;
    }
    if (lower == "_xlnm.print_area") {
      if (scope) model::sheet_make_mut(workbook, *scope).print.print_area = parse_print_area(text);
      continue;
    }
    if (lower == "_xlnm.print_titles") {
      if (scope) {
        PrintTitles titles = parse_print_titles(text);
        model::PrintSettings& print = model::sheet_make_mut(workbook, *scope).print;
        print.title_rows = titles.rows;
        print.title_cols = titles.cols;
      }
      continue;
    }
    workbook.names.push_back(model::DefinedName{
        .name = std::string(*name),
        .scope = scope,
        .formula = formula_from_ooxml(text),
        .comment = std::string(xml_attr(e, "comment").value_or("")),
        .hidden = reads_true(e, "hidden"),
    });
  }
}

std::optional<core::RangeRef> parse_print_area(std::string_view text) {
  const std::size_t comma = text.find(',');
  std::string_view first = base::trim_white_space(text.substr(0, comma));
  return core::parse_range_a1(strip_dollar_signs(after_last_bang(first)));
}

PrintTitles parse_print_titles(std::string_view text) {
  PrintTitles out;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t comma = std::min(text.find(',', start), text.size());
    const std::string item = strip_dollar_signs(
        after_last_bang(base::trim_white_space(text.substr(start, comma - start))));
    start = comma + 1;
    const std::size_t colon = item.find(':');
    if (colon == std::string::npos) continue;
    const std::string_view a = std::string_view(item).substr(0, colon);
    const std::string_view b = std::string_view(item).substr(colon + 1);
    const auto r1 = row_number(a);
    const auto r2 = row_number(b);
    if (r1 && r2) {
      if (*r1 >= 1 && *r1 <= *r2 && *r2 <= kMaxRow) out.rows = std::pair(*r1 - 1, *r2 - 1);
      continue;
    }
    const auto c1 = column_letters(a);
    const auto c2 = column_letters(b);
    if (c1 && c2 && *c1 <= *c2) out.cols = std::pair(*c1, *c2);
  }
  return out;
}

std::optional<model::PasswordHash> read_password_hash(const XlsxElement& element,
                                                      std::string_view prefix) {
  const auto attr = [&](std::string_view suffix) {
    std::string name(prefix);
    name += suffix;
    if (prefix.empty()) name[0] = base::ascii_lower(name[0]);
    return xml_attr(element, name);
  };
  if (const auto hash = attr("HashValue"); hash && !hash->empty()) {
    return model::PasswordHashIterated{
        .algorithm = std::string(attr("AlgorithmName").value_or("")),
        .hash = std::string(*hash),
        .salt = std::string(attr("SaltValue").value_or("")),
        .spin_count = parse_u32_text(attr("SpinCount").value_or("")).value_or(0),
    };
  }
  if (const auto legacy = attr("Password")) {
    const std::string_view hex = base::trim_white_space(*legacy);
    std::uint16_t value = 0;
    const auto [end, ec] = std::from_chars(hex.data(), hex.data() + hex.size(), value, 16);
    if (!hex.empty() && ec == std::errc{} && end == hex.data() + hex.size())
      return model::PasswordHashLegacy{value};
  }
  return std::nullopt;
}

std::string quote_sheet_name_in_ref(std::string_view text) {
  const std::size_t bang = text.rfind('!');
  if (bang == std::string_view::npos || bang == 0) return std::string(text);
  const std::string_view sheet = text.substr(0, bang);
  if (sheet.front() == '\'' || !base::a1_sheet_name_needs_quotes(sheet)) return std::string(text);
  return base::a1_quote_sheet_name(sheet) + std::string(text.substr(bang));
}

std::string apply_chart_names(const ChartNameList& chart_names, std::string_view reference) {
  for (const auto& [name, formula] : chart_names)
    if (base::ascii_eq_ignore_case(name, reference)) return formula;
  return std::string(reference);
}

}  // namespace tabulorix::xlsx

#include "vexil/xlsx/vml_notes.h"

#include <cmath>

#include "base/unicode.h"
#include "vexil/xlsx/detail/numbers.h"
#include "vexil/xml/access.h"

namespace vexil::xlsx {

namespace {

constexpr std::uint32_t kMaxRow = 1'048'575;
constexpr std::uint32_t kMaxCol = 16'383;
constexpr double kMaxPoints = 1'000'000;

// Digits with an optional "+", trimmed; no sign "-", no overflow.
std::optional<std::uint32_t> parse_number(std::string_view text) {
  text = base::trim_white_space(text);
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (!base::ascii_is_digit(c)) return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (value > 0xFFFF'FFFFull) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

bool ascii_iequal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (base::ascii_lower(a[i]) != base::ascii_lower(b[i])) return false;
  return true;
}

std::optional<XlsxVmlNote> read_note(const xml::XmlElement& shape) {
  const xml::XmlElement* data = xml::xml_child(shape, "x:ClientData");
  if (!data || xml::xml_attr(*data, "ObjectType") != std::optional<std::string_view>("Note"))
    return std::nullopt;
  const xml::XmlElement* row_element = xml::xml_child(*data, "x:Row");
  const xml::XmlElement* col_element = xml::xml_child(*data, "x:Column");
  if (!row_element || !col_element) return std::nullopt;
  const auto row = vml_client_number(*row_element);
  const auto col = vml_client_number(*col_element);
  if (!row || !col || *row > kMaxRow || *col > kMaxCol) return std::nullopt;
  XlsxVmlNote note;
  note.row = *row;
  note.col = *col;
  if (const xml::XmlElement* anchor = xml::xml_child(*data, "x:Anchor")) {
    const auto list = parse_u32_list(xml::xml_text(*anchor));
    if (list && list->size() == 8) {
      std::array<std::uint32_t, 8> numbers{};
      std::copy(list->begin(), list->end(), numbers.begin());
      note.anchor = numbers;
    }
  }
  const std::string_view style = xml::xml_attr(shape, "style").value_or("");
  const auto width = vml_style_points(style, "width");
  const auto height = vml_style_points(style, "height");
  if (width && height) note.size = std::pair{*width, *height};
  note.visible = xml::xml_child(*data, "x:Visible") != nullptr;
  return note;
}

}  // namespace

std::expected<std::vector<XlsxVmlNote>, XlsxError> xlsx_read_vml_notes(
    XlsxPackageReader& reader, const XlsxWorksheet& worksheet) {
  const opc::Relationship* found = nullptr;
  for (const auto& rel : worksheet.rels.items) {
    if (opc::opc_rel_type_eq(rel.rel_type, "vmlDrawing")) {
      found = &rel;
      break;
    }
  }
  if (!found || found->external) return std::vector<XlsxVmlNote>{};
  auto root = xlsx_read_part_xml_or_warn(reader, found->resolved_target);
  if (!root) return std::unexpected(std::move(root.error()));
  if (!root->has_value()) return std::vector<XlsxVmlNote>{};
  return xlsx_read_vml_note_shapes(**root);
}

std::vector<XlsxVmlNote> xlsx_read_vml_note_shapes(const xml::XmlElement& root) {
  std::vector<XlsxVmlNote> out;
  // (element, next child index): drawings nest shapes in groups to any depth, so no recursion.
  std::vector<std::pair<const xml::XmlElement*, std::size_t>> stack{{&root, 0}};
  while (!stack.empty()) {
    auto& [element, next] = stack.back();
    if (next == element->children.size()) {
      stack.pop_back();
      continue;
    }
    const xml::XmlElement* child = element->children[next++].element();
    if (!child) continue;
    if (child->name == "v:shape") {
      if (auto note = read_note(*child)) out.push_back(*note);
    }
    stack.emplace_back(child, 0);
  }
  return out;
}

std::optional<std::uint32_t> vml_client_number(const xml::XmlElement& element) {
  return parse_number(xml::xml_text(element));
}

std::optional<double> vml_style_points(std::string_view style, std::string_view name) {
  while (true) {
    const std::size_t semicolon = style.find(';');
    const std::string_view declaration = style.substr(0, semicolon);
    const std::size_t colon = declaration.find(':');
    if (colon != std::string_view::npos &&
        ascii_iequal(base::trim_white_space(declaration.substr(0, colon)), name)) {
      std::string_view value = base::trim_white_space(declaration.substr(colon + 1));
      if (!value.ends_with("pt")) return std::nullopt;
      value.remove_suffix(2);
      const auto number = detail::parse_trimmed_float(value);
      if (!number || !std::isfinite(*number) || *number <= 0 || *number >= kMaxPoints)
        return std::nullopt;
      return number;
    }
    if (semicolon == std::string_view::npos) return std::nullopt;
    style.remove_prefix(semicolon + 1);
  }
}

std::optional<std::vector<std::uint32_t>> parse_u32_list(std::string_view text) {
  std::vector<std::uint32_t> out;
  while (true) {
    const std::size_t comma = text.find(',');
    const auto number = parse_number(text.substr(0, comma));
    if (!number) return std::nullopt;
    out.push_back(*number);
    if (comma == std::string_view::npos) return out;
    text.remove_prefix(comma + 1);
  }
}

}  // namespace vexil::xlsx

#include "tabulorix/xlsx/read/part_xml.h"

#include <fmt/format.h>

#include <algorithm>

#include "base/utf8.h"
#include "vexil/xlsx/attrs.h"
#include "vexil/xlsx/escapes.h"
#include "vexil/xml/tree.h"
#include "vexil/xml/write.h"

namespace tabulorix::xlsx {
namespace {

using vexil::xml::XmlError;
using vexil::xml::XmlErrorKind;
using vexil::xml::XmlEvent;
using vexil::xml::XmlEventKind;

XlsxError xml_error(std::string text) { return XlsxError{XlsxError::Kind::Xml, std::move(text)}; }

// The first byte at or after `from` that does not start a valid UTF-8 sequence; npos when none.
std::size_t first_invalid_utf8(std::string_view s, std::size_t from = 0) noexcept {
  std::size_t i = from;
  while (i < s.size()) {
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      ++i;
      continue;
    }
    const std::size_t n = base::utf8_sequence_length(s, i);
    if (n == 0) return i;
    i += n;
  }
  return std::string_view::npos;
}

XlsxError from_reader_error(const XmlError& e) {
  switch (e.kind) {
    case XmlErrorKind::TooDeep:
      return xml_error("XML nested too deeply");
    case XmlErrorKind::Malformed:
      return xml_error(fmt::format("{} at byte {}", e.text, e.value));
    case XmlErrorKind::InvalidUtf8:
      return xml_error(fmt::format("cannot decode input using UTF-8: invalid byte at {}", e.value));
    default:
      return xml_error(fmt::format("{} at byte {}", vexil::xml::format_xml_error(e), e.value));
  }
}

vexil::xml::XmlLimits lenient_limits() {
  return vexil::xml::XmlLimits{
      .namespace_mode = vexil::xml::NamespaceMode::AsWritten,
      .prefix_table = nullptr,
      .max_bytes = vexil::xml::kXmlNoLimit,
      .max_depth = kMaxXmlDepth,
      .max_nodes = vexil::xml::kXmlNoLimit,
      .max_elements = vexil::xml::kXmlNoLimit,
      .max_attributes_per_element = vexil::xml::kXmlNoLimit,
      .max_attributes_total = vexil::xml::kXmlNoLimit,
      .detach_depth = 0,
      .keep_namespace_declarations = false,
      .strict = false,
      .check_end_tags = false,
      .keep_cdata = true,
      .keep_processing_instructions = false,
      .keep_comments = false,
      .drop_whitespace_text = false,
      .undefined_entities = vexil::xml::UndefinedEntities::KeepLiteral,
      .doctype = vexil::xml::DocTypePolicy::Accept,
  };
}

std::string_view local_name(std::string_view name) {
  const std::size_t colon = name.rfind(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

bool is_namespace_declaration(std::string_view name) {
  return name == "xmlns" || name.starts_with("xmlns:");
}

struct OpenElement {
  XlsxElement element;
  std::size_t kept_at_open = 0;
};

}  // namespace

std::optional<std::string_view> xml_attr(const XlsxElement& element, std::string_view name) {
  for (const auto& a : element.attributes)
    if (a.name == name) return std::string_view(a.value);
  return std::nullopt;
}

const XlsxElement* xlsx_child(const XlsxElement& element, std::string_view name) {
  for (const auto& c : element.children)
    if (c.name == name) return &c;
  return nullptr;
}

std::string_view xlsx_child_text(const XlsxElement& element, std::string_view name) {
  const XlsxElement* child = xlsx_child(element, name);
  return child ? std::string_view(child->text) : std::string_view{};
}

std::string decode_xml_bytes(std::string_view bytes) {
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  enum class Order { None, Little, Big } order = Order::None;
  std::size_t skip = 0;
  if (bytes.size() >= 3 && b(0) == 0xEF && b(1) == 0xBB && b(2) == 0xBF)
    return std::string(bytes.substr(3));
  if (bytes.size() >= 2 && b(0) == 0xFF && b(1) == 0xFE) {
    order = Order::Little;
    skip = 2;
  } else if (bytes.size() >= 2 && b(0) == 0xFE && b(1) == 0xFF) {
    order = Order::Big;
    skip = 2;
  } else if (bytes.size() >= 4 && b(0) != 0 && b(1) == 0 && b(3) == 0) {
    order = Order::Little;
  } else if (bytes.size() >= 4 && b(0) == 0 && b(1) != 0 && b(2) == 0) {
    order = Order::Big;
  }
  if (order == Order::None) return std::string(bytes);
  const std::string_view body = bytes.substr(skip);
  std::u16string units;
  units.reserve(body.size() / 2);
  for (std::size_t i = 0; i + 1 < body.size(); i += 2) {
    const auto lo = static_cast<unsigned char>(body[i]);
    const auto hi = static_cast<unsigned char>(body[i + 1]);
    units.push_back(order == Order::Little ? static_cast<char16_t>(lo | (hi << 8))
                                           : static_cast<char16_t>((lo << 8) | hi));
  }
  return base::utf16_to_utf8(units);
}

std::expected<XlsxElement, XlsxError> xlsx_parse_xml(std::span<const std::uint8_t> bytes,
                                                     std::span<const std::string_view> watched,
                                                     const XlsxElementHandler& handler) {
  return xlsx_parse_xml(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                        watched, handler);
}

std::expected<XlsxElement, XlsxError> xlsx_parse_xml(std::string_view bytes,
                                                     std::span<const std::string_view> watched,
                                                     const XlsxElementHandler& handler) {
  // Only UTF-16 input needs a copy; UTF-8 is read in place.
  std::string owned;
  std::string_view text = bytes;
  {
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const bool utf16 =
        (bytes.size() >= 2 && ((b(0) == 0xFF && b(1) == 0xFE) || (b(0) == 0xFE && b(1) == 0xFF))) ||
        (bytes.size() >= 4 &&
         ((b(0) != 0 && b(1) == 0 && b(3) == 0) || (b(0) == 0 && b(1) != 0 && b(2) == 0)));
    if (utf16) {
      owned = decode_xml_bytes(bytes);
      text = owned;
    } else if (bytes.size() >= 3 && b(0) == 0xEF && b(1) == 0xBB && b(2) == 0xBF) {
      text = bytes.substr(3);
    }
  }
  // Invalid bytes in character data end the parse; elsewhere (names, attribute values, CDATA,
  // comments, declarations) the reader repairs or skips them. The next bad byte ahead is known and
  // checked against each text run, which ends where the next markup begins.
  std::size_t bad = first_invalid_utf8(text);

  vexil::xml::XmlEventReader reader(text, lenient_limits(), vexil::xml::XmlEndNames::Omit);
  std::vector<OpenElement> open;
  std::optional<XlsxElement> root;
  std::size_t kept = 0;
  XmlEvent event;

  const auto close = [&]() -> std::expected<void, XlsxError> {
    OpenElement done = std::move(open.back());
    open.pop_back();
    if (open.empty()) {
      if (!root) root = std::move(done.element);
      return {};
    }
    if (open.size() <= 2 && handler &&
        std::ranges::find(watched, std::string_view(done.element.name)) != watched.end()) {
      auto handled = handler(std::move(done.element));
      if (!handled) return std::unexpected(std::move(handled.error()));
      kept = done.kept_at_open;
      return {};
    }
    if (++kept > kMaxXmlElements)
      return std::unexpected(
          xml_error(fmt::format("the part holds more than {} elements", kMaxXmlElements)));
    open.back().element.children.push_back(std::move(done.element));
    return {};
  };

  for (;;) {
    auto more = reader.next(event);
    if (!more) return std::unexpected(from_reader_error(more.error()));
    if (!*more) break;
    if (event.kind == XmlEventKind::Text && bad != std::string_view::npos) {
      const auto start = static_cast<std::size_t>(event.position);
      if (bad < start) bad = first_invalid_utf8(text, start);
      if (bad < text.find('<', start))
        return std::unexpected(
            xml_error(fmt::format("cannot decode input using UTF-8: invalid byte at {}", bad)));
    }
    switch (event.kind) {
      case XmlEventKind::Start: {
        OpenElement e;
        e.element.name = local_name(event.name);
        e.element.attributes.reserve(event.attributes.size());
        for (auto& a : event.attributes) {
          if (is_namespace_declaration(a.name)) continue;
          e.element.attributes.push_back(
              XlsxAttribute{std::string(local_name(a.name)), std::move(a.value)});
        }
        e.kept_at_open = kept;
        open.push_back(std::move(e));
        break;
      }
      case XmlEventKind::End:
        if (auto ok = close(); !ok) return std::unexpected(std::move(ok.error()));
        break;
      case XmlEventKind::Text:
      case XmlEventKind::CData:
        if (!open.empty()) open.back().element.text += event.text;
        break;
      case XmlEventKind::ProcessingInstruction:
      case XmlEventKind::Comment:
        break;
    }
  }
  while (!open.empty())
    if (auto ok = close(); !ok) return std::unexpected(std::move(ok.error()));
  if (!root) return std::unexpected(xml_error("no root element"));
  return std::move(*root);
}

std::string xlsx_format_number(double x) { return vexil::xlsx::xlsx_number_to_text(x); }

std::string xlsx_text_element(std::string_view text) {
  const std::string escaped = vexil::xml::xml_escape_text(vexil::xlsx::ooxml_encode_escapes(text));
  const auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  const bool preserve = !text.empty() && (is_space(text.front()) || is_space(text.back()) ||
                                          text.find('\n') != std::string_view::npos);
  return preserve ? fmt::format("<t xml:space=\"preserve\">{}</t>", escaped)
                  : fmt::format("<t>{}</t>", escaped);
}

}  // namespace tabulorix::xlsx

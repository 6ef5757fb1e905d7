#include "vexil/xlsx/escapes.h"

#include <cstring>

#include "base/utf8.h"

namespace vexil::xlsx {
namespace {

int hex_value(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The value of an escape at byte i, or -1. The escape is ASCII, so bytes stand for characters.
int escape_at(std::string_view s, std::size_t i) noexcept {
  if (i + 7 > s.size() || s[i] != '_' || s[i + 1] != 'x' || s[i + 6] != '_') return -1;
  int v = 0;
  for (std::size_t k = 2; k < 6; ++k) {
    const int h = hex_value(s[i + k]);
    if (h < 0) return -1;
    v = v * 16 + h;
  }
  return v;
}

bool needs_escape(char32_t c) noexcept {
  return c <= 0x08 || (c >= 0x0B && c <= 0x1F) || (c >= 0x7F && c <= 0x9F) || c == 0xFFFE ||
         c == 0xFFFF;
}

void append_escape(std::string& out, std::uint32_t v) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += "_x";
  for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(v >> shift) & 0xF];
  out += '_';
}

}  // namespace

std::string ooxml_decode_escapes(std::string_view text) {
  if (text.empty()) return {};
  // Most texts hold no "_x" at all.
  const char* p = static_cast<const char*>(std::memchr(text.data(), '_', text.size()));
  bool any = false;
  while (p) {
    const std::size_t at = static_cast<std::size_t>(p - text.data());
    if (at + 1 < text.size() && text[at + 1] == 'x') {
      any = true;
      break;
    }
    p = static_cast<const char*>(std::memchr(p + 1, '_', text.size() - at - 1));
  }
  if (!any) return std::string(text);

  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const int v = escape_at(text, i);
    if (v < 0) {
      out += text[i++];
      continue;
    }
    if (v < 0xD800 || v > 0xDFFF) {
      base::utf8_append(out, static_cast<char32_t>(v));
      i += 7;
      continue;
    }
    if (v <= 0xDBFF) {
      const int w = escape_at(text, i + 7);
      if (w >= 0xDC00 && w <= 0xDFFF) {
        base::utf8_append(out,
                          static_cast<char32_t>(0x10000 + (v - 0xD800) * 0x400 + (w - 0xDC00)));
        i += 14;
        continue;
      }
    }
    out += '_';
    ++i;
  }
  return out;
}

std::string ooxml_encode_escapes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const unsigned char b = static_cast<unsigned char>(text[i]);
    if (b == '_' && escape_at(text, i) >= 0) {
      out += "_x005F_";
      ++i;
      continue;
    }
    if (b < 0x80) {
      if (needs_escape(b))
        append_escape(out, b);
      else
        out += static_cast<char>(b);
      ++i;
      continue;
    }
    const std::size_t start = i;
    const char32_t c = base::utf8_next(text, i);
    if (needs_escape(c))
      append_escape(out, c);
    else
      out.append(text.substr(start, i - start));
  }
  return out;
}

xml::XmlElement xlsx_build_text_element(std::string_view text) {
  xml::XmlElement t("t");
  if (text.empty()) return t;
  const auto edge = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  if (edge(text.front()) || edge(text.back()) || text.find('\n') != std::string_view::npos)
    t.attributes.push_back({"xml:space", "preserve"});
  t.children.push_back(xml::XmlNode{xml::XmlText{ooxml_encode_escapes(text)}});
  return t;
}

}  // namespace vexil::xlsx

#include "vexil/xml/input.h"

#include <cstdint>

#include "base/utf8.h"

namespace vexil::xml {
namespace {

enum class Utf16Order : std::uint8_t { Little, Big };

std::string utf16_to_utf8_bytes(std::string_view bytes, Utf16Order order) {
  const auto unit_at = [&](std::size_t i) -> char16_t {
    const auto a = static_cast<unsigned char>(bytes[i]);
    const auto b = static_cast<unsigned char>(bytes[i + 1]);
    return order == Utf16Order::Little ? static_cast<char16_t>(a | (b << 8))
                                       : static_cast<char16_t>((a << 8) | b);
  };
  const std::size_t units = bytes.size() / 2;  // a trailing odd byte is ignored
  std::string out;
  out.reserve(units + units / 2);
  for (std::size_t u = 0; u < units; ++u) {
    const char16_t c = unit_at(u * 2);
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (u + 1 < units) {
        const char16_t low = unit_at((u + 1) * 2);
        if (low >= 0xDC00 && low <= 0xDFFF) {
          base::utf8_append(out,
                            0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(low) - 0xDC00));
          ++u;
          continue;
        }
      }
      base::utf8_append(out, base::kReplacementChar);  // the next unit is read normally
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      base::utf8_append(out, base::kReplacementChar);
    } else {
      base::utf8_append(out, c);
    }
  }
  return out;
}

bool is_xml_char(char32_t c) noexcept {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

int hex_value(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Position just past the next `close` at or after `from`, skipping quoted runs when asked;
// npos when the input runs out.
std::size_t skip_past(std::string_view in, std::size_t from, std::string_view close,
                      bool mind_quotes) noexcept {
  if (!mind_quotes) {
    const std::size_t at = in.find(close, from);
    return at == std::string_view::npos ? at : at + close.size();
  }
  char quote = 0;
  for (std::size_t p = from; p < in.size(); ++p) {
    const char c = in[p];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (in.substr(p).starts_with(close)) {
      return p + close.size();
    }
  }
  return std::string_view::npos;
}

}  // namespace

XmlDecodedText xml_decode_input(std::string_view input) {
  if (input.size() < 2) return XmlDecodedText::borrowed(input);
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(input[i]); };
  if (input.size() >= 3 && b(0) == 0xEF && b(1) == 0xBB && b(2) == 0xBF)
    return XmlDecodedText::borrowed(input.substr(3));
  if (b(0) == 0xFF && b(1) == 0xFE)
    return XmlDecodedText::owned(utf16_to_utf8_bytes(input.substr(2), Utf16Order::Little));
  if (b(0) == 0xFE && b(1) == 0xFF)
    return XmlDecodedText::owned(utf16_to_utf8_bytes(input.substr(2), Utf16Order::Big));
  if (input.size() > 3) {
    if (b(0) == 0 && b(2) == 0 && b(1) != 0 && b(3) != 0)
      return XmlDecodedText::owned(utf16_to_utf8_bytes(input, Utf16Order::Big));
    if (b(1) == 0 && b(3) == 0 && b(0) != 0 && b(2) != 0)
      return XmlDecodedText::owned(utf16_to_utf8_bytes(input, Utf16Order::Little));
  }
  return XmlDecodedText::borrowed(input);
}

bool xml_scan_doctype(std::string_view in, DocTypePolicy policy) noexcept {
  if (policy == DocTypePolicy::Accept || in.empty()) return false;
  constexpr std::string_view kDocType = "<!DOCTYPE";
  std::size_t p = 0;
  while (p < in.size()) {
    p = in.find('<', p);
    if (p == std::string_view::npos) return false;
    const std::string_view rest = in.substr(p);
    std::size_t next = 0;
    if (rest.starts_with("<!--")) {
      next = skip_past(in, p + 4, "-->", false);
    } else if (rest.starts_with("<![CDATA[")) {
      next = skip_past(in, p + 9, "]]>", false);
    } else if (rest.starts_with("<?")) {
      next = skip_past(in, p + 2, "?>", true);
    } else if (rest.starts_with(kDocType) && rest.size() > kDocType.size() &&
               (rest[9] == ' ' || rest[9] == '\t' || rest[9] == '\n' || rest[9] == '\f' ||
                rest[9] == '\r')) {
      if (policy == DocTypePolicy::Refuse) return true;
      char quote = 0;
      std::size_t q = p + kDocType.size();
      for (; q < in.size(); ++q) {
        const char c = in[q];
        if (quote) {
          if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
          quote = c;
        } else if (c == '[') {
          return true;
        } else if (c == '>') {
          break;
        }
      }
      next = q < in.size() ? q + 1 : std::string_view::npos;
    } else {
      next = skip_past(in, p + 1, ">", true);
    }
    if (next == std::string_view::npos) return false;
    p = next;
  }
  return false;
}

std::optional<char32_t> xml_resolve_entity(std::string_view name) noexcept {
  if (name == "lt") return U'<';
  if (name == "gt") return U'>';
  if (name == "amp") return U'&';
  if (name == "quot") return U'"';
  if (name == "apos") return U'\'';
  if (name.size() < 2 || name[0] != '#') return std::nullopt;
  std::uint32_t code = 0;
  const bool hex = name[1] == 'x' || name[1] == 'X';
  const std::string_view digits = name.substr(hex ? 2 : 1);
  if (digits.empty()) return std::nullopt;
  for (const char c : digits) {
    const int d = hex ? hex_value(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
    if (d < 0) return std::nullopt;
    if (__builtin_mul_overflow(code, hex ? 16u : 10u, &code) ||
        __builtin_add_overflow(code, static_cast<std::uint32_t>(d), &code))
      return std::nullopt;
  }
  const auto c = static_cast<char32_t>(code);
  if (!is_xml_char(c)) return std::nullopt;
  return c;
}

std::string xml_normalize_newlines(std::string_view text) {
  const std::size_t first = text.find('\r');
  if (first == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size());
  out.append(text.substr(0, first));
  for (std::size_t i = first; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out.push_back('\n');
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

}  // namespace vexil::xml

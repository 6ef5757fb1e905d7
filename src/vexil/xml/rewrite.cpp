#include "vexil/xml/rewrite.h"

#include <vector>

#include "base/utf8.h"
#include "vexil/xml/detail/tokenizer.h"

namespace vexil::xml {

std::optional<std::string> xml_rewrite_start_tags(std::string_view text, std::size_t max_depth,
                                                  const XmlStartTagRewriter& rewriter) {
  detail::Tokenizer tokenizer(text);
  std::string out;
  out.reserve(text.size());
  std::size_t depth = 0;
  std::vector<XmlRawAttribute> attributes;
  while (true) {
    auto token = tokenizer.next();
    if (!token) return std::nullopt;
    if (token->kind == detail::TokenKind::EndOfInput) break;
    const std::size_t begin = token->position;
    const std::string_view raw = text.substr(begin, tokenizer.position() - begin);
    switch (token->kind) {
      case detail::TokenKind::StartTag: {
        if (!token->self_closing && ++depth > max_depth) return std::nullopt;
        attributes.clear();
        detail::AttributeCursor cursor(text, token->attributes_begin, token->attributes_end);
        detail::RawAttribute a;
        while (cursor.next(a)) {
          if (!a.readable) return std::nullopt;
          attributes.push_back({a.name, a.value});
        }
        auto tag = rewriter(token->text, attributes, token->self_closing, raw);
        if (!tag) return std::nullopt;
        out += *tag;
        break;
      }
      case detail::TokenKind::EndTag:
        if (depth > 0) --depth;
        out += raw;
        break;
      default:
        out += raw;
        break;
    }
  }
  if (!base::utf8_is_valid(out)) return std::nullopt;
  return out;
}

}  // namespace vexil::xml

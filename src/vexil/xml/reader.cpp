// The event reader: tokens to events under the well-formedness rules, names and namespaces.
#include "vexil/xml/detail/reader.h"

#include <absl/strings/string_view.h>
#include <fmt/format.h>

#include <algorithm>
#include <cstring>

#include "base/hash.h"
#include "base/saturating.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "vexil/xml/detail/tokenizer.h"
#include "vexil/xml/input.h"

namespace vexil::xml {
namespace detail {
namespace {

constexpr std::string_view kXmlNamespace = "http://www.w3.org/XML/1998/namespace";

XmlError malformed(std::uint64_t position, std::string what) {
  return detail::make_error(XmlErrorKind::Malformed, position, std::move(what));
}
XmlError invalid_utf8(std::uint64_t position) {
  return detail::make_error(XmlErrorKind::InvalidUtf8, position);
}

bool is_namespace_declaration(std::string_view name) noexcept {
  return name == "xmlns" || name.starts_with("xmlns:");
}

// Appends bytes under the UTF-8 rule: strict refuses invalid bytes, lenient replaces each.
std::expected<void, XmlError> append_checked(std::string_view bytes, std::uint64_t position,
                                             bool strict, std::string& out) {
  const std::size_t bad = first_invalid_utf8(bytes);
  if (bad == std::string_view::npos) {
    out.append(bytes);
    return {};
  }
  if (strict) return std::unexpected(invalid_utf8(position + bad));
  out.append(base::utf8_lossy(bytes));
  return {};
}

// The bytes themselves when they are valid UTF-8; otherwise, without strict, a repaired copy
// kept in `storage`.
std::expected<std::string_view, XmlError> checked_view(std::string_view bytes,
                                                       std::uint64_t position, bool strict,
                                                       std::string& storage) {
  // Names are short and nearly always ASCII.
  if (bytes.size() <= 16 &&
      std::ranges::all_of(bytes, [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
    return bytes;
  const std::size_t bad = first_invalid_utf8(bytes);
  if (bad == std::string_view::npos) return bytes;
  if (strict) return std::unexpected(invalid_utf8(position + bad));
  storage = base::utf8_lossy(bytes);
  return std::string_view(storage);
}

// Replaces the contents of `out`, keeping its buffer; cheaper than assign, which must allow for
// `bytes` pointing into `out` itself (they never do here).
inline void set_bytes(std::string& out, std::string_view bytes) {
  out.clear();
  out.append(bytes.data(), bytes.size());
}

// Whether the bytes are ASCII without CR, so neither the UTF-8 rule nor newline normalisation
// changes them. Eight bytes at a time: a byte is CR exactly when XOR with CR makes it zero.
bool is_plain_text(std::string_view s) noexcept {
  constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kCr = kOnes * '\r';
  std::size_t i = 0;
  for (; i + 8 <= s.size(); i += 8) {
    std::uint64_t w;
    std::memcpy(&w, s.data() + i, 8);
    const std::uint64_t x = w ^ kCr;
    if (((w | ((x - kOnes) & ~x)) & kHigh) != 0) return false;
  }
  for (; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x80 || c == '\r') return false;
  }
  return true;
}

struct OpenElement {
  std::string_view written;
  std::string resulting;  // kept only when End events or the element hook need it
  std::size_t binding_depth = 0;
};

}  // namespace

std::size_t first_invalid_utf8(std::string_view s) noexcept {
  std::size_t i = 0;
  const std::size_t n = s.size();
  while (i < n) {
    while (i + 8 <= n) {
      std::uint64_t w;
      std::memcpy(&w, s.data() + i, 8);
      if (w & 0x8080808080808080ULL) break;
      i += 8;
    }
    if (i >= n) break;
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      ++i;
      continue;
    }
    const std::size_t len = base::utf8_sequence_length(s, i);
    if (len == 0) return i;
    i += len;
  }
  return std::string_view::npos;
}

std::expected<std::string, XmlError> decode_attribute_value(std::string_view raw, bool strict,
                                                            UndefinedEntities policy,
                                                            std::uint64_t position) {
  std::string out;
  if (auto ok = decode_attribute_value_into(raw, strict, policy, position, out); !ok)
    return std::unexpected(std::move(ok.error()));
  return out;
}

std::expected<void, XmlError> decode_attribute_value_into(std::string_view raw, bool strict,
                                                          UndefinedEntities policy,
                                                          std::uint64_t position,
                                                          std::string& out) {
  // Most values hold only plain ASCII: one pass decides, and they are copied as they are.
  bool plain = true;
  for (const char c : raw) {
    if (c == '\t' || c == '\n' || c == '\r' || c == '&' || static_cast<unsigned char>(c) >= 0x80) {
      plain = false;
      break;
    }
  }
  if (plain) {
    set_bytes(out, raw);
    return {};
  }
  const std::size_t bad = first_invalid_utf8(raw);
  if (bad != std::string_view::npos && strict) return std::unexpected(invalid_utf8(position + bad));
  out.clear();
  out.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size();) {
    const char c = raw[i];
    if (c == '\t' || c == '\n') {
      out.push_back(' ');
      ++i;
    } else if (c == '\r') {
      out.push_back(' ');
      i += i + 1 < raw.size() && raw[i + 1] == '\n' ? 2 : 1;
    } else if (c == '&') {
      const std::size_t len = reference_name_length(raw, i);
      if (len == 0) {
        out.push_back('&');
        ++i;
        continue;
      }
      const std::string_view name = raw.substr(i + 1, len);
      if (const auto ch = xml_resolve_entity(name)) {
        base::utf8_append(out, *ch);
      } else if (policy == UndefinedEntities::KeepLiteral) {
        out.append(raw.substr(i, len + 2));
      } else if (policy == UndefinedEntities::Error) {
        return std::unexpected(
            detail::make_error(XmlErrorKind::UndefinedEntity, position + i, std::string(name)));
      }
      i += len + 2;
    } else if (static_cast<unsigned char>(c) < 0x80) {
      out.push_back(c);
      ++i;
    } else {
      const std::size_t len = base::utf8_sequence_length(raw, i);
      if (len == 0) {
        base::utf8_append(out, base::kReplacementChar);
        ++i;
      } else {
        out.append(raw.substr(i, len));
        i += len;
      }
    }
  }
  return {};
}

struct EventReaderState {
  EventReaderState(std::string_view decoded, const ReaderOptions& o)
      : text(decoded), tokenizer(decoded), opt(o) {}

  std::string_view text;
  Tokenizer tokenizer;
  ReaderOptions opt;
  std::vector<OpenElement> open;
  std::vector<XmlNamespaceBinding> bindings;  // in scope, outermost first
  // Per prefix, the positions in `bindings` of its declarations in scope, innermost last: a
  // lookup must not scan every binding, or deep declarations make reading quadratic.
  base::FlatMap<std::string, std::vector<std::size_t>> scopes;
  // The last lookup, until a binding changes: the names of a part mostly share one prefix.
  mutable std::string cached_prefix;
  mutable const std::string* cached_uri = nullptr;
  mutable bool cache_valid = false;
  bool started = false;
  bool pending_end = false;
  std::uint64_t pending_end_position = 0;  // the empty-element tag's '<'

  // This start tag's attributes so far, for the repetition checks of strict reading. Up to
  // kPairwiseAttributes they are compared pair by pair, without allocating; from then on the
  // hash sets take over, so many attributes stay linear.
  struct SeenAttribute {
    std::string_view name;
    std::string_view uri;    // bound to the name's prefix; empty without one
    std::string_view local;  // the part after the prefix when `uri` is set, else the name
    bool declaration;
  };
  static constexpr std::size_t kPairwiseAttributes = 16;
  std::vector<SeenAttribute> seen_list;
  base::FlatSet<std::string_view> seen_names;
  base::FlatSet<std::string> seen_expanded;
  std::string scratch;

  bool follows_namespaces() const noexcept {
    return opt.namespace_mode == NamespaceMode::CanonicalPrefixes || (opt.strict && !opt.reduced);
  }
  bool checks_end_tags() const noexcept {
    return opt.strict || (opt.check_end_tags && !opt.reduced);
  }
  bool has_element_hook() const noexcept {
    return opt.namespace_mode == NamespaceMode::CanonicalPrefixes && opt.prefix_table &&
           opt.prefix_table->element_hook;
  }
  bool keeps_resulting_names() const noexcept { return opt.end_names || has_element_hook(); }

  // The innermost URI bound to `prefix`, or null when unbound (a binding to "" unbinds).
  const std::string* lookup(std::string_view prefix) const noexcept {
    if (cache_valid && prefix == cached_prefix) return cached_uri;
    const std::string* uri = nullptr;
    const auto it = scopes.find(absl::string_view(prefix.data(), prefix.size()));
    if (it != scopes.end() && !it->second.empty() && !bindings[it->second.back()].uri.empty())
      uri = &bindings[it->second.back()].uri;
    cached_prefix.assign(prefix);
    cached_uri = uri;
    cache_valid = true;
    return uri;
  }

  void bind(std::string_view prefix, std::string uri) {
    cache_valid = false;
    auto it = scopes.find(absl::string_view(prefix.data(), prefix.size()));
    if (it == scopes.end()) it = scopes.try_emplace(std::string(prefix)).first;
    it->second.push_back(bindings.size());
    bindings.push_back({std::string(prefix), std::move(uri)});
  }

  // Drops the bindings declared after the first `depth`.
  void unbind_to(std::size_t depth) {
    if (bindings.size() > depth) cache_valid = false;
    while (bindings.size() > depth) {
      scopes.find(bindings.back().prefix)->second.pop_back();
      bindings.pop_back();
    }
  }

  std::string_view namespace_of(std::string_view prefix, bool has_prefix, bool is_element) const {
    if (has_prefix && prefix == "xml") return kXmlNamespace;
    if (!has_prefix && !is_element) return {};
    const std::string* uri = lookup(prefix);
    return uri ? std::string_view(*uri) : std::string_view{};
  }

  // Rewrites a (valid UTF-8) name per namespace_mode into `out`.
  void resulting_name(std::string_view name, bool is_element, std::string& out) const {
    if (opt.namespace_mode == NamespaceMode::AsWritten) {
      set_bytes(out, name);
      return;
    }
    const std::size_t colon = name.find(':');
    if (opt.namespace_mode == NamespaceMode::LocalNames) {
      set_bytes(out, colon == std::string_view::npos ? name : name.substr(colon + 1));
      return;
    }
    const bool has_prefix = colon != std::string_view::npos;
    const std::string_view prefix = has_prefix ? name.substr(0, colon) : std::string_view{};
    const std::string_view local = has_prefix ? name.substr(colon + 1) : name;
    const std::string_view uri = namespace_of(prefix, has_prefix, is_element);
    if (uri.empty()) {
      set_bytes(out, local);
      return;
    }
    std::string chosen;
    bool found = false;
    if (opt.prefix_table) {
      for (const auto& [p, u] : opt.prefix_table->entries) {
        if (u == uri) {
          chosen = p;
          found = true;
          break;
        }
      }
    }
    if (!found) {
      if (uri == kXmlNamespace) {
        chosen = "xml";
      } else if (opt.prefix_table) {
        chosen = opt.prefix_table->fallback_prefix;
      }
    }
    if (is_element && has_element_hook()) {
      std::optional<std::string_view> parent;
      if (!open.empty()) parent = open.back().resulting;
      if (auto replaced = opt.prefix_table->element_hook(chosen, uri, local, parent))
        chosen = std::move(*replaced);
    }
    out.clear();
    if (!chosen.empty()) {
      out.append(chosen);
      out.push_back(':');
    }
    out.append(local);
  }

  // A key equal for two attributes exactly when their expanded names are equal.
  std::string expanded_key(std::string_view name) const {
    const std::size_t colon = name.find(':');
    if (colon != std::string_view::npos) {
      const std::string_view uri = namespace_of(name.substr(0, colon), true, false);
      if (!uri.empty()) return fmt::format("{}:{}{}", uri.size(), uri, name.substr(colon + 1));
    }
    return fmt::format("-{}", name);
  }

  enum class Repeat : std::uint8_t { None, Name, ExpandedName };

  // Records an attribute of the current start tag, or says which name it repeats.
  Repeat note_attribute(std::string_view name, bool declaration) {
    if (seen_list.size() >= kPairwiseAttributes) {
      if (!seen_names.insert(name).second) return Repeat::Name;
      if (!declaration && !seen_expanded.insert(expanded_key(name)).second)
        return Repeat::ExpandedName;
      return Repeat::None;
    }
    SeenAttribute a{name, {}, name, declaration};
    if (const std::size_t colon = name.find(':'); colon != std::string_view::npos) {
      a.uri = namespace_of(name.substr(0, colon), true, false);
      if (!a.uri.empty()) a.local = name.substr(colon + 1);
    }
    for (const SeenAttribute& s : seen_list)
      if (s.name == name) return Repeat::Name;
    if (!declaration)
      for (const SeenAttribute& s : seen_list)
        if (!s.declaration && s.uri == a.uri && s.local == a.local) return Repeat::ExpandedName;
    seen_list.push_back(a);
    if (seen_list.size() == kPairwiseAttributes) {
      for (const SeenAttribute& s : seen_list) {
        seen_names.insert(s.name);
        if (!s.declaration) seen_expanded.insert(expanded_key(s.name));
      }
    }
    return Repeat::None;
  }

  std::size_t offset_of(std::string_view part) const noexcept {
    return static_cast<std::size_t>(part.data() - text.data());
  }

  std::expected<bool, XmlError> start_tag(const Token& t, XmlEvent& out);
  void close_innermost(XmlEvent& out);
};

std::expected<bool, XmlError> EventReaderState::start_tag(const Token& t, XmlEvent& out) {
  if (opt.strict && open.empty() && started)
    return std::unexpected(malformed(t.position, "more than one root element"));
  if (open.size() >= opt.max_depth)
    return std::unexpected(
        detail::make_error(XmlErrorKind::TooDeep, opt.max_depth, {}, opt.reduced));
  const std::size_t binding_depth = bindings.size();
  RawAttribute raw;
  if (follows_namespaces()) {
    AttributeCursor cursor(text, t.attributes_begin, t.attributes_end);
    for (std::uint64_t k = 0; k < opt.max_attributes_per_element && cursor.next(raw); ++k) {
      if (!raw.readable || !is_namespace_declaration(raw.name)) continue;
      auto uri =
          decode_attribute_value(raw.value, opt.strict, opt.undefined_entities, raw.value_position);
      if (!uri) return std::unexpected(std::move(uri.error()));
      const std::string_view prefix =
          raw.name.size() == 5 ? std::string_view{} : raw.name.substr(6);
      bind(prefix, std::move(*uri));
    }
  }

  const auto element_name = checked_view(t.text, t.position + 1, opt.strict, scratch);
  if (!element_name) return std::unexpected(std::move(element_name.error()));
  resulting_name(*element_name, true, out.name);

  const bool check_repeats = opt.strict && !opt.reduced;
  if (check_repeats) {
    // The sets hold something only after a tag with many attributes.
    if (seen_list.size() >= kPairwiseAttributes) {
      seen_names.clear();
      seen_expanded.clear();
    }
    seen_list.clear();
  }
  const bool has_attribute_hook = opt.namespace_mode == NamespaceMode::CanonicalPrefixes &&
                                  opt.prefix_table && opt.prefix_table->attribute_hook;
  // The event's attributes are overwritten in place, so their strings keep their buffers from
  // one start tag to the next; the list is cut to size at the end.
  std::size_t kept = 0;
  const auto finish_attributes = [&] { out.attributes.resize(kept); };
  AttributeCursor cursor(text, t.attributes_begin, t.attributes_end);
  std::uint64_t count = 0;
  while (cursor.next(raw)) {
    if (++count > opt.max_attributes_per_element)
      return std::unexpected(detail::make_error(XmlErrorKind::TooManyAttributesOnElement,
                                                opt.max_attributes_per_element));
    if (!raw.readable) {
      if (opt.strict) return std::unexpected(malformed(t.position, std::move(raw.description)));
      continue;
    }
    const bool declaration = is_namespace_declaration(raw.name);
    if (opt.strict) {
      if (const std::size_t bad = first_invalid_utf8(raw.name); bad != std::string_view::npos)
        return std::unexpected(invalid_utf8(offset_of(raw.name) + bad));
      if (check_repeats) {
        const Repeat repeat = note_attribute(raw.name, declaration);
        if (repeat == Repeat::Name)
          return std::unexpected(
              malformed(t.position, fmt::format("duplicate attribute `{}`", raw.name)));
        if (repeat == Repeat::ExpandedName)
          return std::unexpected(
              malformed(t.position, fmt::format("duplicate expanded attribute `{}`", raw.name)));
      }
    }
    if (declaration && !opt.keep_namespace_declarations) continue;
    if (kept == out.attributes.size()) out.attributes.emplace_back();
    XmlAttribute& attribute = out.attributes[kept];
    const auto attribute_name = checked_view(raw.name, offset_of(raw.name), opt.strict, scratch);
    if (!attribute_name) {
      finish_attributes();
      return std::unexpected(std::move(attribute_name.error()));
    }
    resulting_name(*attribute_name, false, attribute.name);
    if (auto ok = decode_attribute_value_into(raw.value, opt.strict, opt.undefined_entities,
                                              raw.value_position, attribute.value);
        !ok) {
      finish_attributes();
      return std::unexpected(std::move(ok.error()));
    }
    if (has_attribute_hook) {
      if (auto replaced =
              opt.prefix_table->attribute_hook(out.name, attribute.name, attribute.value, bindings))
        attribute.value = std::move(*replaced);
    }
    ++kept;
  }
  finish_attributes();

  open.push_back(OpenElement{.written = t.text,
                             .resulting = keeps_resulting_names() ? out.name : std::string(),
                             .binding_depth = binding_depth});
  started = true;
  pending_end = t.self_closing;
  pending_end_position = t.position;
  out.kind = XmlEventKind::Start;
  out.position = t.position;
  return true;
}

void EventReaderState::close_innermost(XmlEvent& out) {
  OpenElement& e = open.back();
  unbind_to(e.binding_depth);
  out.kind = XmlEventKind::End;
  out.attributes.clear();
  if (keeps_resulting_names())
    out.name = std::move(e.resulting);
  else
    out.name.clear();
  open.pop_back();
}

}  // namespace detail

using detail::Token;
using detail::TokenKind;

XmlEventReader::XmlEventReader(std::string_view decoded, const detail::ReaderOptions& options)
    : state_(std::make_unique<detail::EventReaderState>(decoded, options)) {}

XmlEventReader::XmlEventReader(std::string_view decoded, const XmlLimits& limits,
                               XmlEndNames end_names)
    : XmlEventReader(decoded, detail::ReaderOptions{
                                  .namespace_mode = limits.namespace_mode,
                                  .prefix_table = limits.prefix_table,
                                  .max_depth = limits.max_depth,
                                  .max_attributes_per_element = limits.max_attributes_per_element,
                                  .keep_namespace_declarations = limits.keep_namespace_declarations,
                                  .strict = limits.strict,
                                  .check_end_tags = limits.check_end_tags,
                                  .undefined_entities = limits.undefined_entities,
                                  .doctype = limits.doctype,
                                  .end_names = end_names == XmlEndNames::Report,
                                  .reduced = false,
                              }) {}

XmlEventReader::XmlEventReader(XmlEventReader&&) noexcept = default;
XmlEventReader& XmlEventReader::operator=(XmlEventReader&&) noexcept = default;
XmlEventReader::~XmlEventReader() = default;

std::size_t XmlEventReader::depth() const noexcept { return state_->open.size(); }

std::expected<bool, XmlError> XmlEventReader::next(XmlEvent& out) {
  detail::EventReaderState& s = *state_;
  const detail::ReaderOptions& o = s.opt;
  if (s.pending_end) {
    s.pending_end = false;
    // The End of an empty-element tag is at the tag, whether or not `out` is reused.
    out.position = s.pending_end_position;
    s.close_innermost(out);
    return true;
  }
  for (;;) {
    const auto token = s.tokenizer.next();
    if (!token)
      return std::unexpected(
          detail::malformed(token.error().position, std::string(token.error().description)));
    const Token& t = *token;
    out.position = t.position;
    switch (t.kind) {
      case TokenKind::EndOfInput:
        if (s.checks_end_tags() && !s.open.empty())
          return std::unexpected(detail::malformed(s.text.size(), "an element is not closed"));
        return false;
      case TokenKind::StartTag:
        return s.start_tag(t, out);
      case TokenKind::EndTag:
        if (s.open.empty()) {
          if (s.checks_end_tags())
            return std::unexpected(detail::malformed(t.position, "an end tag has no start tag"));
          continue;
        }
        if (s.checks_end_tags() && t.text != s.open.back().written)
          return std::unexpected(detail::malformed(
              t.position, fmt::format("the end tag `{}` does not match its start tag",
                                      base::utf8_lossy(t.text))));
        s.close_innermost(out);
        return true;
      case TokenKind::Text: {
        if (o.strict && s.open.empty() &&
            t.text.find_first_not_of(" \t\n\r") != std::string_view::npos)
          return std::unexpected(detail::malformed(t.position, "text outside the root element"));
        out.kind = XmlEventKind::Text;
        // Plain ASCII without CR, the usual run between tags, is taken as it stands.
        if (detail::is_plain_text(t.text)) {
          detail::set_bytes(out.text, t.text);
          return true;
        }
        const auto text = detail::checked_view(t.text, t.position, o.strict, s.scratch);
        if (!text) return std::unexpected(std::move(text.error()));
        if (std::memchr(text->data(), '\r', text->size()) == nullptr)
          detail::set_bytes(out.text, *text);
        else
          out.text = xml_normalize_newlines(*text);
        return true;
      }
      case TokenKind::CData: {
        if (o.strict && s.open.empty())
          return std::unexpected(detail::malformed(t.position, "text outside the root element"));
        const auto text = detail::checked_view(t.text, s.offset_of(t.text), o.strict, s.scratch);
        if (!text) return std::unexpected(std::move(text.error()));
        out.kind = XmlEventKind::CData;
        out.text = xml_normalize_newlines(*text);
        return true;
      }
      case TokenKind::Reference: {
        if (o.strict && s.open.empty())
          return std::unexpected(detail::malformed(t.position, "text outside the root element"));
        // Reference names are ASCII by construction, so the UTF-8 rule always holds.
        if (const auto ch = xml_resolve_entity(t.text)) {
          out.kind = XmlEventKind::Text;
          out.text.clear();
          base::utf8_append(out.text, *ch);
          return true;
        }
        switch (o.undefined_entities) {
          case UndefinedEntities::Drop:
            continue;
          case UndefinedEntities::KeepLiteral:
            out.kind = XmlEventKind::Text;
            out.text.assign(s.text.substr(t.position, t.text.size() + 2));
            return true;
          case UndefinedEntities::Error:
            return std::unexpected(
                detail::make_error(XmlErrorKind::UndefinedEntity, t.position, std::string(t.text)));
        }
        continue;
      }
      case TokenKind::Comment: {
        out.text.clear();
        if (auto ok = detail::append_checked(t.text, s.offset_of(t.text), o.strict, out.text); !ok)
          return std::unexpected(std::move(ok.error()));
        out.kind = XmlEventKind::Comment;
        return true;
      }
      case TokenKind::ProcessingInstruction: {
        const std::string_view target = t.text.substr(0, t.target_length);
        const std::string_view data = base::trim_start_white_space(t.text.substr(t.target_length));
        out.name.clear();
        out.text.clear();
        if (auto ok = detail::append_checked(target, s.offset_of(target), o.strict, out.name); !ok)
          return std::unexpected(std::move(ok.error()));
        if (auto ok = detail::append_checked(data, s.offset_of(data), o.strict, out.text); !ok)
          return std::unexpected(std::move(ok.error()));
        out.kind = XmlEventKind::ProcessingInstruction;
        return true;
      }
      case TokenKind::XmlDeclaration:
        continue;
      case TokenKind::DocType:
        if (o.doctype == DocTypePolicy::Refuse ||
            (o.doctype == DocTypePolicy::RefuseInternalSubset &&
             t.text.find('[') != std::string_view::npos))
          return std::unexpected(detail::make_error(XmlErrorKind::DocTypeRefused));
        continue;
    }
  }
}

std::expected<std::optional<XmlEvent>, XmlError> xml_next_event(XmlEventReader& reader) {
  XmlEvent event;
  auto more = reader.next(event);
  if (!more) return std::unexpected(std::move(more.error()));
  if (!*more) return std::optional<XmlEvent>{};
  return std::optional<XmlEvent>{std::move(event)};
}

std::expected<std::string, XmlError> xml_attribute_value(std::string_view raw,
                                                         const XmlLimits& limits,
                                                         std::uint64_t position) {
  return detail::decode_attribute_value(raw, limits.strict, limits.undefined_entities, position);
}

}  // namespace vexil::xml

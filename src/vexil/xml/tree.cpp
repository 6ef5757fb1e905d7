// The tree builder over the event reader: counting, keep flags, text merging and hand-over.
#include "vexil/xml/tree.h"

#include <fmt/format.h>

#include <algorithm>

#include "base/saturating.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "vexil/xml/detail/reader.h"
#include "vexil/xml/input.h"

namespace vexil::xml {
namespace {

struct BuildOptions {
  std::uint64_t max_nodes = 0;
  std::uint64_t max_elements = kXmlNoLimit;
  std::uint64_t max_attributes_total = 0;
  std::uint64_t detach_depth = 0;
  bool strict = false;
  bool keep_cdata = false;
  bool keep_processing_instructions = false;
  bool keep_comments = false;
  bool drop_whitespace_text = false;
  std::span<const std::string> names;
  const std::function<void(XmlElement&&)>* handler = nullptr;
};

struct BuildResult {
  std::optional<XmlElement> root;
  std::optional<XmlError> error;
};

bool is_white_space_text(std::string_view s) noexcept {
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      if (!((c >= 0x09 && c <= 0x0D) || c == 0x20)) return false;
      ++i;
    } else if (!base::is_white_space(base::utf8_next(s, i))) {
      return false;
    }
  }
  return true;
}

XmlError limit_error(XmlErrorKind kind, std::uint64_t limit) {
  return detail::make_error(kind, limit);
}

class TreeBuilder {
 public:
  explicit TreeBuilder(const BuildOptions& options) : opt_(options) {}

  BuildResult run(XmlEventReader& reader) {
    XmlEvent event;
    std::optional<XmlError> error;
    for (;;) {
      auto more = reader.next(event);
      if (!more) {
        error = std::move(more.error());
        break;
      }
      if (!*more) break;
      if (auto failed = handle(event)) {
        error = std::move(failed);
        break;
      }
      // Lenient reading stops once the root has closed.
      if (root_ && !opt_.strict) break;
    }
    // Whatever is still open closes innermost first, with no limits or hand-over.
    while (!stack_.empty()) {
      Frame f = pop();
      take_children(f);
      attach(std::move(f.element));
    }
    BuildResult result{std::move(root_), std::move(error)};
    if (!result.error && !result.root) result.error = detail::make_error(XmlErrorKind::NoRoot);
    return result;
  }

 private:
  // An open element's children wait in `children_` from `first_child` on and move into the
  // element, in one exact-size list, when it closes.
  struct Frame {
    XmlElement element;
    std::uint64_t nodes = 0, elements = 0, attributes = 0;  // counters before its start tag
    std::size_t first_child = 0;
  };

  std::optional<XmlError> handle(XmlEvent& event) {
    switch (event.kind) {
      case XmlEventKind::Start: {
        Frame f{.element = {},
                .nodes = nodes_,
                .elements = elements_,
                .attributes = attributes_,
                .first_child = children_.size()};
        elements_ = base::saturating_add<std::uint64_t>(elements_, 1);
        if (elements_ > opt_.max_elements)
          return limit_error(XmlErrorKind::TooManyElements, opt_.max_elements);
        attributes_ = base::saturating_add<std::uint64_t>(attributes_, event.attributes.size());
        if (attributes_ > opt_.max_attributes_total)
          return limit_error(XmlErrorKind::TooManyAttributes, opt_.max_attributes_total);
        f.element.name = std::move(event.name);
        event.name = std::string();
        // An exact-size copy; the event's list keeps its capacity for the next start tag.
        f.element.attributes.reserve(event.attributes.size());
        for (XmlAttribute& a : event.attributes) f.element.attributes.push_back(std::move(a));
        stack_.push_back(std::move(f));
        return std::nullopt;
      }
      case XmlEventKind::End:
        return close();
      case XmlEventKind::Text:
        return append_text(event.text);
      case XmlEventKind::CData:
        if (opt_.keep_cdata) return add_node(XmlNode{XmlCData{std::move(event.text)}});
        return append_text(event.text);
      case XmlEventKind::ProcessingInstruction:
        if (!opt_.keep_processing_instructions) return std::nullopt;
        return add_node(
            XmlNode{XmlProcessingInstruction{std::move(event.name), std::move(event.text)}});
      case XmlEventKind::Comment:
        if (!opt_.keep_comments) return std::nullopt;
        return add_node(XmlNode{XmlComment{std::move(event.text)}});
    }
    return std::nullopt;
  }

  std::optional<XmlError> count_node() {
    nodes_ = base::saturating_add<std::uint64_t>(nodes_, 1);
    if (nodes_ > opt_.max_nodes) return limit_error(XmlErrorKind::TooManyNodes, opt_.max_nodes);
    return std::nullopt;
  }

  // Takes the text's buffer when it starts a new node.
  std::optional<XmlError> append_text(std::string& text) {
    if (stack_.empty() || text.empty()) return std::nullopt;
    if (children_.size() > stack_.back().first_child) {
      if (auto* t = std::get_if<XmlText>(&children_.back().value)) {
        t->text.append(text);
        return std::nullopt;
      }
    }
    if (auto failed = count_node()) return failed;
    children_.push_back(XmlNode{XmlText{std::move(text)}});
    text = std::string();
    return std::nullopt;
  }

  std::optional<XmlError> add_node(XmlNode node) {
    if (stack_.empty()) return std::nullopt;
    if (auto failed = count_node()) return failed;
    children_.push_back(std::move(node));
    return std::nullopt;
  }

  // Moves the waiting children of `f` into its element.
  void take_children(Frame& f) {
    const auto first = children_.begin() + static_cast<std::ptrdiff_t>(f.first_child);
    f.element.children.assign(std::make_move_iterator(first),
                              std::make_move_iterator(children_.end()));
    children_.erase(first, children_.end());
  }

  Frame pop() {
    Frame f = std::move(stack_.back());
    stack_.pop_back();
    return f;
  }

  void attach(XmlElement&& element) {
    if (stack_.empty())
      root_ = std::move(element);
    else
      children_.push_back(XmlNode{std::move(element)});
  }

  std::optional<XmlError> close() {
    Frame f = pop();
    take_children(f);
    auto& children = f.element.children;
    if (opt_.drop_whitespace_text) {
      bool has_element = false;
      bool all_white = true;
      for (const XmlNode& c : children) {
        if (c.is_element())
          has_element = true;
        else if (const XmlText* t = c.text(); t && !is_white_space_text(t->text))
          all_white = false;
      }
      if (has_element && all_white) {
        const auto removed =
            std::erase_if(children, [](const XmlNode& c) { return c.text() != nullptr; });
        nodes_ = nodes_ >= removed ? nodes_ - removed : 0;
      }
    }
    if (opt_.handler && !stack_.empty() && stack_.size() <= opt_.detach_depth &&
        std::ranges::find(opt_.names, f.element.name) != opt_.names.end()) {
      nodes_ = f.nodes;
      elements_ = f.elements;
      attributes_ = f.attributes;
      (*opt_.handler)(std::move(f.element));
      return std::nullopt;
    }
    auto failed = count_node();
    attach(std::move(f.element));
    return failed;
  }

  const BuildOptions& opt_;
  std::vector<Frame> stack_;
  std::vector<XmlNode> children_;
  std::optional<XmlElement> root_;
  std::uint64_t nodes_ = 0, elements_ = 0, attributes_ = 0;
};

detail::ReaderOptions reader_options(const XmlLimits& l) {
  return detail::ReaderOptions{
      .namespace_mode = l.namespace_mode,
      .prefix_table = l.prefix_table,
      .max_depth = l.max_depth,
      .max_attributes_per_element = l.max_attributes_per_element,
      .keep_namespace_declarations = l.keep_namespace_declarations,
      .strict = l.strict,
      .check_end_tags = l.check_end_tags,
      .undefined_entities = l.undefined_entities,
      .doctype = l.doctype,
      .end_names = false,
      .reduced = false,
  };
}

BuildOptions build_options(const XmlLimits& l) {
  return BuildOptions{
      .max_nodes = l.max_nodes,
      .max_elements = l.max_elements,
      .max_attributes_total = l.max_attributes_total,
      .detach_depth = l.detach_depth,
      .strict = l.strict,
      .keep_cdata = l.keep_cdata,
      .keep_processing_instructions = l.keep_processing_instructions,
      .keep_comments = l.keep_comments,
      .drop_whitespace_text = l.drop_whitespace_text,
      .names = {},
      .handler = nullptr,
  };
}

std::optional<XmlError> check_input(std::string_view input, std::uint64_t max_bytes,
                                    DocTypePolicy doctype, bool prescan) {
  if (input.size() > max_bytes) return limit_error(XmlErrorKind::TooLarge, max_bytes);
  if (prescan && xml_scan_doctype(input, doctype))
    return detail::make_error(XmlErrorKind::DocTypeRefused);
  return std::nullopt;
}

BuildResult build(std::string_view input, const detail::ReaderOptions& ro, const BuildOptions& bo) {
  const XmlDecodedText decoded = xml_decode_input(input);
  XmlEventReader reader(decoded.text(), ro);
  return TreeBuilder(bo).run(reader);
}

}  // namespace

std::string format_xml_error(const XmlError& e) {
  switch (e.kind) {
    case XmlErrorKind::TooLarge:
      return fmt::format("the XML is larger than {} bytes", e.value);
    case XmlErrorKind::TooDeep:
      return e.reduced_form ? fmt::format("XML elements nest deeper than {} levels", e.value)
                            : fmt::format("XML elements are nested deeper than {} levels", e.value);
    case XmlErrorKind::TooManyNodes:
      return fmt::format("the XML holds more than {} nodes", e.value);
    case XmlErrorKind::TooManyElements:
      return fmt::format("the XML holds more than {} elements", e.value);
    case XmlErrorKind::TooManyAttributesOnElement:
      return fmt::format("an XML element has more than {} attributes", e.value);
    case XmlErrorKind::TooManyAttributes:
      return fmt::format("the XML holds more than {} attributes", e.value);
    case XmlErrorKind::DocTypeRefused:
      return "the XML has a document type declaration, which is not accepted";
    case XmlErrorKind::UndefinedEntity:
      return fmt::format("the entity `&{};` at byte {} is not defined", e.text, e.value);
    case XmlErrorKind::InvalidUtf8:
      return fmt::format("the XML is not valid UTF-8 at byte {}", e.value);
    case XmlErrorKind::Malformed:
      return fmt::format("malformed XML at byte {}: {}", e.value, e.text);
    case XmlErrorKind::NoRoot:
      return "the XML has no root element";
  }
  return "the XML is not readable";
}

std::expected<XmlElement, XmlError> parse_xml_tree(std::string_view input,
                                                   const XmlLimits& limits) {
  if (auto refused = check_input(input, limits.max_bytes, limits.doctype, true))
    return std::unexpected(std::move(*refused));
  BuildResult r = build(input, reader_options(limits), build_options(limits));
  if (r.error) return std::unexpected(std::move(*r.error));
  return std::move(*r.root);
}

std::expected<XmlElement, XmlError> parse_xml_tree_reduced(std::string_view input,
                                                           const XmlReducedLimits& l) {
  if (auto refused = check_input(input, l.max_bytes, l.doctype, false)) {
    refused->reduced_form = true;
    return std::unexpected(std::move(*refused));
  }
  const detail::ReaderOptions ro{
      .namespace_mode = l.namespace_mode,
      .prefix_table = l.prefix_table,
      .max_depth = l.max_depth,
      .max_attributes_per_element = l.max_attributes_per_element,
      .keep_namespace_declarations = l.keep_namespace_declarations,
      .strict = l.strict,
      .check_end_tags = false,
      .undefined_entities = l.undefined_entities,
      .doctype = l.doctype,
      .end_names = false,
      .reduced = true,
  };
  const BuildOptions bo{
      .max_nodes = l.max_nodes,
      .max_elements = kXmlNoLimit,
      .max_attributes_total = l.max_attributes_total,
      .detach_depth = l.detach_depth,
      .strict = l.strict,
      .keep_cdata = l.keep_cdata,
      .keep_processing_instructions = l.keep_processing_instructions,
      .keep_comments = l.keep_comments,
      .drop_whitespace_text = l.drop_whitespace_text,
      .names = {},
      .handler = nullptr,
  };
  BuildResult r = build(input, ro, bo);
  if (r.error) {
    r.error->reduced_form = true;
    return std::unexpected(std::move(*r.error));
  }
  return std::move(*r.root);
}

XmlStreamResult parse_xml_tree_streaming(std::string_view input, const XmlLimits& limits,
                                         std::span<const std::string> names,
                                         const std::function<void(XmlElement&&)>& handler) {
  if (auto refused = check_input(input, limits.max_bytes, limits.doctype, true))
    return XmlStreamResult{std::nullopt, std::move(refused)};
  BuildOptions bo = build_options(limits);
  bo.names = names;
  bo.handler = &handler;
  BuildResult r = build(input, reader_options(limits), bo);
  return XmlStreamResult{std::move(r.root), std::move(r.error)};
}

}  // namespace vexil::xml

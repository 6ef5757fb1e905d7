#pragma once
// XML element trees and the parser that builds them from untrusted bytes.
//
// Every caller states all limits and options in an XmlLimits; nothing has a default. Input is
// UTF-8 or UTF-16 (sniffed by xml_decode_input); there is no DTD processing and no entity
// expansion beyond the predefined and character references. Byte positions in errors are
// 0-based offsets into the decoded UTF-8 text.
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace vexil::xml {

struct XmlNode;

struct XmlAttribute {
  std::string name;   // per namespace_mode
  std::string value;  // normalised, references resolved
  friend bool operator==(const XmlAttribute&, const XmlAttribute&) = default;
};

// One element owning its subtree. Copying and destruction walk the tree with explicit stacks, so
// any depth is safe.
struct XmlElement {
  std::string name;
  std::vector<XmlAttribute> attributes;
  std::vector<XmlNode> children;

  // Defined below, once XmlNode is complete.
  XmlElement();
  explicit XmlElement(std::string element_name);
  XmlElement(const XmlElement& other);
  XmlElement(XmlElement&&) noexcept;
  XmlElement& operator=(const XmlElement& other);
  XmlElement& operator=(XmlElement&& other) noexcept;
  ~XmlElement();
};

struct XmlText {
  std::string text;
  friend bool operator==(const XmlText&, const XmlText&) = default;
};
struct XmlCData {
  std::string text;
  friend bool operator==(const XmlCData&, const XmlCData&) = default;
};
struct XmlProcessingInstruction {
  std::string target;
  std::string data;
  friend bool operator==(const XmlProcessingInstruction&,
                         const XmlProcessingInstruction&) = default;
};
struct XmlComment {
  std::string text;
  friend bool operator==(const XmlComment&, const XmlComment&) = default;
};

struct XmlNode {
  std::variant<XmlElement, XmlText, XmlCData, XmlProcessingInstruction, XmlComment> value;

  bool is_element() const noexcept { return std::holds_alternative<XmlElement>(value); }
  const XmlElement* element() const noexcept { return std::get_if<XmlElement>(&value); }
  XmlElement* element() noexcept { return std::get_if<XmlElement>(&value); }
  const XmlText* text() const noexcept { return std::get_if<XmlText>(&value); }
  const XmlCData* cdata() const noexcept { return std::get_if<XmlCData>(&value); }
  const XmlProcessingInstruction* processing_instruction() const noexcept {
    return std::get_if<XmlProcessingInstruction>(&value);
  }
  const XmlComment* comment() const noexcept { return std::get_if<XmlComment>(&value); }
};

inline XmlElement::XmlElement() = default;
inline XmlElement::XmlElement(std::string element_name) : name(std::move(element_name)) {}
inline XmlElement::XmlElement(XmlElement&&) noexcept = default;

enum class NamespaceMode : std::uint8_t { AsWritten = 0, LocalNames = 1, CanonicalPrefixes = 2 };
enum class UndefinedEntities : std::uint8_t { Drop = 0, KeepLiteral = 1, Error = 2 };
enum class DocTypePolicy : std::uint8_t { Accept = 0, RefuseInternalSubset = 1, Refuse = 2 };

// One namespace binding in scope: (prefix, URI); the empty prefix is the default namespace.
struct XmlNamespaceBinding {
  std::string prefix;
  std::string uri;
};

// Maps namespace URIs to the prefixes a caller wants to see (CanonicalPrefixes). Read-only during
// a parse; the hooks run on the parsing thread in document order.
struct XmlPrefixTable {
  // (prefix, URI); the first pair holding a URI wins; a prefix may be empty.
  std::vector<std::pair<std::string, std::string>> entries;
  std::string fallback_prefix;
  // (prefix chosen so far, URI, local name, parent's resulting name or nullopt for the root) ->
  // a replacement prefix, or nullopt to keep it.
  std::function<std::optional<std::string>(std::string_view, std::string_view, std::string_view,
                                           std::optional<std::string_view>)>
      element_hook;
  // (element's resulting name, attribute's resulting name, decoded value, bindings in scope from
  // outermost to innermost) -> a replacement value, or nullopt to keep it.
  std::function<std::optional<std::string>(std::string_view, std::string_view, std::string_view,
                                           std::span<const XmlNamespaceBinding>)>
      attribute_hook;
};

inline constexpr std::uint64_t kXmlNoLimit = ~std::uint64_t{0};

struct XmlLimits {
  NamespaceMode namespace_mode;
  const XmlPrefixTable* prefix_table;  // CanonicalPrefixes only; null reads as an empty table
  std::uint64_t max_bytes;             // input bytes before decoding
  std::uint64_t max_depth;             // open elements at once; the root is depth 1
  std::uint64_t max_nodes;
  std::uint64_t max_elements;  // start tags; kXmlNoLimit for none
  std::uint64_t max_attributes_per_element;
  std::uint64_t max_attributes_total;
  std::uint64_t detach_depth;  // streaming only
  bool keep_namespace_declarations;
  bool strict;
  bool check_end_tags;
  bool keep_cdata;
  bool keep_processing_instructions;
  bool keep_comments;
  bool drop_whitespace_text;
  UndefinedEntities undefined_entities;
  DocTypePolicy doctype;
};

// The limits of the reduced parser used for encryption descriptors: no element cap and no
// end-tag check short of strict.
struct XmlReducedLimits {
  NamespaceMode namespace_mode;
  const XmlPrefixTable* prefix_table;
  std::uint64_t max_bytes;
  std::uint64_t max_depth;
  std::uint64_t max_nodes;
  std::uint64_t max_attributes_per_element;
  std::uint64_t max_attributes_total;
  std::uint64_t detach_depth;
  bool keep_namespace_declarations;
  bool strict;
  bool keep_cdata;
  bool keep_processing_instructions;
  bool keep_comments;
  bool drop_whitespace_text;
  UndefinedEntities undefined_entities;
  DocTypePolicy doctype;
};

enum class XmlErrorKind : std::uint8_t {
  TooLarge = 0,
  TooDeep = 1,
  TooManyNodes = 2,
  TooManyElements = 3,
  TooManyAttributesOnElement = 4,
  TooManyAttributes = 5,
  DocTypeRefused = 6,
  UndefinedEntity = 7,
  InvalidUtf8 = 8,
  Malformed = 9,
  NoRoot = 10,
};

struct XmlError {
  XmlErrorKind kind = XmlErrorKind::NoRoot;
  std::uint64_t value = 0;    // the limit for limit kinds, else the byte position
  std::string text;           // UndefinedEntity: the name; Malformed: the detail
  bool reduced_form = false;  // raised by the reduced parser (its depth wording differs)
  friend bool operator==(const XmlError&, const XmlError&) = default;
};

std::string format_xml_error(const XmlError& error);

// Parses a whole document; on error no part of the tree is returned.
std::expected<XmlElement, XmlError> parse_xml_tree(std::string_view input, const XmlLimits& limits);

// The reduced form: no pre-scan (a DOCTYPE is judged when reached), no repeated-attribute
// checks, namespaces followed only with CanonicalPrefixes, end tags checked only with strict.
std::expected<XmlElement, XmlError> parse_xml_tree_reduced(std::string_view input,
                                                           const XmlReducedLimits& limits);

struct XmlStreamResult {
  std::optional<XmlElement> root;  // as far as it was built
  std::optional<XmlError> error;
};

// Like parse_xml_tree, but every element named in `names` whose parent is at depth
// <= detach_depth is moved to `handler` when it closes instead of being attached.
XmlStreamResult parse_xml_tree_streaming(std::string_view input, const XmlLimits& limits,
                                         std::span<const std::string> names,
                                         const std::function<void(XmlElement&&)>& handler);

enum class XmlEventKind : std::uint8_t { Start, End, Text, CData, ProcessingInstruction, Comment };

struct XmlEvent {
  XmlEventKind kind = XmlEventKind::Text;
  std::string name;                      // Start, End (may be empty), ProcessingInstruction target
  std::vector<XmlAttribute> attributes;  // Start
  std::string text;                      // Text, CData, Comment, ProcessingInstruction data
  std::uint64_t position = 0;            // byte offset of the construct's first byte
};

namespace detail {
struct EventReaderState;
struct ReaderOptions;
}  // namespace detail

enum class XmlEndNames : std::uint8_t { Omit, Report };

// Pull reader over text already decoded by xml_decode_input; the text must outlive the reader.
// Applies the well-formedness rules, names, namespaces, max_depth and
// max_attributes_per_element; counting, keep flags and text merging are the tree builder's.
class XmlEventReader {
 public:
  XmlEventReader(std::string_view decoded, const XmlLimits& limits, XmlEndNames end_names);
  // The parsers of this library use this form (it also serves the reduced rules).
  XmlEventReader(std::string_view decoded, const detail::ReaderOptions& options);
  XmlEventReader(XmlEventReader&&) noexcept;
  XmlEventReader& operator=(XmlEventReader&&) noexcept;
  ~XmlEventReader();

  // Fills `out` and returns true, returns false at the end of the document, or an error.
  // Strings in `out` are reused between calls.
  std::expected<bool, XmlError> next(XmlEvent& out);
  // Elements open at the moment.
  std::size_t depth() const noexcept;

 private:
  std::unique_ptr<detail::EventReaderState> state_;
};

// The next event, nullopt at the end of the document, or the error that ends the reading.
std::expected<std::optional<XmlEvent>, XmlError> xml_next_event(XmlEventReader& reader);

// The decoded value of one attribute: line ends to spaces, references resolved.
// `position` is the byte offset of the raw value's first byte, for error positions.
std::expected<std::string, XmlError> xml_attribute_value(std::string_view raw,
                                                         const XmlLimits& limits,
                                                         std::uint64_t position);

}  // namespace vexil::xml

#include "vexil/xlsx/namespaces.h"

#include <algorithm>
#include <array>

#include "base/unicode.h"
#include "base/utf8.h"

namespace vexil::xlsx {
namespace {

constexpr std::string_view kXmlNamespace = "http://www.w3.org/XML/1998/namespace";

constexpr std::array<CanonicalNamespace, 52> kTable{{
    {"", "http://schemas.openxmlformats.org/spreadsheetml/2006/main"},
    {"", "http://purl.oclc.org/ooxml/spreadsheetml/main"},
    {"r", "http://schemas.openxmlformats.org/officeDocument/2006/relationships"},
    {"r", "http://purl.oclc.org/ooxml/officeDocument/relationships"},
    {"mc", "http://schemas.openxmlformats.org/markup-compatibility/2006"},
    {"x12ac", "http://schemas.microsoft.com/office/spreadsheetml/2011/1/ac"},
    {"x14ac", "http://schemas.microsoft.com/office/spreadsheetml/2009/9/ac"},
    {"x14", "http://schemas.microsoft.com/office/spreadsheetml/2009/9/main"},
    {"x15ac", "http://schemas.microsoft.com/office/spreadsheetml/2010/11/ac"},
    {"x15", "http://schemas.microsoft.com/office/spreadsheetml/2010/11/main"},
    {"x16r2", "http://schemas.microsoft.com/office/spreadsheetml/2015/02/main"},
    {"xr", "http://schemas.microsoft.com/office/spreadsheetml/2014/revision"},
    {"xr2", "http://schemas.microsoft.com/office/spreadsheetml/2015/revision2"},
    {"xr3", "http://schemas.microsoft.com/office/spreadsheetml/2016/revision3"},
    {"xr4", "http://schemas.microsoft.com/office/spreadsheetml/2016/revision4"},
    {"xr5", "http://schemas.microsoft.com/office/spreadsheetml/2016/revision5"},
    {"xr6", "http://schemas.microsoft.com/office/spreadsheetml/2016/revision6"},
    {"xr7", "http://schemas.microsoft.com/office/spreadsheetml/2016/revision7"},
    {"xr8", "http://schemas.microsoft.com/office/spreadsheetml/2016/revision8"},
    {"xr9", "http://schemas.microsoft.com/office/spreadsheetml/2016/revision9"},
    {"xr10", "http://schemas.microsoft.com/office/spreadsheetml/2016/revision10"},
    {"xm", "http://schemas.microsoft.com/office/excel/2006/main"},
    {"xda", "http://schemas.microsoft.com/office/spreadsheetml/2017/dynamicarray"},
    {"rv", "http://schemas.microsoft.com/office/spreadsheetml/2017/richdata"},
    {"rvrel", "http://schemas.microsoft.com/office/spreadsheetml/2022/richvaluerel"},
    {"xcalcf", "http://schemas.microsoft.com/office/spreadsheetml/2018/calcfeatures"},
    {"x18tc", "http://schemas.microsoft.com/office/spreadsheetml/2018/threadedcomments"},
    {"xpdl", "http://schemas.microsoft.com/office/spreadsheetml/2016/pivotdefaultlayout"},
    {"xfpb", "http://schemas.microsoft.com/office/spreadsheetml/2022/featurepropertybag"},
    {"xpy", "http://schemas.microsoft.com/office/spreadsheetml/2023/python"},
    {"a", "http://schemas.openxmlformats.org/drawingml/2006/main"},
    {"a", "http://purl.oclc.org/ooxml/drawingml/main"},
    {"xdr", "http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing"},
    {"xdr", "http://purl.oclc.org/ooxml/drawingml/spreadsheetDrawing"},
    {"c", "http://schemas.openxmlformats.org/drawingml/2006/chart"},
    {"c", "http://purl.oclc.org/ooxml/drawingml/chart"},
    {"cx", "http://schemas.microsoft.com/office/drawing/2014/chartex"},
    {"pic", "http://schemas.openxmlformats.org/drawingml/2006/picture"},
    {"a14", "http://schemas.microsoft.com/office/drawing/2010/main"},
    {"a16", "http://schemas.microsoft.com/office/drawing/2014/main"},
    {"asvg", "http://schemas.microsoft.com/office/drawing/2016/SVG/main"},
    {"aink", "http://schemas.microsoft.com/office/drawing/2016/ink"},
    {"am3d", "http://schemas.microsoft.com/office/drawing/2017/model3d"},
    {"cx1", "http://schemas.microsoft.com/office/drawing/2015/9/8/chartex"},
    {"cx2", "http://schemas.microsoft.com/office/drawing/2015/10/21/chartex"},
    {"cx3", "http://schemas.microsoft.com/office/drawing/2016/5/9/chartex"},
    {"cx4", "http://schemas.microsoft.com/office/drawing/2016/5/10/chartex"},
    {"dgm", "http://schemas.openxmlformats.org/drawingml/2006/diagram"},
    {"v", "urn:schemas-microsoft-com:vml"},
    {"o", "urn:schemas-microsoft-com:office:office"},
    {"x", "urn:schemas-microsoft-com:office:excel"},
    {"xsi", "http://www.w3.org/2001/XMLSchema-instance"},
}};

bool is_mc_list_attribute(std::string_view element, std::string_view attribute) noexcept {
  return attribute == "mc:Ignorable" || attribute == "mc:ProcessContent" ||
         attribute == "mc:MustUnderstand" || attribute == "mc:PreserveElements" ||
         attribute == "mc:PreserveAttributes" ||
         (attribute == "Requires" && element == "mc:Choice");
}

// Pieces of a value split at Unicode white space, empty pieces dropped.
template <typename Fn>
void for_each_piece(std::string_view value, Fn&& fn) {
  std::size_t i = 0;
  std::size_t start = std::string_view::npos;
  while (i < value.size()) {
    const std::size_t at = i;
    const char32_t c = base::utf8_next(value, i);
    if (base::is_white_space(c)) {
      if (start != std::string_view::npos) fn(value.substr(start, at - start));
      start = std::string_view::npos;
    } else if (start == std::string_view::npos) {
      start = at;
    }
  }
  if (start != std::string_view::npos) fn(value.substr(start));
}

std::string_view prefix_of(std::string_view name) noexcept {
  const std::size_t colon = name.find(':');
  return colon == std::string_view::npos ? std::string_view{} : name.substr(0, colon);
}

const xml::XmlPrefixTable& part_prefix_table() {
  static const xml::XmlPrefixTable table = [] {
    xml::XmlPrefixTable t;
    for (const auto& row : kTable) t.entries.emplace_back(row.prefix, row.uri);
    t.fallback_prefix = std::string(kUnknownNamespaceMarker);
    t.attribute_hook = &mc_rewrite_prefix_list;
    return t;
  }();
  return table;
}

}  // namespace

std::span<const CanonicalNamespace> xlsx_canonical_namespaces() noexcept { return kTable; }

std::optional<std::string> xlsx_map_prefix(std::string_view piece,
                                           std::span<const xml::XmlNamespaceBinding> declarations,
                                           PrefixMapMode mode) {
  const std::size_t colon = piece.find(':');
  const std::string_view prefix = colon == std::string_view::npos ? piece : piece.substr(0, colon);
  const bool has_local = colon != std::string_view::npos;
  const std::string_view local = has_local ? piece.substr(colon + 1) : std::string_view{};

  std::string_view canonical = kUnknownNamespaceMarker;
  std::string_view uri;
  if (prefix == "xml") {
    uri = kXmlNamespace;
  } else {
    for (auto it = declarations.rbegin(); it != declarations.rend(); ++it) {
      if (it->prefix == prefix) {
        uri = it->uri;
        break;
      }
    }
  }
  if (!uri.empty()) {
    const auto row = std::ranges::find(kTable, uri, &CanonicalNamespace::uri);
    if (row != kTable.end())
      canonical = row->prefix;
    else if (uri == kXmlNamespace)
      canonical = "xml";
  }
  if (mode == PrefixMapMode::Requires) return std::string(canonical);
  if (canonical.empty() || canonical == kUnknownNamespaceMarker) return std::nullopt;
  std::string out(canonical);
  if (has_local) {
    out += ':';
    out += local;
  }
  return out;
}

std::optional<std::string> mc_rewrite_prefix_list(
    std::string_view element, std::string_view attribute, std::string_view value,
    std::span<const xml::XmlNamespaceBinding> declarations) {
  if (!is_mc_list_attribute(element, attribute)) return std::nullopt;
  const PrefixMapMode mode =
      attribute == "Requires" ? PrefixMapMode::Requires : PrefixMapMode::List;
  std::string out;
  for_each_piece(value, [&](std::string_view piece) {
    if (auto mapped = xlsx_map_prefix(piece, declarations, mode)) {
      if (!out.empty()) out += ' ';
      out += *mapped;
    }
  });
  return out;
}

xml::XmlLimits xlsx_part_xml_options(const ReadLimits& limits) {
  return xml::XmlLimits{
      .namespace_mode = xml::NamespaceMode::CanonicalPrefixes,
      .prefix_table = &part_prefix_table(),
      .max_bytes = limits.xml_max_bytes,
      .max_depth = limits.xml_max_depth,
      .max_nodes = limits.xml_max_nodes,
      .max_elements = limits.xml_max_elements,
      .max_attributes_per_element = limits.xml_max_attributes_per_element,
      .max_attributes_total = limits.xml_max_attributes,
      // Shared strings are converted when they close as children or grandchildren of the root.
      .detach_depth = 2,
      .keep_namespace_declarations = false,
      // Package parts are held to well-formedness: a damaged part is reported, not guessed at.
      .strict = true,
      .check_end_tags = true,
      .keep_cdata = false,
      .keep_processing_instructions = false,
      .keep_comments = false,
      .drop_whitespace_text = false,
      .undefined_entities = xml::UndefinedEntities::KeepLiteral,
      .doctype = xml::DocTypePolicy::Accept,
  };
}

void xlsx_prune_alternate_content(xml::XmlElement& root) {
  // Explicit stack: element trees may be deep.
  std::vector<xml::XmlElement*> stack{&root};
  std::vector<xml::XmlElement*> order;
  while (!stack.empty()) {
    xml::XmlElement* element = stack.back();
    stack.pop_back();
    std::erase_if(element->children, [](const xml::XmlNode& node) {
      const xml::XmlElement* child = node.element();
      if (!child || child->name != "mc:Choice") return false;
      for (const auto& attribute : child->attributes) {
        if (attribute.name != "Requires") continue;
        bool unknown = false;
        for_each_piece(attribute.value, [&](std::string_view piece) {
          unknown = unknown || piece == kUnknownNamespaceMarker;
        });
        return unknown;
      }
      return false;
    });
    order.push_back(element);
    for (auto& node : element->children)
      if (xml::XmlElement* child = node.element()) stack.push_back(child);
  }
  // Children before parents, so an alternate content emptied below is seen empty here.
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    std::erase_if((*it)->children, [](const xml::XmlNode& node) {
      const xml::XmlElement* child = node.element();
      if (!child || child->name != "mc:AlternateContent") return false;
      return std::ranges::none_of(child->children,
                                  [](const xml::XmlNode& n) { return n.is_element(); });
    });
  }
}

void xlsx_collect_used_prefixes(const xml::XmlElement& root, std::vector<std::string>& prefixes) {
  std::vector<const xml::XmlElement*> stack{&root};
  while (!stack.empty()) {
    const xml::XmlElement* element = stack.back();
    stack.pop_back();
    if (element->name.find(':') != std::string::npos)
      prefixes.emplace_back(prefix_of(element->name));
    for (const auto& attribute : element->attributes) {
      if (attribute.name.find(':') != std::string::npos)
        prefixes.emplace_back(prefix_of(attribute.name));
      if (is_mc_list_attribute(element->name, attribute.name)) {
        for_each_piece(attribute.value, [&](std::string_view piece) {
          const std::size_t colon = piece.find(':');
          prefixes.emplace_back(colon == std::string_view::npos ? piece : piece.substr(0, colon));
        });
      }
    }
    // Document order: push children last-first.
    for (auto it = element->children.rbegin(); it != element->children.rend(); ++it)
      if (const xml::XmlElement* child = it->element()) stack.push_back(child);
  }
}

void xlsx_declare_namespaces(xml::XmlElement& root, std::span<const std::string> extra_prefixes) {
  xlsx_prune_alternate_content(root);
  std::vector<std::string> used(extra_prefixes.begin(), extra_prefixes.end());
  xlsx_collect_used_prefixes(root, used);
  std::vector<xml::XmlAttribute> attributes;
  attributes.push_back({"xmlns", std::string(kSpreadsheetMlNamespace)});
  for (const auto& row : kTable) {
    if (row.prefix.empty() || std::ranges::find(used, row.prefix) == used.end()) continue;
    std::string name = "xmlns:" + std::string(row.prefix);
    if (std::ranges::find(attributes, name, &xml::XmlAttribute::name) != attributes.end()) continue;
    attributes.push_back({std::move(name), std::string(row.uri)});
  }
  for (auto& attribute : root.attributes) {
    if (attribute.name == "xmlns" || attribute.name.starts_with("xmlns:")) continue;
    attributes.push_back(std::move(attribute));
  }
  root.attributes = std::move(attributes);
}

}  // namespace vexil::xlsx

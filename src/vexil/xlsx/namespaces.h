#pragma once
// One fixed prefix per namespace. Parts are parsed with the canonical table so readers compare
// names like "r:id" exactly; builders prune markup-compatibility choices that required unknown
// namespaces and regenerate the root's declarations from the prefixes the tree uses.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vexil/xlsx/limits.h"
#include "vexil/xml/tree.h"

namespace vexil::xlsx {

struct CanonicalNamespace {
  std::string_view prefix;  // empty for the SpreadsheetML main namespace
  std::string_view uri;
};

// The canonical table in its fixed order; the first row of a prefix is its transitional form.
std::span<const CanonicalNamespace> xlsx_canonical_namespaces() noexcept;

inline constexpr std::string_view kSpreadsheetMlNamespace =
    "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
// The prefix given to namespaces outside the table.
inline constexpr std::string_view kUnknownNamespaceMarker = "?";

enum class PrefixMapMode : bool { List, Requires };

// Maps one piece ("prefix" or "prefix:name") of a markup-compatibility value through the
// declarations in scope (outermost first). List mode gives nothing for the main namespace or an
// unknown one; requires mode gives the bare canonical prefix, "?" included.
std::optional<std::string> xlsx_map_prefix(std::string_view piece,
                                           std::span<const xml::XmlNamespaceBinding> declarations,
                                           PrefixMapMode mode);

// The attribute hook of every part parse: rewrites the prefix lists of mc:Ignorable and its
// siblings, and Requires on mc:Choice; nullopt for every other attribute.
std::optional<std::string> mc_rewrite_prefix_list(
    std::string_view element, std::string_view attribute, std::string_view value,
    std::span<const xml::XmlNamespaceBinding> declarations);

// The XML options of every SpreadsheetML part of a package.
xml::XmlLimits xlsx_part_xml_options(const ReadLimits& limits);

// Removes mc:Choice elements whose Requires names "?", then alternate contents left empty.
void xlsx_prune_alternate_content(xml::XmlElement& element);
// Appends the prefixes of element and attribute names and of markup-compatibility lists.
void xlsx_collect_used_prefixes(const xml::XmlElement& element, std::vector<std::string>& prefixes);
// Rewrites the root's declarations: xmlns first, then every used canonical prefix in table order,
// then the root's other attributes in their order.
void xlsx_declare_namespaces(xml::XmlElement& root, std::span<const std::string> extra_prefixes);

}  // namespace vexil::xlsx

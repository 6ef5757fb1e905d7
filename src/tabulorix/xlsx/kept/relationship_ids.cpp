#include "tabulorix/xlsx/kept/relationship_ids.h"

#include <vector>

#include "base/hash.h"
#include "base/utf8.h"
#include "vexil/xml/rewrite.h"
#include "vexil/xml/write.h"

namespace tabulorix::xlsx {
namespace {

constexpr std::string_view kTransitional =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr std::string_view kStrict = "http://purl.oclc.org/ooxml/officeDocument/relationships";

}  // namespace

std::optional<std::string> remap_part_relationship_ids(std::string_view text,
                                                       const RelationshipIdReplacer& replace) {
  // Prefixes once declared for the relationships namespace stay known for the rest of the text.
  base::FlatSet<std::string> prefixes;
  return vexil::xml::xml_rewrite_start_tags(
      text, kMaxKeptXmlDepth,
      [&](std::string_view name, std::span<const vexil::xml::XmlRawAttribute> attributes,
          bool self_closing, std::string_view raw) -> std::optional<std::string> {
        for (const auto& a : attributes)
          if (a.name.starts_with("xmlns:") && (a.value == kTransitional || a.value == kStrict))
            prefixes.insert(std::string(a.name.substr(6)));
        bool changes = false;
        for (const auto& a : attributes) {
          const auto colon = a.name.find(':');
          if (!a.name.starts_with("xmlns") && colon != std::string_view::npos &&
              prefixes.contains(std::string(a.name.substr(0, colon))))
            changes = true;
        }
        if (!changes) return std::string(raw);
        std::string tag = "<" + std::string(name);
        for (const auto& a : attributes) {
          tag += ' ';
          tag += a.name;
          tag += "=\"";
          const auto colon = a.name.find(':');
          if (!a.name.starts_with("xmlns") && colon != std::string_view::npos &&
              prefixes.contains(std::string(a.name.substr(0, colon)))) {
            if (!base::utf8_is_valid(a.value)) return std::nullopt;
            auto value = replace(a.value);
            if (!value) return std::nullopt;
            vexil::xml::xml_escape_attr_into(tag, *value);
          } else {
            tag += a.value;
          }
          tag += '"';
        }
        tag += self_closing ? "/>" : ">";
        return tag;
      });
}

}  // namespace tabulorix::xlsx

#include "tabulorix/xlsx/read/checkbox_bags.h"

#include <optional>

#include "base/unicode.h"
#include "tabulorix/xlsx/read/detail/style_attrs.h"
#include "vexil/xml/access.h"

namespace tabulorix::xlsx {
namespace {

using vexil::xml::XmlElement;
using namespace detail;

std::optional<std::uint32_t> bag_number(const XmlElement& bag_id) {
  return vexil::xml::parse_xml_u32(vexil::xml::xml_text(bag_id).view());
}

// The bag named by the first `bagId` of `bag` whose k is `key`, when it has the given type.
const XmlElement* linked_bag(const XmlElement& bag, std::string_view key,
                             const std::vector<const XmlElement*>& bags, std::string_view type) {
  const XmlElement* link = nullptr;
  for_each_style_child(bag, "bagId", [&](const XmlElement& b) {
    if (!link && style_attr(b, "k") == key) link = &b;
  });
  if (!link) return nullptr;
  const auto n = bag_number(*link);
  if (!n || *n >= bags.size() || style_attr(*bags[*n], "type") != type) return nullptr;
  return bags[*n];
}

bool leads_to_checkbox(const XmlElement& mapped, const std::vector<const XmlElement*>& bags) {
  const auto d = bag_number(mapped);
  if (!d || *d >= bags.size() || style_attr(*bags[*d], "type") != "XFComplement") return false;
  const XmlElement* controls = linked_bag(*bags[*d], "XFControls", bags, "XFControls");
  return controls && linked_bag(*controls, "CellControl", bags, "Checkbox");
}

}  // namespace

std::vector<bool> read_feature_property_bags(const XmlElement& root) {
  std::vector<const XmlElement*> bags;
  for_each_style_child(root, "bag", [&](const XmlElement& b) { bags.push_back(&b); });
  const XmlElement* complements = nullptr;
  for (const XmlElement* b : bags)
    if (style_attr(*b, "type") == "XFComplements") {
      complements = b;
      break;
    }
  if (!complements) return {};
  const XmlElement* mapped = nullptr;
  for_each_style_child(*complements, "a", [&](const XmlElement& a) {
    if (!mapped && style_attr(a, "k") == "MappedFeaturePropertyBags") mapped = &a;
  });
  if (!mapped) return {};
  std::vector<bool> flags;
  for_each_style_child(*mapped, "bagId", [&](const XmlElement& id) {
    if (flags.size() < kMaxMappedBags) flags.push_back(leads_to_checkbox(id, bags));
  });
  return flags;
}

bool xf_is_checkbox(const XmlElement& xf, const std::vector<bool>& flags) {
  const XmlElement* ext_list = style_child(xf, "extLst");
  if (!ext_list) return false;
  bool found = false;
  for_each_style_child(*ext_list, "ext", [&](const XmlElement& ext) {
    if (found) return;
    const auto uri = style_attr(ext, "uri");
    if (!uri || !base::ascii_eq_ignore_case(*uri, kXfComplementExtUri)) return;
    const XmlElement* complement = style_child(ext, "xfComplement");
    if (!complement) return;
    const auto i = style_attr_u32(*complement, "i");
    found = i && *i < flags.size() && flags[*i];
  });
  return found;
}

std::string feature_property_bag_part_text() {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<FeaturePropertyBags "
      "xmlns=\"";
  out += kFeaturePropertyBagNamespace;
  out +=
      "\" count=\"4\"><bag type=\"Checkbox\"/><bag type=\"XFControls\"><bagId "
      "k=\"CellControl\">0</bagId></bag><bag type=\"XFComplement\"><bagId "
      "k=\"XFControls\">1</bagId></bag><bag type=\"XFComplements\" "
      "extRef=\"XFComplementsMapperExtRef\"><a k=\"MappedFeaturePropertyBags\"><bagId>2</bagId></"
      "a></bag></FeaturePropertyBags>";
  return out;
}

std::string checkbox_xf_extension_xml() {
  std::string out = "<extLst><ext uri=\"";
  out += kXfComplementExtUri;
  out += "\" xmlns:xfpb=\"";
  out += kFeaturePropertyBagNamespace;
  out += "\"><xfpb:xfComplement i=\"0\"/></ext></extLst>";
  return out;
}

}  // namespace tabulorix::xlsx

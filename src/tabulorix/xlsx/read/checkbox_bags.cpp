#include "tabulorix/xlsx/read/checkbox_bags.h"

#include "base/unicode.h"
#include "tabulorix/xlsx/read/detail/style_attrs.h"
#include "tabulorix/xlsx/read/select.h"

namespace tabulorix::xlsx {
using detail::for_each_child;

std::vector<bool> read_feature_property_bags(const XlsxElement& root) {
  const ElementRefs bags = select_children(root.children, "bag");
  const XlsxElement* complements = nullptr;
  for (const XlsxElement* b : bags)
    if (xml_attr(*b, "type") == "XFComplements") {
      complements = b;
      break;
    }
  if (!complements) return {};
  const XlsxElement* mapped = nullptr;
  for (const XlsxElement& a : complements->children)
    if (a.name == "a" && xml_attr(a, "k") == "MappedFeaturePropertyBags") {
      mapped = &a;
      break;
    }
  if (!mapped) return {};
  return checkbox_complements(select_children(mapped->children, "bagId", kMaxMappedBags), bags,
                              kMaxMappedBags);
}

bool xf_is_checkbox(const XlsxElement& xf, const std::vector<bool>& flags) {
  const XlsxElement* ext_list = xlsx_child(xf, "extLst");
  if (!ext_list) return false;
  bool found = false;
  for_each_child(*ext_list, "ext", [&](const XlsxElement& ext) {
    if (found) return;
    const auto uri = xml_attr(ext, "uri");
    if (!uri || !base::ascii_eq_ignore_case(*uri, kXfComplementExtUri)) return;
    const XlsxElement* complement = xlsx_child(ext, "xfComplement");
    if (!complement) return;
    const auto i = attr_u32(*complement, "i");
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

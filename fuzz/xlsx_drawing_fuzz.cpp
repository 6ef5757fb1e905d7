// Reads arbitrary text as a drawing part, builds the part again from what was read, and reads
// the built text: it must parse strictly and give the same anchor placements, in order, for every
// anchor whose anchored element can be written (texts lose the characters XML cannot carry).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "vexil/xlsx/drawing_anchors.h"
#include "vexil/xlsx/drawing_part.h"
#include "vexil/xlsx/namespaces.h"
#include "vexil/xml/write.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vexil::xlsx;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto options = xlsx_part_xml_options(kDefaultReadLimits);
  auto root = vexil::xml::parse_xml_tree(text, options);
  if (!root) return 0;

  XlsxDrawing drawing;
  drawing.root_attributes = root->attributes;
  drawing.items = xlsx_read_drawing_items(root->children);
  std::vector<XlsxAnchorPlacement> expected;
  bool comparable = true;
  for (const auto& item : drawing.items) {
    if (const auto* other = std::get_if<XlsxDrawingItem::Other>(&item.value)) {
      if (other->element.name == "mc:AlternateContent")
        (void)xlsx_read_alternate_content_anchors(other->element);
      continue;
    }
    const auto& anchor = std::get<XlsxDrawingItem::Anchor>(item.value).anchor;
    // Alternate content may be pruned away on writing, and an invalid name is not written.
    if (anchor.content.name == "mc:AlternateContent") comparable = false;
    if (!vexil::xml::is_valid_xml_name(anchor.content.name)) continue;
    expected.push_back(anchor.placement);
    // The lenient parse may keep characters XML cannot carry; the writer drops them.
    if (auto* two = std::get_if<XlsxAnchorPlacement::TwoCell>(&expected.back().value);
        two && two->edit_as) {
      std::string written;
      vexil::xml::xml_write_raw_text(written, *two->edit_as);
      two->edit_as = std::move(written);
    }
  }

  const std::string built = xlsx_build_drawing_part(drawing);
  auto strict = options;
  strict.strict = true;
  auto again = vexil::xml::parse_xml_tree(built, strict);
  if (!again) std::abort();
  if (!comparable) return 0;
  const auto anchors = xlsx_read_anchors(again->children);
  if (anchors.size() != expected.size()) std::abort();
  for (std::size_t i = 0; i < anchors.size(); ++i)
    if (!(anchors[i].placement == expected[i])) std::abort();
  return 0;
}

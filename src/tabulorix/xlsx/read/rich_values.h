#pragma once
// Small steps over elements that the package readers share: the rich-value index of each
// future-metadata block, and the kept `controls` element of a worksheet.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tabulorix/xlsx/read/part_xml.h"

namespace tabulorix::xlsx {

// One rich-value index per `bk` element (in order); none where the block names none.
std::vector<std::optional<std::uint32_t>> rich_value_indexes(std::span<const XlsxElement> blocks);

// A worksheet element the reader keeps as XML text for saving.
struct KeptSheetElement {
  std::string name;
  std::string xml;
};

// What the kept-parts reader knows while it rewrites kept elements.
struct KeptPartsContext {
  std::vector<std::uint32_t> control_ids;  // ids of the form controls read into the model
};

// The kept `controls` element rewritten for the controls the model now holds: none drops it.
std::optional<std::string> rewrite_kept_controls_xml(const std::string& xml,
                                                     const KeptPartsContext& context);
// Each "controls" entry through rewrite_kept_controls_xml; the others stay, in order.
std::vector<KeptSheetElement> rewrite_kept_controls(std::vector<KeptSheetElement> elements,
                                                    const KeptPartsContext& context);

}  // namespace tabulorix::xlsx

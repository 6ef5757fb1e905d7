#pragma once
// Cell checkboxes in a package. The model marks a checkbox cell by the number format "checkbox";
// a package marks its cell format instead with an extension that points, through a chain of
// feature property bags (XFComplement -> XFControls -> Checkbox), at a checkbox control.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tabulorix/xlsx/read/part_xml.h"

namespace tabulorix::xlsx {

inline constexpr std::string_view kFeaturePropertyBagPartName =
    "xl/featurePropertyBag/featurePropertyBag.xml";
inline constexpr std::string_view kFeaturePropertyBagContentType =
    "application/vnd.ms-excel.featurepropertybag+xml";
inline constexpr std::string_view kFeaturePropertyBagRelType =
    "http://schemas.microsoft.com/office/2022/11/relationships/FeaturePropertyBag";
inline constexpr std::string_view kFeaturePropertyBagTarget =
    "featurePropertyBag/featurePropertyBag.xml";
inline constexpr std::string_view kFeaturePropertyBagNamespace =
    "http://schemas.microsoft.com/office/spreadsheetml/2022/featurepropertybag";
// The uri of the xf extension that cites a mapped bag; compared without regard to letter case.
inline constexpr std::string_view kXfComplementExtUri = "{C7286773-470A-42A8-94C5-96B5CB345126}";
// Entries of the mapped array read at most; hostile parts must not make the flag list unbounded.
inline constexpr std::size_t kMaxMappedBags = 100'000;

// One flag per entry of the part's MappedFeaturePropertyBags array: whether the entry leads to a
// Checkbox bag. Empty when the part holds no such array.
std::vector<bool> read_feature_property_bags(const XlsxElement& root);

// Whether a cellXfs `xf` cites, through its extension, an entry whose flag is true.
bool xf_is_checkbox(const XlsxElement& xf, const std::vector<bool>& flags);

// The fixed part a save adds when some style is a checkbox: one mapped entry (index 0) leading
// through bags 2 and 1 to the Checkbox bag 0.
std::string feature_property_bag_part_text();
// The extension list written as the last child of a checkbox `xf`, citing entry 0.
std::string checkbox_xf_extension_xml();

}  // namespace tabulorix::xlsx

#pragma once
// A worksheet's protection and editable ranges, hyperlinks and sparkline groups on read.
// Hyperlinks are bounded per sheet: 8,192 characters each, 10,000 cells, 8,388,608 bytes.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "tabulorix/model/password_hash.h"
#include "tabulorix/model/sheet.h"
#include "tabulorix/xlsx/read/part_xml.h"
#include "vexil/opc/rels.h"
#include "vexil/xlsx/error.h"

namespace tabulorix::xlsx {

inline constexpr std::size_t kMaxHyperlinkChars = 8192;
inline constexpr std::uint64_t kMaxHyperlinkCells = 10'000;
inline constexpr std::uint64_t kMaxHyperlinkBytes = 8'388'608;

// The password of a protection element: a modern hash (algorithmName or hashValue present), the
// legacy 16-bit value of `password`, or none. A `password` that is no 16-bit hexadecimal number
// gives a modern hash with empty fields. `prefix` names prefixed attributes ("workbook" reads
// workbookAlgorithmName, …).
std::optional<model::PasswordHash> read_protection_hash(const XlsxElement& element,
                                                        std::string_view prefix = "");

// sheetProtection: the sheet becomes protected only when its `sheet` attribute is true.
void read_sheet_protection(const XlsxElement& element, model::Sheet& sheet);
// protectedRanges: one EditRange per child with a readable sqref.
void read_protected_ranges(const XlsxElement& element, model::Sheet& sheet);
// One sparklineGroups element of the extension list.
void read_sparkline_groups(const XlsxElement& element, const std::span<const std::uint32_t> palette,
                           model::Sheet& sheet);

struct HyperlinkCounters {
  std::uint64_t cells = 0;
  std::uint64_t bytes = 0;
};
struct HyperlinkRecord {
  core::RangeRef range;
  std::string relationship_id;
  std::string location;
  std::optional<std::string> tooltip;
};
// Puts one hyperlink on every cell of its range; false once the sheet may take no more.
bool add_sheet_hyperlink(vexil::xlsx::ReaderNotices& notices,
                         const vexil::opc::Relationships& relationships,
                         std::string_view sheet_name, const HyperlinkRecord& link,
                         HyperlinkCounters& counters, model::Sheet& sheet);
// Every hyperlink of the worksheet's hyperlinks elements, in order, within the limits.
void read_sheet_hyperlinks(vexil::xlsx::ReaderNotices& notices,
                           const vexil::opc::Relationships& relationships,
                           std::string_view sheet_name,
                           std::span<const XlsxElement* const> hyperlinks_elements,
                           model::Sheet& sheet);

}  // namespace tabulorix::xlsx

#pragma once
// Writing cells as HTML: the clipboard's table of a copied range and the pieces the web-page export
// shares with it (cell style text, direction, merge map, escaping).

#include <absl/hash/hash.h>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "base/hash.h"
#include "tabulorix/core/references.h"
#include "tabulorix/model/workbook.h"

namespace tabulorix::files {

// The clipboard table stays small enough to paste anywhere; larger copies carry text only.
inline constexpr std::size_t kMaxClipboardHtmlBytes = 4'194'304;
inline constexpr std::size_t kMaxClipboardPlainTextBytes = 4'194'304;
inline constexpr std::uint64_t kMaxClipboardHtmlCells = 10'000;
// Overlapping or huge merges cannot make the map expensive.
inline constexpr std::size_t kMaxMergeMapEntries = 1'000'000;

// The dir attribute of a cell.
enum class HtmlDir : std::uint8_t { None = 0, Auto = 1, Ltr = 2 };
// "", " dir=\"auto\"", " dir=\"ltr\"".
std::string_view html_dir_attribute(HtmlDir dir);

// A number on a right-to-left sheet reads left to right; anything else there, or a text with a
// right-to-left letter on a left-to-right sheet, lets the browser decide.
HtmlDir cell_text_direction(const model::Sheet& sheet, std::uint32_t row, std::uint32_t col,
                            std::string_view display_text);

// The style attribute's content of one cell: bold, italic, colour, background, text-align.
std::string cell_css(const model::Workbook& workbook, const model::Sheet& sheet, std::uint32_t row,
                     std::uint32_t col, HtmlDir dir);

// Every cell of the range that a merge covers, mapped to the merge's full range; none when the
// merges cover more than 4 × the range's cells or more than kMaxMergeMapEntries cells.
struct CellKeyHash {
  std::size_t operator()(const core::CellRef& c) const noexcept {
    return absl::Hash<std::uint64_t>{}((std::uint64_t{c.row} << 32) | c.col);
  }
};
using MergeMap = base::FlatMap<core::CellRef, core::RangeRef, CellKeyHash>;
std::optional<MergeMap> html_merge_map(const std::vector<core::RangeRef>& merges,
                                       const core::RangeRef& range);

// & < > " as entities (the title and the chart pictures).
std::string html_escape_text(std::string_view text);
// The same escape; none as soon as the output would pass `max_bytes`.
std::optional<std::string> escape_html_limited(std::string_view text, std::size_t max_bytes);

// Appends only when the buffer stays within kMaxClipboardHtmlBytes; true reports overflow.
bool append_capped(std::string& buffer, std::string_view bytes);

// The clipboard's HTML table of a range (hidden rows left out, merges at their anchors); none when
// the plain text is over 4 MiB, the range over 10,000 cells, the sheet missing, the merges too
// many or the table over 4 MiB. Never an error: the copy goes on with plain text only.
std::optional<std::string> write_html_table(const model::Workbook& workbook,
                                            std::size_t sheet_index, const core::RangeRef& range,
                                            std::size_t plain_text_length);

// The web page's limits: larger sheets are refused before any cell is read.
inline constexpr std::uint64_t kMaxPageRows = 100'001;
inline constexpr std::uint64_t kMaxPageCells = 4'000'000;
inline constexpr std::size_t kMaxPageBytes = 268'435'456;
inline constexpr std::size_t kMaxPageChartBytes = 67'108'864;

// The sheet as a complete web page: the used range with widths, heights, merges, styles and
// direction, and its pictures placed over the table. Charts are left out (one warning) until the
// chart engine draws them. An index past the last sheet gives empty text.
std::expected<std::string, std::string> export_html(const model::Workbook& workbook,
                                                    std::size_t sheet_index);

}  // namespace tabulorix::files

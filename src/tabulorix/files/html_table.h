#pragma once
// Reading the first table of an HTML text into rows of cells. A small tolerant scanner for the
// HTML that spreadsheets and web pages put on the clipboard or save as files; it never fails and
// skips what it cannot use. Entities: numeric references and amp, lt, gt, quot, apos, nbsp;
// others stay as written.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tabulorix::files {

// Longer texts give no rows: a hostile clipboard or page cannot cost more than one bounded pass.
inline constexpr std::size_t kMaxHtmlTableBytes = 16'777'216;
// Every cell placed, fillers included, takes one unit; bounds memory whatever the spans say.
inline constexpr std::uint64_t kMaxHtmlTableCells = 1'000'000;
inline constexpr std::uint32_t kMaxHtmlTableRows = 1'048'576;
inline constexpr std::uint32_t kMaxHtmlTableCols = 16'384;

// A filler cell (a position covered by a span) has no number, empty text and is not a header.
struct HtmlCell {
  std::optional<double> number;  // x:num, else sdval; finite only
  std::string text;              // tags removed, entities decoded, white space collapsed
  bool header = false;           // a th element
  bool operator==(const HtmlCell&) const = default;
};
using HtmlRow = std::vector<HtmlCell>;

struct HtmlTable {
  std::vector<HtmlRow> rows;
  bool truncated = false;  // a row, column or cell limit cut the reading short
};

// The rows of the first table with rows; max_rows and max_cols are capped at the grid's size.
HtmlTable read_html_table(std::string_view html, std::uint32_t max_rows, std::uint32_t max_cols);
inline std::vector<HtmlRow> read_html_tables(std::string_view html, std::uint32_t max_rows,
                                             std::uint32_t max_cols) {
  return read_html_table(html, max_rows, max_cols).rows;
}

// The value of a named attribute (ASCII case ignored) in the text of a start tag after its name;
// an attribute written without a value counts as absent.
std::optional<std::string_view> html_attr_value(std::string_view attributes, std::string_view name);
// colspan/rowspan: a positive integer capped at `max`; 1 when missing, empty, not a number, zero
// or too large to hold.
std::uint32_t html_span_attr(std::string_view attributes, std::string_view name, std::uint32_t max);
// Numeric and the six named entities decoded; any other ampersand kept.
std::string decode_html_entities(std::string_view text);

}  // namespace tabulorix::files

#include "tabulorix/files/html_export.h"

#include <algorithm>
#include <vector>

#include "base/utf8.h"
#include "fmt/format.h"
#include "tabulorix/display/cell_text.h"
#include "tabulorix/display/cond_format_eval.h"
#include "tabulorix/model/sheet_access.h"

namespace tabulorix::files {
namespace {

constexpr std::uint32_t kLastRow = 1'048'575;
constexpr std::uint32_t kLastCol = 16'383;
// A copy larger than this is cut before anything is written, like the text form.
constexpr std::uint64_t kMaxCopiedCells = 2'000'000;
constexpr std::uint32_t kCutRows = 2'000;
constexpr std::uint32_t kCutCols = 1'000;

std::uint64_t cell_count(const core::RangeRef& r) {
  return std::uint64_t{r.end.row - r.start.row + 1} * (r.end.col - r.start.col + 1);
}

void append_color(std::string& out, std::string_view property, std::uint32_t rgb) {
  fmt::format_to(std::back_inserter(out), "{}:#{:06X};", property, rgb & 0xFFFFFFu);
}

// The clipboard escape: line breaks become <br> (CR LF as one).
std::optional<std::string> escape_clipboard_text(std::string_view text, std::size_t room) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    switch (c) {
      case '\r':
        if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        out += "<br>";
        break;
      case '\n':
        out += "<br>";
        break;
      case '"':
        out += "&quot;";
        break;
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        out += c;
    }
    if (out.size() > room) return std::nullopt;
  }
  return out;
}

}  // namespace

std::string_view html_dir_attribute(HtmlDir dir) {
  switch (dir) {
    case HtmlDir::Auto:
      return " dir=\"auto\"";
    case HtmlDir::Ltr:
      return " dir=\"ltr\"";
    default:
      return "";
  }
}

HtmlDir cell_text_direction(const model::Sheet& sheet, std::uint32_t row, std::uint32_t col,
                            std::string_view shown) {
  if (model::cell_value(sheet, row, col).is_number())
    return sheet.right_to_left ? HtmlDir::Ltr : HtmlDir::None;
  if (sheet.right_to_left) return HtmlDir::Auto;
  for (std::size_t i = 0; i < shown.size();) {
    if (static_cast<unsigned char>(shown[i]) < 0x80) {
      ++i;
      continue;
    }
    const char32_t c = base::utf8_next(shown, i);
    if ((c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) ||
        (c >= 0xFE70 && c <= 0xFEFF))
      return HtmlDir::Auto;
  }
  return HtmlDir::None;
}

std::string cell_css(const model::Workbook& workbook, const model::Sheet& sheet, std::uint32_t row,
                     std::uint32_t col, HtmlDir dir) {
  const model::Style& style = display::effective_cell_style(workbook, sheet, row, col);
  std::string css;
  if (style.font.bold) css += "font-weight:bold;";
  if (style.font.italic) css += "font-style:italic;";
  if (!style.font.color.is_auto())
    append_color(css, "color", display::color_rgb(style.font.color, workbook.theme, 0));
  if (style.fill.pattern != model::PatternType::None && !style.fill.fg.is_auto())
    append_color(css, "background", display::color_rgb(style.fill.fg, workbook.theme, 0));
  switch (style.align.h) {
    case model::HAlign::Left:
      css += "text-align:left;";
      break;
    case model::HAlign::Center:
      css += "text-align:center;";
      break;
    case model::HAlign::Right:
      css += "text-align:right;";
      break;
    default:
      if (model::cell_value(sheet, row, col).is_number())
        css += sheet.right_to_left ? "text-align:left;" : "text-align:right;";
      else if (dir != HtmlDir::Auto)
        css += "text-align:left;";
  }
  return css;
}

std::optional<MergeMap> html_merge_map(const std::vector<core::RangeRef>& merges,
                                       const core::RangeRef& range) {
  std::uint64_t budget = 4 * cell_count(range);
  MergeMap map;
  for (const core::RangeRef& m : merges) {
    const core::RangeRef clip{
        {std::max(m.start.row, range.start.row), std::max(m.start.col, range.start.col)},
        {std::min(m.end.row, range.end.row), std::min(m.end.col, range.end.col)}};
    if (clip.start.row > clip.end.row || clip.start.col > clip.end.col) continue;
    const std::uint64_t area = cell_count(clip);
    if (area > budget) return std::nullopt;
    budget -= area;
    for (std::uint32_t r = clip.start.row; r <= clip.end.row; ++r)
      for (std::uint32_t c = clip.start.col; c <= clip.end.col; ++c) {
        map.try_emplace(core::CellRef{r, c}, m);
        if (map.size() > kMaxMergeMapEntries) return std::nullopt;
      }
  }
  return map;
}

std::optional<std::string> escape_html_limited(std::string_view text, std::size_t max_bytes) {
  std::string out;
  out.reserve(std::min(text.size(), max_bytes));
  for (const char c : text) {
    switch (c) {
      case '"':
        out += "&quot;";
        break;
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        out += c;
    }
    if (out.size() > max_bytes) return std::nullopt;
  }
  return out;
}

std::string html_escape_text(std::string_view text) {
  return *escape_html_limited(text, static_cast<std::size_t>(-1));
}

bool append_capped(std::string& buffer, std::string_view bytes) {
  if (bytes.size() > kMaxClipboardHtmlBytes - std::min(buffer.size(), kMaxClipboardHtmlBytes))
    return true;
  buffer.append(bytes);
  return false;
}

std::optional<std::string> write_html_table(const model::Workbook& workbook,
                                            std::size_t sheet_index, const core::RangeRef& range,
                                            std::size_t plain_text_length) {
  if (plain_text_length > kMaxClipboardPlainTextBytes) return std::nullopt;
  if (sheet_index >= workbook.sheets.size()) return std::nullopt;
  core::RangeRef r = range;
  if (r.end.row < r.start.row || r.end.col < r.start.col) return std::nullopt;
  if (cell_count(r) > kMaxCopiedCells) {
    r.end.row = std::min(r.start.row + (kCutRows - 1), kLastRow);
    r.end.col = std::min(r.start.col + (kCutCols - 1), kLastCol);
  }
  if (cell_count(r) > kMaxClipboardHtmlCells) return std::nullopt;
  const model::Sheet& sheet = *workbook.sheets[sheet_index];
  const auto merges = html_merge_map(sheet.merges, r);
  if (!merges) return std::nullopt;

  // visible[k]: rows not hidden among the first k rows of the range.
  const std::uint32_t rows = r.end.row - r.start.row + 1;
  std::vector<std::uint32_t> visible(rows + 1, 0);
  for (std::uint32_t k = 0; k < rows; ++k)
    visible[k + 1] = visible[k] + (model::row_hidden(sheet, r.start.row + k) ? 0 : 1);

  std::string out;
  bool over = append_capped(out, "<table");
  if (sheet.right_to_left) over |= append_capped(out, " dir=\"rtl\"");
  over |= append_capped(
      out,
      " style=\"border-collapse:collapse;font-family:Calibri,Carlito,Arial,sans-serif;"
      "font-size:11pt\">");
  for (std::uint32_t k = 0; k < rows && !over; ++k) {
    const std::uint32_t row = r.start.row + k;
    if (visible[k + 1] == visible[k]) continue;
    over |= append_capped(out, "<tr>");
    for (std::uint32_t col = r.start.col; col <= r.end.col && !over; ++col) {
      std::string spans;
      if (auto it = merges->find(core::CellRef{row, col}); it != merges->end()) {
        const core::RangeRef& m = it->second;
        const std::uint32_t top = std::max(m.start.row, r.start.row) - r.start.row;
        const std::uint32_t bottom = std::min(m.end.row, r.end.row) - r.start.row;
        if (col != std::max(m.start.col, r.start.col) || visible[k] != visible[top]) continue;
        spans = fmt::format(" rowspan=\"{}\" colspan=\"{}\"", visible[bottom + 1] - visible[k],
                            std::min(m.end.col, r.end.col) - col + 1);
      }
      const std::string text = display::cell_display_text(workbook, sheet, row, col);
      const HtmlDir dir = cell_text_direction(sheet, row, col, text);
      over |= append_capped(out,
                            "<td style=\"border:1px solid #d4d4d4;padding:2px 4px;"
                            "white-space:pre-wrap;");
      over |= append_capped(out, cell_css(workbook, sheet, row, col, dir));
      over |= append_capped(out, "\"");
      over |= append_capped(out, html_dir_attribute(dir));
      over |= append_capped(out, spans);
      over |= append_capped(out, ">");
      if (over) break;
      const auto escaped = escape_clipboard_text(text, kMaxClipboardHtmlBytes - out.size());
      if (!escaped) return std::nullopt;
      over |= append_capped(out, *escaped);
      over |= append_capped(out, "</td>");
    }
    over |= append_capped(out, "</tr>");
  }
  over |= append_capped(out, "</table>");
  if (over) return std::nullopt;
  return out;
}

}  // namespace tabulorix::files

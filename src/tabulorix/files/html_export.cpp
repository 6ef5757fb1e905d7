#include "tabulorix/files/html_export.h"

#include <algorithm>
#include <vector>

#include "base/base64.h"
#include "base/decimal.h"
#include "base/log.h"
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

namespace {

bool col_hidden(const model::Sheet& sheet, std::uint32_t col) {
  const model::LineInfo* info = sheet.cols.find(col);
  return info && info->hidden;
}

float line_size(const model::LineMap& lines, std::uint32_t index, float fallback) {
  const model::LineInfo* info = lines.find(index);
  return info && info->size ? *info->size : fallback;
}

// Shortest positional text; whole values without a point.
std::string px32(float x) { return base::format_shortest_f32(x, base::FloatLayout::Fixed); }
std::string px64(double x) { return base::format_shortest(x, base::FloatLayout::Fixed); }

const char* kPageTooBig = "the web page would be over 256 MiB. Save as .xlsx or CSV instead.";

}  // namespace

std::expected<std::string, std::string> export_html(const model::Workbook& workbook,
                                                    std::size_t sheet_index) {
  if (sheet_index >= workbook.sheets.size()) return std::string();
  const model::Sheet& sheet = *workbook.sheets[sheet_index];
  const bool positioned = !sheet.images.empty() || !sheet.charts.empty();
  const auto used = model::sheet_used_range(sheet);
  const auto too_big = [] { return std::unexpected(std::string(kPageTooBig)); };

  std::string out = "<!doctype html><html><head><meta charset=\"utf-8\"><title>";
  out += html_escape_text(sheet.name);
  out +=
      "</title><style>table{border-collapse:collapse;font-family:Calibri,Carlito,Arial,"
      "sans-serif;font-size:11pt";
  out += positioned ? ";table-layout:fixed" : "";
  out += "}td{border:1px solid #d4d4d4;padding:";
  out += positioned ? "0 4px" : "2px 4px";
  out += ";white-space:nowrap";
  out += positioned ? ";overflow:hidden;line-height:1" : "";
  out += "}</style></head><body>";
  if (positioned) out += "<div style=\"position:relative\">";
  out += "<table";
  if (sheet.right_to_left) out += " dir=\"rtl\"";
  if (positioned && used) {
    float width = 0;
    for (std::uint32_t c = used->start.col; c <= used->end.col; ++c)
      if (!col_hidden(sheet, c)) width += line_size(sheet.cols, c, sheet.default_col_width);
    out += " style=\"width:" + px32(width) + "px\"";
  }
  out += ">";
  if (used) {
    const core::RangeRef& u = *used;
    const std::uint64_t rows = std::uint64_t{u.end.row} - u.start.row + 1;
    const std::uint64_t cols = std::uint64_t{u.end.col} - u.start.col + 1;
    if (rows > kMaxPageRows)
      return std::unexpected(fmt::format(
          "the sheet is too tall for a web page ({} rows, at most {}). Save as .xlsx or CSV "
          "instead.",
          rows, kMaxPageRows));
    if (rows * cols > kMaxPageCells)
      return std::unexpected(fmt::format(
          "the sheet is too tall \u00D7 wide for a web page ({} \u00D7 {} cells, at most {}). "
          "Save as .xlsx or CSV instead.",
          rows, cols, kMaxPageCells));
    const auto merges = html_merge_map(sheet.merges, u);
    if (!merges)
      return std::unexpected(std::string(
          "the sheet's merged cells overlap too much, or cover too many cells, for a web page."));
    std::vector<std::uint32_t> rowpos(rows + 1, 0), colpos(cols + 1, 0);
    for (std::uint32_t k = 0; k < rows; ++k)
      rowpos[k + 1] = rowpos[k] + (model::row_hidden(sheet, u.start.row + k) ? 0 : 1);
    for (std::uint32_t k = 0; k < cols; ++k)
      colpos[k + 1] = colpos[k] + (positioned && col_hidden(sheet, u.start.col + k) ? 0 : 1);
    if (positioned) {
      out += "<colgroup>";
      for (std::uint32_t c = u.start.col; c <= u.end.col; ++c)
        if (!col_hidden(sheet, c))
          out += "<col style=\"width:" + px32(line_size(sheet.cols, c, sheet.default_col_width)) +
                 "px\">";
      out += "</colgroup>";
    }
    for (std::uint32_t k = 0; k < rows; ++k) {
      if (rowpos[k + 1] == rowpos[k]) continue;
      const std::uint32_t row = u.start.row + k;
      if (positioned)
        out += "<tr style=\"height:" + px32(line_size(sheet.rows, row, sheet.default_row_height)) +
               "px\">";
      else
        out += "<tr>";
      for (std::uint32_t j = 0; j < cols; ++j) {
        if (colpos[j + 1] == colpos[j]) continue;
        const std::uint32_t col = u.start.col + j;
        std::string spans;
        if (auto it = merges->find(core::CellRef{row, col}); it != merges->end()) {
          const core::RangeRef& m = it->second;
          const std::uint32_t top = std::max(m.start.row, u.start.row) - u.start.row;
          const std::uint32_t bottom = std::min(m.end.row, u.end.row) - u.start.row;
          const std::uint32_t left = std::max(m.start.col, u.start.col) - u.start.col;
          const std::uint32_t right = std::min(m.end.col, u.end.col) - u.start.col;
          if (rowpos[k] != rowpos[top] || colpos[j] != colpos[left]) continue;
          spans = fmt::format(" rowspan=\"{}\" colspan=\"{}\"", rowpos[bottom + 1] - rowpos[k],
                              colpos[right + 1] - colpos[j]);
        }
        const std::string text = display::cell_display_text(workbook, sheet, row, col);
        const HtmlDir dir = cell_text_direction(sheet, row, col, text);
        out += "<td style=\"";
        out += cell_css(workbook, sheet, row, col, dir);
        out += "\"";
        out += html_dir_attribute(dir);
        out += spans;
        out += ">";
        if (out.size() > kMaxPageBytes) return too_big();
        auto escaped = escape_html_limited(text, kMaxPageBytes - out.size());
        if (!escaped) return too_big();
        out += *escaped;
        out += "</td>";
        if (out.size() > kMaxPageBytes) return too_big();
      }
      out += "</tr>";
    }
  }
  out += "</table>";
  if (positioned) {
    const core::CellRef origin = used ? used->start : core::CellRef{0, 0};
    const std::uint32_t far_col = [&] {
      std::uint32_t c = origin.col;
      for (const auto& image : sheet.images) c = std::max(c, image.anchor.cell.col);
      for (const auto& chart : sheet.charts) c = std::max(c, chart.anchor.cell.col);
      return c;
    }();
    const std::uint32_t far_row = [&] {
      std::uint32_t r = origin.row;
      for (const auto& image : sheet.images) r = std::max(r, image.anchor.cell.row);
      for (const auto& chart : sheet.charts) r = std::max(r, chart.anchor.cell.row);
      return r;
    }();
    const model::LineLayout xs =
        model::build_line_layout(sheet.cols, sheet.default_col_width, far_col + 1);
    const model::LineLayout ys =
        model::build_line_layout(sheet.rows, sheet.default_row_height, far_row + 1);
    auto place = [&](const model::Anchor& a) {
      const double left = a.dx + model::line_layout_offset(xs, a.cell.col) -
                          model::line_layout_offset(xs, origin.col);
      const double top = a.dy + model::line_layout_offset(ys, a.cell.row) -
                         model::line_layout_offset(ys, origin.row);
      return "position:absolute;left:" + px64(left) + "px;top:" + px64(top) +
             "px;width:" + px32(std::max(a.width, 0.f)) +
             "px;height:" + px32(std::max(a.height, 0.f)) + "px";
    };
    for (const model::Image& image : sheet.images) {
      const std::size_t n = image.data ? image.data->size() : 0;
      if (out.size() + 4 * ((n + 2) / 3) > kMaxPageBytes) return too_big();
      auto mime = escape_html_limited(image.mime, kMaxPageBytes - out.size());
      auto alt = escape_html_limited(image.alt, kMaxPageBytes - out.size());
      if (!mime || !alt) return too_big();
      out += "<img src=\"data:" + *mime + ";base64,";
      if (image.data) out += base::encode_base64(*image.data);
      out += "\" alt=\"" + *alt + "\" style=\"" + place(image.anchor) + "\">";
      if (out.size() > kMaxPageBytes) return too_big();
    }
    if (!sheet.charts.empty())
      base::log_warn("tabulorix_files::html",
                     "the web page leaves its charts out: chart pictures are not available yet");
    out += "</div>";
  }
  out += "</body></html>";
  if (out.size() > kMaxPageBytes) return too_big();
  return out;
}

}  // namespace tabulorix::files

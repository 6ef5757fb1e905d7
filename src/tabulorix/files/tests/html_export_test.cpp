#include "tabulorix/files/html_export.h"

#include <gtest/gtest.h>

#include <string>

#include "tabulorix/model/sheet_access.h"

namespace tabulorix::files {
namespace {

constexpr std::string_view kTd =
    "<td style=\"border:1px solid #d4d4d4;padding:2px 4px;white-space:pre-wrap;";
constexpr std::string_view kTable =
    " style=\"border-collapse:collapse;font-family:Calibri,Carlito,Arial,sans-serif;"
    "font-size:11pt\">";

core::RangeRef range(std::uint32_t r0, std::uint32_t c0, std::uint32_t r1, std::uint32_t c1) {
  return {{r0, c0}, {r1, c1}};
}

struct Book {
  model::Workbook wb = model::new_workbook();
  model::Sheet& sheet() { return model::sheet_make_mut(wb, 0); }
  void set(std::uint32_t row, std::uint32_t col, core::Value v, std::uint32_t style = 0) {
    model::Cell c;
    c.value = std::move(v);
    c.style = style;
    model::set_cell(sheet(), row, col, std::move(c));
  }
  void hide_row(std::uint32_t row) { sheet().rows.get_or_insert(row).hidden = true; }
  std::string td(std::string_view css, std::string_view attrs, std::string_view text) const {
    return std::string(kTd) + std::string(css) + "\"" + std::string(attrs) + ">" +
           std::string(text) + "</td>";
  }
};

TEST(HtmlExport, ClipboardTableWritesMergesAtTheirVisibleAnchor) {
  Book b;
  for (std::uint32_t r = 0; r < 3; ++r)
    for (std::uint32_t c = 0; c < 3; ++c)
      b.set(r, c, core::Value::text(std::string(1, char('a' + r * 3 + c))));
  b.sheet().merges.push_back(range(0, 0, 1, 1));
  const std::string left = "text-align:left;";
  auto html = write_html_table(b.wb, 0, range(0, 0, 2, 2), 10);
  ASSERT_TRUE(html);
  EXPECT_EQ(*html, "<table" + std::string(kTable) + "<tr>" +
                       b.td(left, " rowspan=\"2\" colspan=\"2\"", "a") + b.td(left, "", "c") +
                       "</tr><tr>" + b.td(left, "", "f") + "</tr><tr>" + b.td(left, "", "g") +
                       b.td(left, "", "h") + b.td(left, "", "i") + "</tr></table>");
  // Row 1 hidden: the anchor moves to row 2 and spans one row.
  b.hide_row(0);
  html = write_html_table(b.wb, 0, range(0, 0, 1, 2), 10);
  ASSERT_TRUE(html);
  EXPECT_EQ(*html, "<table" + std::string(kTable) + "<tr>" +
                       b.td(left, " rowspan=\"1\" colspan=\"2\"", "d") + b.td(left, "", "f") +
                       "</tr></table>");
  // A block starting inside the merge clips the spans to the block.
  html = write_html_table(b.wb, 0, range(1, 1, 1, 2), 10);
  ASSERT_TRUE(html);
  EXPECT_NE(html->find(b.td(left, " rowspan=\"1\" colspan=\"1\"", "e")), std::string::npos);
}

TEST(HtmlExport, ClipboardTableStylesDirectionAndEscapes) {
  Book b;
  model::Style s;
  s.font.bold = true;
  s.font.italic = true;
  s.font.color = model::Color::from_rgb(0x1F4E79);
  s.fill.pattern = model::PatternType::Solid;
  s.fill.fg = model::Color::from_theme(4, 0);
  s.align.h = model::HAlign::Center;
  const std::uint32_t styled = model::intern_style(b.wb.styles, s);
  b.set(0, 0, core::Value::number(12), styled);
  b.set(0, 1, core::Value::number(3));
  b.set(0, 2, core::Value::text("a&b<c>\"d\r\ne\rf\ng"));
  b.set(0, 3, core::Value::text("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D"));
  const std::string accent = "#156082";
  auto html = write_html_table(b.wb, 0, range(0, 0, 0, 3), 10);
  ASSERT_TRUE(html);
  EXPECT_EQ(*html,
            "<table" + std::string(kTable) + "<tr>" +
                b.td("font-weight:bold;font-style:italic;color:#1F4E79;background:" + accent +
                         ";text-align:center;",
                     "", "12") +
                b.td("text-align:right;", "", "3") +
                b.td("text-align:left;", "", "a&amp;b&lt;c&gt;&quot;d<br>e<br>f<br>g") +
                b.td("", " dir=\"auto\"", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D") + "</tr></table>");
  b.sheet().right_to_left = true;
  html = write_html_table(b.wb, 0, range(0, 1, 0, 2), 10);
  ASSERT_TRUE(html);
  EXPECT_EQ(*html, "<table dir=\"rtl\"" + std::string(kTable) + "<tr>" +
                       b.td("text-align:left;", " dir=\"ltr\"", "3") +
                       b.td("", " dir=\"auto\"", "a&amp;b&lt;c&gt;&quot;d<br>e<br>f<br>g") +
                       "</tr></table>");
}

TEST(HtmlExport, ClipboardTableLimits) {
  Book b;
  b.set(0, 0, core::Value::text("x"));
  EXPECT_TRUE(write_html_table(b.wb, 0, range(0, 0, 99, 99), 10));             // 10,000 cells
  EXPECT_FALSE(write_html_table(b.wb, 0, range(0, 0, 100, 99), 10));           // 10,100
  EXPECT_FALSE(write_html_table(b.wb, 0, range(0, 0, 0, 0), 4'194'305));       // plain text
  EXPECT_FALSE(write_html_table(b.wb, 1, range(0, 0, 0, 0), 1));               // no sheet
  EXPECT_FALSE(write_html_table(b.wb, 0, range(0, 0, 1'048'575, 16'383), 1));  // cut, still big
  // A cell text that would take the table past 4 MiB drops the whole form.
  b.set(0, 0, core::Value::text(std::string(1'100'000, '&')));
  EXPECT_FALSE(write_html_table(b.wb, 0, range(0, 0, 0, 0), 1));
}

TEST(HtmlExport, MergeMapBudgets) {
  const auto r = range(0, 0, 9, 9);
  auto map = html_merge_map({range(0, 0, 1, 1), range(1, 1, 2, 2), range(50, 50, 60, 60)}, r);
  ASSERT_TRUE(map);
  EXPECT_EQ(map->size(), 7u);
  EXPECT_EQ(map->at(core::CellRef{1, 1}), range(0, 0, 1, 1));  // the first merge keeps it
  // Overlaps count every time: five full copies exceed 4 × the range.
  std::vector<core::RangeRef> many(5, r);
  EXPECT_FALSE(html_merge_map(many, r));
  many.pop_back();
  EXPECT_TRUE(html_merge_map(many, r));
  EXPECT_FALSE(html_merge_map({range(0, 0, 999, 1000)}, range(0, 0, 999, 1000)));
}

TEST(HtmlExport, CellDirection) {
  model::Sheet s = model::new_sheet("S");
  model::set_cell_value(s, 0, 0, core::Value::number(1));
  EXPECT_EQ(cell_text_direction(s, 0, 0, "1"), HtmlDir::None);
  EXPECT_EQ(cell_text_direction(s, 0, 1, "abc \xD8\xB9"), HtmlDir::Auto);
  EXPECT_EQ(cell_text_direction(s, 0, 1, "abc \xEF\xBB\xBF"), HtmlDir::Auto);  // U+FEFF
  EXPECT_EQ(cell_text_direction(s, 0, 1, "abc \xD6\x8F"), HtmlDir::None);      // U+058F
  s.right_to_left = true;
  EXPECT_EQ(cell_text_direction(s, 0, 0, "1"), HtmlDir::Ltr);
  EXPECT_EQ(cell_text_direction(s, 0, 1, "abc"), HtmlDir::Auto);
}

TEST(HtmlExport, Escapes) {
  EXPECT_EQ(html_escape_text("Q&A <1> \"x\""), "Q&amp;A &lt;1&gt; &quot;x&quot;");
  EXPECT_EQ(escape_html_limited("&", 4), std::nullopt);
  EXPECT_EQ(escape_html_limited("&", 5), "&amp;");
  std::string buf(kMaxClipboardHtmlBytes - 2, 'x');
  EXPECT_FALSE(append_capped(buf, "ab"));
  EXPECT_TRUE(append_capped(buf, "c"));
  EXPECT_EQ(buf.size(), kMaxClipboardHtmlBytes);
}

}  // namespace
}  // namespace tabulorix::files

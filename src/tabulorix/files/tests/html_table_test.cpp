#include "tabulorix/files/html_table.h"

#include <gtest/gtest.h>

#include <string>

namespace tabulorix::files {
namespace {

// One line per row, cells joined by "|"; a number as "#n", a header cell as "*text".
std::string show(const std::vector<HtmlRow>& rows) {
  std::string out;
  for (const HtmlRow& row : rows) {
    for (std::size_t i = 0; i < row.size(); ++i) {
      if (i) out += '|';
      if (row[i].header) out += '*';
      out += row[i].text;
      if (row[i].number) out += "#" + std::to_string(*row[i].number).substr(0, 6);
    }
    out += '\n';
  }
  return out;
}

TEST(HtmlTable, ReadsCellsAsTheGridPlacesThem) {
  struct Case {
    const char* html;
    const char* expected;
  } cases[] = {
      {"<table><tr><td>a<td>b</table>", "a|b\n"},
      // first table without rows is left for the next one
      {"<table></table><table><tr><td>x</td></tr></table>", "x\n"},
      // a first table with rows, even empty ones, is the only one read
      {"<table><tr></tr></table><table><tr><td>x</table>", "\n"},
      // a nested table ends the reading
      {"<table><tr><td>a</td><td>b<table><tr><td>c</table></table>", "a|b\n"},
      {"<table><tr><td>a<br>b</td></tr></table>", "a b\n"},
      {"<table><tr><td>  a  &amp;  b </td></tr></table>", "a & b\n"},
      {"<table><tr><td>&nbsp;</td></tr></table>", "\xC2\xA0\n"},
      {"<table><tr><td>&#65;&#x42;&#X43;&#+68;&copy;&#xD800;&#1114112;&amp</td></tr></table>",
       "ABCD&copy;&#xD800;&#1114112;&amp\n"},
      {"<table><tr><td>&lt;&gt;&quot;&apos;&#1234567890123;</td></tr></table>",
       "<>\"'&#1234567890123;\n"},
      {"<table><tr><td colspan=3>a</td><td>b</td></tr></table>", "a|||b\n"},
      {"<table><tr><td rowspan=\"2\">a</td><td>b</td></tr><tr><td>c</td></tr></table>",
       "a|b\n|c\n"},
      {"<table><tr><td colspan=2 rowspan=2>a<td>b<tr><td>c<tr><td>d</table>", "a||b\n||c\nd\n"},
      // text between cells, comments, styles and scripts never reach a cell
      {"<table>junk<tr>more<td>a<!-- <td>no --></td>x<style>td{}</STYLE><script>'<td>'</script>"
       "</tr></table>",
       "a\n"},
      {"<TABLE><TR><TH>h</TH><TD x:num=\"1E3\">1,000</TD><td sdval=\"2\" x:num=\"no\">2</td>"
       "<td sdval=' 5 '>5</td><td x:num='inf'>i</td><td x:num>e</td></tr></table>",
       "*h|1,000#1000.0|2|5#5.0000|i|e\n"},
      // a quoted ">" does not end a tag
      {"<table><tr><td title=\"a>b\">c</td></tr></table>", "c\n"},
      // a cell before any tr opens a row; tags outside a table are ignored
      {"<td>out</td><table><td>a</td></table>", "a\n"},
      {"<table><tr><td>a<!-- never closed", "a\n"},
      {"<table><tr><td>a<td title=\"open", "a\n"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(show(read_html_tables(c.html, 100, 100)), c.expected) << c.html;
}

TEST(HtmlTable, SpanAttributes) {
  struct Case {
    const char* attrs;
    std::uint32_t expected;
  } cases[] = {
      {" colspan=3", 3},
      {" colspan=0", 1},
      {" colspan=-2", 1},
      {" colspan=abc", 1},
      {"", 1},
      {" colspan=99999", 16'384},
      {" COLSPAN = ' +4 '", 4},
      {" colspan", 1},
      {" colspan=4294967296", 1},
      {" x colspan=\"2\"/", 2},
      {" data-colspan=5 colspan=2", 2},
  };
  for (const auto& c : cases)
    EXPECT_EQ(html_span_attr(c.attrs, "colspan", 16'384), c.expected) << c.attrs;
  EXPECT_EQ(html_attr_value(" a b=1 c='x y'", "c"), "x y");
  EXPECT_EQ(html_attr_value(" a b=1", "a"), std::nullopt);
}

TEST(HtmlTable, LimitsCutTheReadingShort) {
  EXPECT_TRUE(read_html_tables("<table><tr><td>a</table>", 0, 10).empty());
  auto t = read_html_table("<table><tr><td>a<td>b<td>c<tr><td>d<tr><td>e</table>", 2, 2);
  EXPECT_EQ(show(t.rows), "a|b\nd\n");
  EXPECT_TRUE(t.truncated);
  // Spans stop at the column limit and the cell budget.
  EXPECT_EQ(show(read_html_tables("<table><tr><td colspan=99999>a<td>b</table>", 5, 3)), "a||\n");
  t = read_html_table(
      "<table><tr><td colspan=16384>a</td></tr><tr><td colspan=16384 rowspan=999>"
      "</table>",
      1'048'576, 16'384);
  EXPECT_EQ(t.rows.size(), 2u);
  EXPECT_EQ(t.rows[0].size() + t.rows[1].size(), 32'768u);
  std::string big(kMaxHtmlTableBytes + 1, ' ');
  big.replace(0, 24, "<table><tr><td>a</table>");
  EXPECT_TRUE(read_html_tables(big, 10, 10).empty());
  // A million-cell budget bounds a page of huge spans.
  std::string many = "<table>";
  for (int i = 0; i < 200; ++i) many += "<tr><td colspan=16384 rowspan=1048576>x";
  t = read_html_table(many, 1'048'576, 16'384);
  std::size_t cells = 0;
  for (const auto& row : t.rows) cells += row.size();
  EXPECT_EQ(cells, kMaxHtmlTableCells);
  EXPECT_TRUE(t.truncated);
}

}  // namespace
}  // namespace tabulorix::files

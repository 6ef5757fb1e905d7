#include "tabulorix/files/save.h"

#include <gtest/gtest.h>

#include "tabulorix/files/html_export.h"
#include "tabulorix/model/sheet_access.h"

namespace tabulorix::files {
namespace {

struct Book {
  model::Workbook wb = model::new_workbook();
  model::Sheet& sheet() { return model::sheet_make_mut(wb, 0); }
  void set(std::uint32_t row, std::uint32_t col, core::Value v, std::string_view code = {}) {
    model::Cell c;
    c.value = std::move(v);
    if (!code.empty()) {
      model::Style s;
      s.num_fmt = base::SharedText(code);
      c.style = model::intern_style(wb.styles, s);
    }
    model::set_cell(sheet(), row, col, std::move(c));
  }
  std::string encoded(std::string_view path) {
    auto bytes = encode_workbook_for_path(wb, path);
    return bytes ? "ok " + std::string(bytes->begin(), bytes->end()) : "error " + bytes.error();
  }
};

TEST(Save, KindsByExtension) {
  Book b;
  b.set(0, 0, core::Value::text("a,b"));
  b.set(0, 1, core::Value::number(2));
  struct Case {
    const char* path;
    const char* expected;
  } cases[] = {
      {"a.csv", "ok \"a,b\",2\r\n"},
      {"a.txt", "ok a,b\t2\r\n"},
      {"x/notes", "error notes: unknown file format. Save as .xlsx, .csv, .tsv, .json or .html."},
      {"Out.PDF", "error Out.PDF: unknown file format. Save as .xlsx, .csv, .tsv, .json or .html."},
      {"a.xls",
       "error The 97-2003 binary format (.xls) is supported for import only. Save as .xlsx or "
       "another supported export format."},
      {"a.xlsb",
       "error XLSB is supported for data import only. Save as .xlsx or another supported export "
       "format."},
      {"a.ods",
       "error ODS is supported for data import only. Save as .xlsx or another supported export "
       "format."},
      {"a.slk",
       "error SYLK (.slk) is supported for import only. Save as .xlsx or another supported "
       "export format."},
  };
  for (const auto& c : cases) EXPECT_EQ(b.encoded(c.path), c.expected) << c.path;
  b.wb.csv_delimiter = ';';
  EXPECT_EQ(b.encoded("a.csv"), "ok a,b;2\r\n");
  EXPECT_EQ(b.encoded("a.tsv"), "ok a,b\t2\r\n");
  b.wb.active_sheet = 5;
  EXPECT_EQ(b.encoded("a.csv"), "ok ");
  b.wb.active_sheet = 0;
  auto package = encode_workbook_for_path(b.wb, "Book1.XLSM");
  ASSERT_TRUE(package);
  EXPECT_EQ((*package)[0], 'P');
  auto reopened = open_workbook_bytes("Book1.xlsm", *package, false);
  ASSERT_TRUE(reopened) << reopened.error();
  EXPECT_EQ(model::cell_value(*reopened->workbook.sheets[0], 0, 1).as_number(), 2.0);
}

TEST(Save, CsvModes) {
  Book b;
  b.set(2, 2, core::Value::text("z"));
  EXPECT_EQ(*write_csv(b.wb, *b.wb.sheets[0], 0, kMaxCsvBytes, CsvMode::Displayed),
            ",,\r\n,,\r\n,,z\r\n");
  Book v;
  v.set(0, 0, core::Value::number(45292.75), "yyyy-mm-dd hh:mm");
  v.set(0, 1, core::Value::number(1.0 / 3));
  v.set(0, 2, core::Value::number(1e21));
  v.set(0, 3, core::Value::number(0.5), "h:mm");
  v.set(0, 4, core::Value::number(-1), "yyyy-mm-dd");
  v.set(0, 5, core::Value::boolean(true));
  v.set(0, 6, core::Value::number(0.5), "0%");
  v.set(0, 7, core::Value::number(60), "yyyy-mm-dd");
  EXPECT_EQ(*write_csv(v.wb, *v.wb.sheets[0], 0xA7, kMaxCsvBytes, CsvMode::Values),
            "2024-01-01T18:00:00\xC2\xA7"
            "0.3333333333333333\xC2\xA7"
            "1000000000000000000000\xC2\xA7"
            "12:00:00\xC2\xA7-1\xC2\xA7TRUE\xC2\xA7"
            "0.5\xC2\xA7"
            "1900-02-29\r\n");
  EXPECT_EQ(*write_csv(v.wb, *v.wb.sheets[0], 0, kMaxCsvBytes, CsvMode::Displayed),
            "2024-01-01 18:00,0.333333333333333,1000000000000000000000,12:00,########,TRUE,50%,"
            "1900-02-29\r\n");
  Book big;
  big.set(1'048'575, 16'383, core::Value::number(1));
  EXPECT_EQ(csv_of_active_sheet(big.wb, 0, CsvMode::Displayed).error(),
            "the file is too large: the CSV would be at least 16385 MiB (1048576 rows by 16384 "
            "columns), over the limit of 512 MiB; export a smaller range");
  Book tall;
  for (std::uint32_t r = 0; r < 8; ++r) tall.set(r, 0, core::Value::text(r == 6 ? "long" : "x"));
  EXPECT_EQ(write_csv(tall.wb, *tall.wb.sheets[0], 0, 19, CsvMode::Displayed).error(),
            "the CSV would be more than 0 MiB (stopped at row 7), over the limit of 0 MiB; "
            "export a smaller range");
}

TEST(Save, WebPage) {
  Book b;
  b.sheet().name = "Q&A";
  b.set(2, 2, core::Value::text("a\nb"));
  auto page = export_html(b.wb, 0);
  ASSERT_TRUE(page);
  EXPECT_EQ(*page,
            "<!doctype html><html><head><meta charset=\"utf-8\"><title>Q&amp;A</title><style>"
            "table{border-collapse:collapse;font-family:Calibri,Carlito,Arial,sans-serif;"
            "font-size:11pt}td{border:1px solid #d4d4d4;padding:2px 4px;white-space:nowrap}"
            "</style></head><body><table><tr><td style=\"text-align:left;\">a\nb</td></tr>"
            "</table></body></html>");
  EXPECT_EQ(*export_html(b.wb, 3), "");

  Book m;
  for (std::uint32_t r = 0; r < 2; ++r)
    for (std::uint32_t c = 0; c < 3; ++c) m.set(r, c, core::Value::number(r * 3 + c));
  m.sheet().merges.push_back({{0, 0}, {1, 1}});
  m.sheet().rows.get_or_insert(0).hidden = true;
  page = export_html(m.wb, 0);
  ASSERT_TRUE(page);
  EXPECT_NE(page->find("<tr><td style=\"text-align:right;\" rowspan=\"1\" colspan=\"2\">3</td>"
                       "<td style=\"text-align:right;\">5</td></tr>"),
            std::string::npos)
      << *page;

  Book picture;
  picture.set(1, 1, core::Value::number(1));
  model::Image image;
  image.anchor.cell = {1, 1};
  image.anchor.dx = 5;
  image.anchor.width = 10.5f;
  image.anchor.height = -3;
  image.mime = "image/png";
  image.alt = "a\"b";
  image.data = base::make_arc<std::vector<std::uint8_t>>(std::vector<std::uint8_t>{1, 2, 3});
  picture.sheet().images.push_back(image);
  page = export_html(picture.wb, 0);
  ASSERT_TRUE(page);
  EXPECT_NE(page->find("<table style=\"width:64px\"><colgroup><col style=\"width:64px\">"
                       "</colgroup><tr style=\"height:20px\">"),
            std::string::npos)
      << *page;
  EXPECT_NE(page->find("<img src=\"data:image/png;base64,AQID\" alt=\"a&quot;b\" "
                       "style=\"position:absolute;left:5px;top:0px;width:10.5px;height:0px\">"
                       "</div></body></html>"),
            std::string::npos)
      << *page;

  Book tall;
  tall.set(0, 0, core::Value::number(1));
  tall.set(100'001, 0, core::Value::number(1));
  EXPECT_EQ(export_html(tall.wb, 0).error(),
            "the sheet is too tall for a web page (100002 rows, at most 100001). Save as .xlsx or "
            "CSV instead.");
  Book wide;
  wide.set(0, 0, core::Value::number(1));
  wide.set(1'999, 2'000, core::Value::number(1));
  EXPECT_EQ(export_html(wide.wb, 0).error(),
            "the sheet is too tall \u00D7 wide for a web page (2000 \u00D7 2001 cells, at most "
            "4000000). Save as .xlsx or CSV instead.");
}

}  // namespace
}  // namespace tabulorix::files

// Conversions the part readers and writers share.

#include "tabulorix/xlsx/read/part_conversions.h"

#include <gtest/gtest.h>

#include "tabulorix/model/sheet_access.h"
#include "tabulorix/model/workbook.h"
#include "vexil/xml/tree.h"

namespace tabulorix::xlsx {
namespace {

TEST(PartConversions, TableColumns) {
  std::vector<vexil::xlsx::XlsxTableColumn> columns(4);
  columns[0].name = "Q_x0031_";
  columns[0].totals_row_function = "custom";
  columns[1].totals_row_function = "custom";
  columns[1].totals_row_formula = vexil::xlsx::XlsxTableFormula{" _xlfn.STDEV.S(T[Q]) ", false};
  columns[1].calculated_column_formula = vexil::xlsx::XlsxTableFormula{"=[@Q]*2", false};
  columns[2].totals_row_function = "Sum";
  columns[2].totals_row_label = "Total";
  vexil::xml::XmlElement xml("xmlColumnPr");
  xml.attributes.push_back({"mapId", "3"});
  xml.attributes.push_back({"xpath", "/a/b"});
  columns[2].other_children.push_back(xml);
  vexil::xml::XmlElement bad("xmlColumnPr");
  bad.attributes.push_back({"mapId", "x"});
  bad.attributes.push_back({"xpath", "/a"});
  columns[3].other_children.push_back(bad);

  const auto out = table_column_from_part(columns);
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[0].name, "Q1");
  EXPECT_EQ(out[0].totals, model::TotalsFunction::Custom);
  EXPECT_EQ(out[0].totals_label, std::nullopt);
  EXPECT_EQ(out[1].totals_label, "STDEV.S(T[Q])");
  EXPECT_EQ(out[1].formula, "[@Q]*2");
  EXPECT_EQ(out[2].totals, model::TotalsFunction::None);
  EXPECT_EQ(out[2].totals_label, "Total");
  ASSERT_TRUE(out[2].xml);
  EXPECT_EQ(out[2].xml->data_type, "string");
  EXPECT_EQ(out[2].xml->map_id, 3u);
  EXPECT_EQ(out[3].xml, std::nullopt);
}

TEST(PartConversions, FormulaSheetRefs) {
  const auto flags = formula_sheet_refs(
      {"=Other!A1", "='DATA'!A1+1", "=SUM(Sheet1:Sheet3!A1)", "=A1", "=SUM(", "=Ärger!A1"}, "data");
  EXPECT_EQ(flags, (std::vector<std::pair<bool, bool>>{{true, false},
                                                       {false, false},
                                                       {false, true},
                                                       {false, false},
                                                       {false, false},
                                                       {true, false}}));
  EXPECT_EQ(formula_sheet_refs({"=ärger!A1"}, "ÄRGER"),
            (std::vector<std::pair<bool, bool>>{{false, false}}));
}

TEST(PartConversions, SmallTexts) {
  EXPECT_EQ(sanitize_table_name("1st qtr/é€"), "1st_qtr_é_");
  EXPECT_EQ(sanitize_table_name("\\a\\b.c٣"), "\\a_b.c٣");
  EXPECT_EQ(
      local_attribute_names({{"r:id", "1"}, {"a:b:c", "2"}, {"x", "3"}}),
      (std::vector<std::pair<std::string, std::string>>{{"id", "1"}, {"b:c", "2"}, {"x", "3"}}));
  EXPECT_EQ(vml_idmap_tail(3, 6), ",3,4,5");
  EXPECT_EQ(vml_idmap_tail(6, 3), "");
  EXPECT_EQ(centered_paragraphs("a<b\n", "<a:rPr/>"),
            "<a:p><a:pPr algn=\"ctr\"/><a:r><a:rPr/><a:t>a&lt;b</a:t></a:r></a:p>"
            "<a:p><a:pPr algn=\"ctr\"/><a:r><a:rPr/><a:t></a:t></a:r></a:p>");
  EXPECT_EQ(theme_font_list({{"Jpan", "A&B"}}), "<a:font script=\"Jpan\" typeface=\"A&amp;B\"/>");
  EXPECT_EQ(theme_font_list({}), "");
  const XlsxElement runs = *xlsx_parse_xml("<p><r><t>a</t></r><r/><r><t>b</t></r></p>");
  EXPECT_EQ(run_text({&runs.children[0], &runs.children[1], &runs.children[2]}), "ab");
}

TEST(PartConversions, OffsetCellText) {
  model::Workbook wb = model::new_workbook();
  model::Sheet& s = model::sheet_make_mut(wb, 0);
  model::set_cell_value(s, 1, 1, core::Value::number(2.5));
  model::set_cell_value(s, 1, 2, core::Value::error(core::ErrorKind::Div0));
  EXPECT_EQ(offset_cell_text(s, 0, 0, 1, 1), "2.5");
  EXPECT_EQ(offset_cell_text(s, 0, 0, 1, 2), "#DIV/0!");
  EXPECT_EQ(offset_cell_text(s, 0, 0, 0, 0), "");
  EXPECT_EQ(offset_cell_text(s, 1'048'575, 0, 1, 0), "");
  EXPECT_EQ(offset_cell_text(s, 0, 0, INT64_MAX, 0), "");
}

}  // namespace
}  // namespace tabulorix::xlsx

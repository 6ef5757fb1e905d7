#include "tabulorix/xlsx/drawing/equations.h"

#include <gtest/gtest.h>

#include "tabulorix/model/cell_store.h"
#include "tabulorix/model/workbook.h"
#include "tabulorix/xlsx/drawing/shapes.h"
#include "tabulorix/xlsx/read/package_reader.h"
#include "tabulorix/xlsx/write/package_writer.h"

namespace tabulorix::xlsx {
namespace {

model::Shape equation(std::string latex) {
  model::Shape s;
  s.kind = model::ShapeKind::Equation;
  s.text = std::move(latex);
  s.anchor = {{1, 1}, 0, 0, 200, 60, model::AnchorMode::MoveAndSize};
  s.line = model::Color::from_rgb(0x336699);
  return s;
}

std::optional<XlsxElement> sp_of(const std::string& xml) {
  auto tree = xlsx_parse_xml(xml);
  if (!tree) return std::nullopt;
  return std::move(*tree);
}

TEST(Equations, FallbackFormReadsBackItsSource) {
  const model::Theme& theme = model::default_theme();
  for (const std::string& latex :
       {std::string("x^2+\\frac{a}{b}"), std::string("a=b\nc=d"), std::string("\\def\\x{1} \\x")}) {
    const std::string xml = equation_shape_xml(equation(latex), 2, 1, theme);
    EXPECT_EQ(xml.find("mc:AlternateContent"), std::string::npos);  // no converter installed
    auto sp = sp_of(xml);
    ASSERT_TRUE(sp) << xml;
    EXPECT_EQ(equation_from_shape_element(*sp), latex);
    const model::Shape back = read_shape(*sp, equation(latex).anchor);
    EXPECT_EQ(back.kind, model::ShapeKind::Equation);
    EXPECT_EQ(back.text, latex);
    EXPECT_EQ(back.line, model::Color::from_rgb(0x336699));
  }
  const std::string two = equation_shape_xml(equation("a\nb"), 2, 1, theme);
  EXPECT_NE(two.find("<a:p><a:pPr algn=\"ctr\"/><a:r><a:rPr lang=\"en-US\" sz=\"1100\">"),
            std::string::npos);
}

TEST(Equations, MarkerChecks) {
  const std::string xml = equation_shape_xml(equation("y"), 2, 1, model::default_theme());
  const auto at = xml.find(std::string(kEquationMarker)) + kEquationMarker.size();
  std::string upper = xml;
  for (std::size_t i = at; i < at + 16; ++i)
    if (upper[i] >= 'a' && upper[i] <= 'f') upper[i] = static_cast<char>(upper[i] - 32);
  if (upper != xml) {
    EXPECT_FALSE(equation_from_shape_element(*sp_of(upper)));
  }
  // The body changed by another program: the fingerprint no longer matches.
  std::string edited = xml;
  edited.replace(edited.find("<a:t>y</a:t>"), 12, "<a:t>z</a:t>");
  EXPECT_FALSE(equation_from_shape_element(*sp_of(edited)));
  // An empty source after the marker is not accepted.
  std::string empty = xml;
  empty.replace(at + 17, 1, " ");
  EXPECT_FALSE(equation_from_shape_element(*sp_of(empty)));
}

TEST(Equations, OmmlChecksAndFingerprints) {
  std::size_t budget = kOmmlBudgetBytes;
  EXPECT_TRUE(omml_is_supported(*sp_of("<oMath><r><t>x</t></r><sSup><e/><sup/></sSup></oMath>"), 0,
                                false, budget));
  budget = kOmmlBudgetBytes;
  EXPECT_FALSE(omml_is_supported(*sp_of("<oMath><r><t>x^2</t></r></oMath>"), 0, false, budget));
  budget = kOmmlBudgetBytes;
  EXPECT_FALSE(omml_is_supported(*sp_of("<oMath><blink/></oMath>"), 0, false, budget));
  std::string rows = "<m>";
  for (int i = 0; i < 1001; ++i) rows += "<mr/>";
  budget = kOmmlBudgetBytes;
  EXPECT_FALSE(omml_is_supported(*sp_of(rows + "</m>"), 0, false, budget));
  EXPECT_EQ(omml_to_xml_text(*sp_of(R"(<f><fPr><type val="lin"/></fPr><num>&amp;</num></f>)")),
            R"(<m:f><m:fPr><m:type m:val="lin"/></m:fPr><m:num>&amp;</m:num></m:f>)");
  EXPECT_EQ(text_body_fingerprint("<broken"), "0000000000000000");
  EXPECT_EQ(count_omml_equations(
                *sp_of("<txBody><p><oMathPara><oMath/><oMath/></oMathPara></p></txBody>"), 0),
            1u);
  EXPECT_EQ(count_omml_equations(*sp_of("<txBody><p><oMath/><oMath/></p></txBody>"), 0), 2u);
  EXPECT_EQ(
      count_omml_equations(
          *sp_of("<a><b><c><d><e><f><g><h><i><oMath/></i></h></g></f></e></d></c></b></a>"), 0),
      0u);
  EXPECT_EQ(text_body_fingerprint("<txBody><p><r><t>a</t></r><r><t>b</t></r></p></txBody>"),
            text_body_fingerprint("<txBody><p><r><t>ab</t></r></p></txBody>"));
  EXPECT_NE(
      text_body_fingerprint("<txBody><p><r><rPr><sty val=\"p\"/></rPr><t>a</t></r></p></txBody>"),
      text_body_fingerprint("<txBody><p><r><t>a</t></r></p></txBody>"));
}

TEST(Equations, RoundTripThroughPackage) {
  model::Workbook wb = model::new_workbook();
  model::sheet_make_mut(wb, 0).shapes.push_back(equation("e^{i\\pi}+1=0"));
  auto saved = write_workbook_package(wb, PackageKind::StandardWorkbook, "Book.xlsx");
  ASSERT_TRUE(saved);
  auto read = read_workbook_package(saved->bytes);
  ASSERT_TRUE(read) << read.error().text;
  ASSERT_EQ(read->workbook.sheets[0]->shapes.size(), 1u);
  EXPECT_EQ(read->workbook.sheets[0]->shapes[0].kind, model::ShapeKind::Equation);
  EXPECT_EQ(read->workbook.sheets[0]->shapes[0].text, "e^{i\\pi}+1=0");
}

}  // namespace
}  // namespace tabulorix::xlsx

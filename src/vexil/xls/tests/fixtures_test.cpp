// Files written by LibreOffice and Gnumeric: every value equals what python3-xlrd read from the
// same file (tests/data/xls/*.expect, made by make_fixtures.sh), and the features come through.
#include <gtest/gtest.h>

#include <charconv>
#include <fstream>
#include <iterator>
#include <sstream>

#include "vexil/sheetref/sheetref.h"
#include "vexil/xls/globals.h"
#include "vexil/xls/stream.h"

namespace vexil::xls {
namespace {

std::vector<std::uint8_t> load(const std::string& name) {
  std::ifstream in(std::string(TBX_TEST_DATA "/xls/") + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

XlsWorkbook read_file(const std::string& name) {
  auto stream = xls_open(load(name));
  EXPECT_TRUE(stream);
  XlsReadLimits limits;
  auto wb = xls_read_workbook(*stream, std::nullopt, limits);
  EXPECT_TRUE(wb) << (wb ? "" : format_xls_error(wb.error()));
  return wb ? std::move(*wb) : XlsWorkbook{};
}

int biff_code(XlsErrorValue e) {
  static constexpr int kCodes[] = {0, 7, 15, 23, 29, 36, 42, 43};
  return std::size_t(e) < std::size(kCodes) ? kCodes[std::size_t(e)] : -1;
}

// "sheet<TAB>A1<TAB>kind<TAB>value" for every cell with a value, in the form xlrd's lines use.
std::string line_of(const XlsSheet& sheet, const XlsCell& c, double& number) {
  std::string a1;
  sheetref::sheetref_push_cell_a1(c.row, c.col, a1);
  std::string out = sheet.name + "\t" + a1 + "\t";
  switch (xls_value_tag(c.value)) {
    case XlsValueTag::Empty:
      return {};
    case XlsValueTag::Number:
      number = std::get<double>(c.value);
      return out + "number\t";
    case XlsValueTag::Text: {
      std::string text;
      for (char ch : std::get<base::SharedText>(c.value).view()) {
        if (ch == '\\' || ch == '\n' || ch == '\t') text += '\\';
        text += ch == '\n' ? 'n' : ch == '\t' ? 't' : ch;
      }
      return out + "text\t" + text;
    }
    case XlsValueTag::Bool:
      return out + "bool\t" + (std::get<bool>(c.value) ? "1" : "0");
    case XlsValueTag::Error:
      return out + "error\t" + std::to_string(biff_code(std::get<XlsErrorValue>(c.value)));
  }
  return {};
}

void expect_values_as_xlrd(const std::string& name) {
  const XlsWorkbook wb = read_file(name + ".xls");
  std::ifstream expect(std::string(TBX_TEST_DATA "/xls/") + name + ".expect");
  std::vector<std::string> lines;
  for (std::string line; std::getline(expect, line);) lines.push_back(line);
  std::size_t i = 0;
  for (const XlsSheet& sheet : wb.sheets) {
    for (const XlsCell& c : sheet.cells) {
      double number = 0;
      std::string got = line_of(sheet, c, number);
      if (got.empty()) continue;
      ASSERT_LT(i, lines.size()) << got;
      const std::string& want = lines[i++];
      if (got.ends_with("number\t")) {
        ASSERT_TRUE(want.starts_with(got)) << want;
        double v = 0;
        const std::string_view text = std::string_view(want).substr(got.size());
        std::from_chars(text.data(), text.data() + text.size(), v);
        EXPECT_EQ(number, v) << want;
      } else {
        EXPECT_EQ(got, want);
      }
    }
  }
  EXPECT_EQ(i, lines.size());
}

TEST(XlsFixtures, ValuesMatchAnIndependentReader) {
  expect_values_as_xlrd("lo_features");
  expect_values_as_xlrd("gn_features");
}

TEST(XlsFixtures, FeaturesOfAFileWrittenByLibreOffice) {
  const XlsWorkbook wb = read_file("lo_features.xls");
  ASSERT_EQ(wb.sheets.size(), 2u);
  const XlsSheet& data = wb.sheets[0];
  EXPECT_EQ(*xls_find_cell(data, 1, 4)->formula, "IF(B2>2,\"many\",\"few\")");
  EXPECT_EQ(*xls_find_cell(data, 4, 4)->formula, "TaxRate*D5");
  EXPECT_EQ(data.autofilter, (XlsCellRange{0, 0, 4, 3}));
  ASSERT_EQ(data.merged.size(), 1u);
  ASSERT_EQ(data.validations.size(), 1u);
  EXPECT_EQ(data.validations[0].formula1, "\"Yes,No\"");
  EXPECT_EQ(data.conditional_formats.size(), 2u);
  ASSERT_EQ(data.pictures.size(), 1u);
  EXPECT_EQ(data.pictures[0].mime, "image/png");
  EXPECT_EQ((*data.pictures[0].bytes)[1], 'P');
  ASSERT_EQ(data.comments.size(), 1u);
  EXPECT_EQ(data.comments[0].text, "first fruit");
  const XlsSheet& other = wb.sheets[1];
  EXPECT_EQ(*xls_find_cell(other, 11, 2)->formula, "B12*2+$A$1");
  ASSERT_EQ(wb.defined_names.size(), 1u);
  EXPECT_EQ(wb.defined_names[0].formula, "Other!$A$1");
  const XlsCell* bold = xls_find_cell(data, 0, 0);
  ASSERT_TRUE(bold && bold->format);
  EXPECT_TRUE(wb.cell_styles[*bold->format].font.bold);
  EXPECT_EQ(wb.cell_styles[*bold->format].font.color, 0xFF0000u);
}

}  // namespace
}  // namespace vexil::xls

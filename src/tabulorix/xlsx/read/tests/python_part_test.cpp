// The Python part: written, read back, and every way a package can hold it badly.

#include "tabulorix/xlsx/read/python_part.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tabulorix/model/cell_store.h"
#include "tabulorix/xlsx/read/package_reader.h"
#include "tabulorix/xlsx/read/rich_values.h"
#include "tabulorix/xlsx/read/tests/frame_test_support.h"

namespace tabulorix::xlsx {
namespace {

XlsxElement parse(std::string_view xml) { return *xlsx_parse_xml(xml); }

TEST(PythonPart, WriteEscapes) {
  const std::string part = write_python_part({"a = _x0041_ < 2", ""});
  EXPECT_NE(part.find("<pythonScript><code>a = _x005F_x0041_ &lt; 2</code></pythonScript>"),
            std::string::npos);
  EXPECT_NE(part.find("<pythonScript><code></code></pythonScript>"), std::string::npos);
  EXPECT_TRUE(
      part.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                       "<python xmlns="));
}

TEST(PythonPart, CollectScripts) {
  PythonScriptList list;
  const XlsxElement root = parse(write_python_part({"_x0041_", "a\r\nb\rc"}));
  for (const XlsxElement& s : root.children.at(0).children) collect_python_script(list, s);
  collect_python_script(list, parse("<pythonScript/>"));
  EXPECT_EQ(list.scripts, (std::vector<std::string>{"_x0041_", "a\nb\nc", ""}));

  PythonScriptList long_list;
  collect_python_script(long_list, parse("<pythonScript><code>" + std::string(20000, 'x') +
                                         "</code></pythonScript>"));
  EXPECT_EQ(long_list.scripts.at(0).size(), 8193u);

  PythonScriptList full;
  full.scripts.resize(kMaxPythonScripts);
  collect_python_script(full, parse("<pythonScript/>"));
  EXPECT_EQ(full.scripts.size(), kMaxPythonScripts);
  EXPECT_EQ(full.dropped, 1u);
}

TEST(RichValues, Indexes) {
  const XlsxElement blocks = parse(
      "<m>"
      "<bk><extLst><ext uri=\"{3e2802c4-a4d2-4d8b-9148-e3be6c30e623}\"><rvb i=\" 7 "
      "\"/></ext></extLst></bk>"
      "<bk><extLst><ext uri=\" {3E2802C4-A4D2-4D8B-9148-E3BE6C30E623}\"><rvb "
      "i=\"1\"/></ext></extLst></bk>"
      "<bk><extLst><ext uri=\"{3E2802C4-A4D2-4D8B-9148-E3BE6C30E623}\"/>"
      "<ext uri=\"{3E2802C4-A4D2-4D8B-9148-E3BE6C30E623}\"><rvb i=\"2\"/></ext></extLst></bk>"
      "<bk><extLst><ext uri=\"{3E2802C4-A4D2-4D8B-9148-E3BE6C30E623}\"><rvb "
      "i=\"4294967296\"/></ext></extLst></bk>"
      "<bk><extLst><ext uri=\"{3E2802C4-A4D2-4D8B-9148-E3BE6C30E623}\"><rvb "
      "i=\"+3\"/></ext></extLst></bk>"
      "<bk/></m>");
  EXPECT_EQ(rich_value_indexes(blocks.children),
            (std::vector<std::optional<std::uint32_t>>{7, std::nullopt, std::nullopt, std::nullopt,
                                                       3, std::nullopt}));
}

TEST(RichValues, KeptControlsPassThrough) {
  const auto out = rewrite_kept_controls(
      {{"controls", "<controls/>"}, {"oleObjects", "<oleObjects/>"}}, KeptPartsContext{});
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].xml, "<controls/>");
  EXPECT_EQ(out[1].name, "oleObjects");
}

// A one-sheet package whose Python part is `python` (none when empty), with PY cells in A1:A2.
std::expected<WorkbookRead, XlsxReadError> read_with_python(std::string_view python,
                                                            std::string_view rel_type = "Python") {
  using namespace testing;
  std::vector<std::vector<std::string>> rels = {{"rId1", "worksheet", "worksheets/s1.xml"}};
  if (!python.empty()) rels.push_back({"rId2", std::string(rel_type), "python.xml"});
  PartList parts = {
      {"_rels/.rels", rels_part({{"rId1", "officeDocument", "xl/workbook.xml"}})},
      {"xl/workbook.xml", workbook_xml({{"S", "rId1"}})},
      {"xl/_rels/workbook.xml.rels", rels_part(rels)},
      {"xl/worksheets/s1.xml",
       worksheet_xml(R"(<row r="1"><c r="A1"><f>_xlfn._xlws.PY(0,1)</f><v>3</v></c></row>)"
                     R"(<row r="2"><c r="A2"><f>_xlfn._xlws.PY(1,0)</f><v>4</v></c></row>)")}};
  if (!python.empty()) parts.emplace_back("xl/python.xml", std::string(python));
  return read_workbook_package(make_zip(parts));
}

bool has(const WorkbookRead& r, std::string_view text) {
  return std::ranges::find(r.notices, text) != r.notices.end();
}

TEST(PythonPart, ReadFromPackage) {
  const auto r = read_with_python(write_python_part({"a\r\nb"}), "PYTHON");
  ASSERT_TRUE(r) << r.error().text;
  const model::Sheet& sheet = *r->workbook.sheets.at(0);
  const model::Cell* a1 = model::cell_store_get(sheet.cells, 0, 0);
  ASSERT_TRUE(a1 && a1->py);
  EXPECT_TRUE(a1->py->object);
  EXPECT_FALSE(a1->formula);
  // PY(1,0) names a script the part does not hold: the value stays, counted in the notice.
  const model::Cell* a2 = model::cell_store_get(sheet.cells, 1, 0);
  ASSERT_TRUE(a2);
  EXPECT_FALSE(a2->py);
  EXPECT_EQ(a2->value.as_number(), 4);
  EXPECT_TRUE(has(*r,
                  "1 Python cell(s) name code the file's Python part doesn't hold (or holds too "
                  "much of); they kept only their values"));
  for (const auto& n : r->notices) EXPECT_EQ(n.find("kept for saving"), std::string::npos) << n;
}

TEST(PythonPart, BadParts) {
  {
    const auto r = read_with_python(
        "<python><pythonScripts><pythonScript><code>1</code></pythonScript>"
        "<pythonScript><code>2</code></pythonScript><pythonScript><code>3\xff</code>"
        "</pythonScript></pythonScripts></python>");
    ASSERT_TRUE(r);
    bool found = false;
    for (const auto& n : r->notices)
      found = found ||
              (n.starts_with("the Python part is damaged (") && n.ends_with("); kept 2 scripts"));
    EXPECT_TRUE(found) << ::testing::PrintToString(r->notices);
  }
  {
    const auto r = read_with_python(
        "<other><pythonScripts><pythonScript><code>1</code></pythonScript></pythonScripts></"
        "other>");
    ASSERT_TRUE(r);
    EXPECT_TRUE(
        has(*r, "the Python part has the root <other>; Python cells kept only their values"));
    EXPECT_FALSE(model::cell_store_get(r->workbook.sheets.at(0)->cells, 0, 0)->py);
  }
  {
    const auto r = read_with_python("");
    ASSERT_TRUE(r);
    EXPECT_TRUE(has(*r,
                    "2 Python cell(s) name code the file's Python part doesn't hold (or holds too "
                    "much of); they kept only their values"));
  }
}

}  // namespace
}  // namespace tabulorix::xlsx

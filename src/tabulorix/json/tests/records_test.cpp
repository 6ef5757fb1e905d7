// The workbook-level records in their text and value forms: absence rules, array forms, widths,
// enumeration names and the writers of references and cell-keyed maps.

#include "tabulorix/json/records.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>

#include "base/json/record.h"
#include "tabulorix/json/elements.h"
#include "tabulorix/json/scenario.h"

namespace {

namespace json = base::json;
namespace model = tabulorix::model;
namespace core = tabulorix::core;
using tabulorix::json::Scenario;

// The record read from the text and written back compact, or the error line.
template <class T>
std::string reread(std::string_view text) {
  auto v = json::read_json<T>(text);
  if (!v) return v.error().display();
  auto out = json::write_json(*v, json::Layout::Compact);
  return out ? *out : out.error().display();
}

struct Case {
  std::string (*read)(std::string_view);
  const char* text;
  const char* expected;
};

void run(const Case* begin, const Case* end) {
  for (const Case* c = begin; c != end; ++c) EXPECT_EQ(c->read(c->text), c->expected) << c->text;
}

TEST(EngineJsonRecords, ReferencesAndNames) {
  const Case cases[] = {
      {reread<core::CellRef>, R"({"col": 5, "row": 2000000, "x": [[{"y": []}]]})",
       R"({"row":2000000,"col":5})"},
      {reread<core::CellRef>, R"({"row": -1, "col": 0})",
       "invalid value: integer `-1`, expected u32 at line 1 column 10"},
      {reread<core::CellRef>, R"([4294967296, 0])",
       "invalid value: integer `4294967296`, expected u32 at line 1 column 11"},
      {reread<core::CellRef>, "[1]",
       "invalid length 1, expected struct CellRef with 2 elements at line 1 column 3"},
      {reread<core::CellRef>, "5",
       "invalid type: integer `5`, expected struct CellRef at line 1 column 1"},
      {reread<core::RangeRef>, "[[1, 2], {\"row\": 3, \"col\": 4}]",
       R"({"start":{"row":1,"col":2},"end":{"row":3,"col":4}})"},
      {reread<model::DefinedName>, R"(["Tax", null, "A1", "", false])",
       R"({"name":"Tax","scope":null,"formula":"A1","comment":"","hidden":false})"},
      {reread<model::DefinedName>, R"(["Tax", null, "A1", ""])",
       "invalid length 4, expected struct DefinedName with 5 elements at line 1 column 23"},
      {reread<model::DefinedName>,
       R"({"name": "Tax", "formula": "A1", "comment": "c", "hidden": true})",
       R"({"name":"Tax","scope":null,"formula":"A1","comment":"c","hidden":true})"},
      {reread<model::DefinedName>,
       R"({"scope": 2, "name": "T", "formula": "1", "comment": "", "hidden": false})",
       R"({"name":"T","scope":2,"formula":"1","comment":"","hidden":false})"},
      {reread<model::DefinedName>, R"({"name": "T", "formula": "1", "hidden": false})",
       "missing field `comment` at line 1 column 46"},
      {reread<model::DefinedName>, R"({"name": "a", "n\u0061me": "b"})",
       "duplicate field `name` at line 1 column 25"},
      {reread<model::DefinedName>,
       R"({"Name": "a", "formula": "1", "comment": "", "hidden": false})",
       "missing field `name` at line 1 column 61"},
      {reread<model::DefinedName>, R"({"name": "a", "scope": 0.0})",
       "invalid type: floating point `0.0`, expected u64 at line 1 column 26"},
  };
  run(std::begin(cases), std::end(cases));
}

TEST(EngineJsonRecords, WorkbookViewAndCalcSettings) {
  const Case cases[] = {
      {reread<model::WorkbookView>, "[]",
       R"({"show_sheet_tabs":true,"show_horizontal_scroll":true,"show_vertical_scroll":true,"tab_ratio":600})"},
      {reread<model::WorkbookView>, R"({"tab_ratio": 250})",
       R"({"show_sheet_tabs":true,"show_horizontal_scroll":true,"show_vertical_scroll":true,"tab_ratio":250})"},
      {reread<model::WorkbookView>, "[false, true, false, 1500]",
       R"({"show_sheet_tabs":false,"show_horizontal_scroll":true,"show_vertical_scroll":false,"tab_ratio":1500})"},
      {reread<model::WorkbookView>, "[true, true, true, 600, 1]",
       "trailing characters at line 1 column 25"},
      {reread<model::WorkbookView>, R"({"tab_ratio": 1.5})",
       "invalid type: floating point `1.5`, expected u32 at line 1 column 17"},
      {reread<model::CalcSettings>, R"(["Manual", true, 7, 1, false])",
       R"({"mode":"Manual","iterative":true,"max_iterations":7,"max_change":1.0,"precision_as_displayed":false,"r1c1":false})"},
      {reread<model::CalcSettings>, R"(["Manual", true, 7, 1])",
       "invalid length 4, expected struct CalcSettings with 6 elements at line 1 column 22"},
      {reread<model::CalcSettings>, R"(["Manual", true, 7, 1, false, true, 0])",
       "trailing characters at line 1 column 37"},
      {reread<model::CalcSettings>,
       R"({"mode": "Automatic", "iterative": false, "max_iterations": 100, "precision_as_displayed": false})",
       "missing field `max_change` at line 1 column 97"},
      {reread<model::CalcSettings>, R"({"mode": "manual"})",
       "unknown variant `manual`, expected one of `Automatic`, `AutomaticExceptTables`, `Manual` "
       "at line 1 column 17"},
      {reread<model::CalcSettings>, R"({"max_change": "1"})",
       "invalid type: string \"1\", expected f64 at line 1 column 18"},
  };
  run(std::begin(cases), std::end(cases));
}

TEST(EngineJsonRecords, DocumentPropertiesAndPhoneticReadings) {
  const Case cases[] = {
      {reread<model::DocProps>, R"(["", "", "", "", "", ""])",
       R"({"title":"","subject":"","author":"","company":"","keywords":"","description":""})"},
      {reread<model::DocProps>,
       R"({"title": "", "subject": "", "author": "", "keywords": "", "description": ""})",
       "missing field `company` at line 1 column 77"},
      {reread<model::DocProps>, R"({"title": null})",
       "invalid type: null, expected a string at line 1 column 14"},
      {reread<model::PhoneticProps>, "{}", R"({"font_id":0})"},
      {reread<model::PhoneticProps>, "[]", R"({"font_id":0})"},
      {reread<model::PhoneticProps>, R"([3, null, "left"])", R"({"font_id":3,"alignment":"left"})"},
      {reread<model::PhoneticProps>, R"({"font_id": 4294967296})",
       "invalid value: integer `4294967296`, expected u32 at line 1 column 22"},
      {reread<model::PhoneticString>, R"(["\uD842\uDFB7", [[2, 1, "x"]]])",
       "{\"text\":\"\xF0\xA0\xAE\xB7\",\"runs\":[{\"start\":2,\"end\":1,\"text\":\"x\"}]}"},
      {reread<model::PhoneticString>, R"({"text": "a", "props": null, "runs": []})",
       R"({"text":"a","runs":[]})"},
      {reread<model::PhoneticString>, R"({"text": "a", "props": {"kind": "Katakana"}})",
       "missing field `runs` at line 1 column 44"},
      {reread<model::PhoneticString>, R"(["a"])",
       "invalid length 1, expected struct PhoneticString with 3 elements at line 1 column 5"},
      {reread<model::PhoneticRun>, "[0, 1]",
       "invalid length 2, expected struct PhoneticRun with 3 elements at line 1 column 6"},
  };
  run(std::begin(cases), std::end(cases));
}

TEST(EngineJsonRecords, ScenariosAndMaps) {
  const Case cases[] = {
      {reread<Scenario>, R"(["s", "Sheet1", "B2:B4", [1, "x", null, {"b": 1, "a": [2.5]}]])",
       R"({"name":"s","sheet":"Sheet1","changing":"B2:B4","values":[1,"x",null,{"a":[2.5],"b":1}],"comment":""})"},
      {reread<Scenario>, R"(["s", "Sheet1", "B2"])",
       "invalid length 3, expected struct Scenario with 5 elements at line 1 column 21"},
      {reread<Scenario>, R"({"name": "s", "sheet": "S", "changing": "B2", "comment": "c"})",
       "missing field `values` at line 1 column 61"},
      {reread<std::map<std::uint32_t, std::string>>, R"({"3": "a", "1": "b", "3": "c"})",
       R"({"1":"b","3":"c"})"},
      {reread<std::map<std::uint32_t, std::string>>, R"({"x": "a"})",
       "invalid value: expected key to be a number in quotes at line 1 column 4"},
      {reread<std::map<std::uint32_t, std::string>>, R"({"3a": "a"})",
       "expected `\"` at line 1 column 5"},
  };
  run(std::begin(cases), std::end(cases));
}

TEST(EngineJsonRecords, EnumerationNames) {
  const Case cases[] = {
      {reread<model::Underline>, R"({ "Single" : null })", R"("Single")"},
      {reread<model::Underline>, R"("single")",
       "unknown variant `single`, expected one of `None`, `Single`, `Double`, `SingleAccounting`, "
       "`DoubleAccounting` at line 1 column 8"},
      {reread<model::DateSystem>, R"("D1901")",
       "unknown variant `D1901`, expected `D1900` or `D1904` at line 1 column 7"},
      {reread<model::QuartileMethod>, R"("x")",
       "unknown variant `x`, expected `Exclusive` or `Inclusive` at line 1 column 3"},
      {reread<model::ShapeTextAnchor>, R"("Middle")", R"("Middle")"},
      {reread<model::SheetViewMode>, R"("pageBreakPreview")", R"("pageBreakPreview")"},
      {reread<model::PageOrder>, R"("overThenDown")", R"("overThenDown")"},
      {reread<core::ErrorKind>, R"("Blocked")", R"("Blocked")"},
      {reread<model::Underline>, R"({"Single": 0})",
       "invalid type: integer `0`, expected unit at line 1 column 12"},
      {reread<model::Underline>, "{}", "expected value at line 1 column 2"},
      {reread<model::Underline>, R"({"Single": null, "Double": null})",
       "expected value at line 1 column 16"},
      {reread<model::Underline>, "null", "expected value at line 1 column 1"},
      {reread<model::Underline>, R"({"Single": nul})", "expected ident at line 1 column 15"},
  };
  run(std::begin(cases), std::end(cases));
}

TEST(EngineJsonRecords, ValueFormsSortKeysAndKeepOmissions) {
  auto print = [](const json::ValueResult& v) {
    return v ? json::print_value(*v, json::Layout::Compact) : v.error().display();
  };
  EXPECT_EQ(print(tabulorix::json::cell_ref_to_json_value({2, 5})), R"({"col":5,"row":2})");
  EXPECT_EQ(print(tabulorix::json::phonetic_props_to_json_value({})), R"({"font_id":0})");
  EXPECT_EQ(print(tabulorix::json::defined_name_to_json_value({"N", 1, "A1", std::nullopt, true})),
            R"({"comment":"","formula":"A1","hidden":true,"name":"N","scope":1})");
  EXPECT_EQ(print(tabulorix::json::calc_mode_to_json_value(model::CalcMode::AutomaticExceptTables)),
            R"("AutomaticExceptTables")");

  // The value reader speaks the same dialect as the text reader.
  auto back =
      json::from_json_value<model::CalcSettings>(*json::parse_value(R"({"mode": "Manual"})"));
  ASSERT_FALSE(back);
  EXPECT_EQ(back.error().display(), "missing field `iterative`");
}

TEST(EngineJsonRecords, ReferenceAndCellMapWritersUseThePrettyLayout) {
  json::Writer w;
  w.begin_object();
  w.key("merges");
  w.begin_array();
  ASSERT_TRUE(tabulorix::json::json_write_range_ref(w, {{0, 1}, {2, 3}}));
  w.end_array();
  w.key("comments");
  std::map<core::CellRef, core::CellRef> map{{{9, 0}, {1, 1}}, {{1, 0}, {2, 2}}, {{0, 1}, {3, 3}}};
  ASSERT_TRUE(tabulorix::json::json_write_cell_map(w, map));
  w.key("hyperlinks");
  ASSERT_TRUE(tabulorix::json::json_write_cell_map(w, std::map<core::CellRef, core::CellRef>{}));
  w.end_object();
  EXPECT_EQ(w.text(), R"({
  "merges": [
    {
      "start": {
        "row": 0,
        "col": 1
      },
      "end": {
        "row": 2,
        "col": 3
      }
    }
  ],
  "comments": {
    "B1": {
      "row": 3,
      "col": 3
    },
    "A2": {
      "row": 2,
      "col": 2
    },
    "A10": {
      "row": 1,
      "col": 1
    }
  },
  "hyperlinks": {}
})");
}

}  // namespace

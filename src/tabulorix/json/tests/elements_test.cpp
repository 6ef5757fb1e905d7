// Lists, shared boxes, the `macros` value and the reading entries with their file-level rules,
// plus the fixture folders tests/data/json/{ok,bad}.

#include "tabulorix/json/elements.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "base/json/reader.h"
#include "tabulorix/json/entries.h"
#include "tabulorix/json/records.h"
#include "tabulorix/json/workbook.h"

namespace {

namespace json = base::json;
namespace tjson = tabulorix::json;
namespace core = tabulorix::core;

// Reads {"macros": <value>} the way the workbook reader meets that key: inside one open object.
std::string macros(std::string_view text) {
  json::Reader r(text);
  bool first = true;
  std::string_view key;
  if (auto s = r.begin_object(); !s) return s.error().display();
  if (auto more = r.next_key(first, key); !more || !*more) return "no key";
  if (auto s = r.colon(); !s) return s.error().display();
  auto values = tjson::json_read_macro_values(r);
  if (!values) return values.error().display();
  if (auto more = r.next_key(first, key); !more || *more) return "not closed";
  json::Value all{json::Array(values->begin(), values->end())};
  return json::print_value(all, json::Layout::Compact);
}

TEST(EngineJsonElements, MacroValuesTakeThreeShapes) {
  struct Case {
    std::string text;
    std::string expected;
  } cases[] = {
      {R"({"macros": null})", "[]"},
      {R"({"macros": []})", "[]"},
      {R"({"macros": {}})", "[{}]"},
      {R"({"macros": "m"})", R"(["m"])"},
      {R"({"macros": [1, {"b": 1, "a": 2, "b": 3}]})", R"([1,{"a":2,"b":3}])"},
      // The workbook object holds the first level of the budget: 126 more arrays fit.
      {R"({"macros": )" + std::string(126, '[') + std::string(126, ']') + "}",
       "[" + std::string(125, '[') + std::string(125, ']') + "]"},
      {R"({"macros": )" + std::string(127, '[') + std::string(127, ']') + "}",
       "recursion limit exceeded at line 1 column 138"},
      {R"({"macros": [1,]})", "trailing comma at line 1 column 15"},
  };
  for (const auto& c : cases) EXPECT_EQ(macros(c.text), c.expected) << c.text;
}

TEST(EngineJsonElements, ListsAndSharedBoxes) {
  json::Reader r(R"([{"row": 1, "col": 2}, [3, 4]] [[0, 0]] [[1, 1],] {"row": 1})");
  auto cells = tjson::json_read_list(
      r, [](json::Reader& rr) { return tjson::json_read_shared<core::CellRef>(rr); });
  ASSERT_TRUE(cells) << cells.error().display();
  ASSERT_EQ(cells->size(), 2u);
  EXPECT_TRUE((*cells)[1].is_unique());
  EXPECT_EQ(*(*cells)[1], (core::CellRef{3, 4}));

  auto plain = tjson::json_read_list<core::CellRef>(r);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->size(), 1u);

  auto bad = tjson::json_read_list<core::CellRef>(r);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().display(), "trailing comma at line 1 column 49");

  json::Reader r2(R"({"row": 1})");
  auto box = tjson::json_read_shared<core::CellRef>(r2);
  ASSERT_FALSE(box);
  EXPECT_EQ(box.error().display(), "missing field `col` at line 1 column 10");
}

TEST(EngineJsonEntries, ValueArraysAndFileFraming) {
  auto values = [](std::string_view text) {
    auto v = tjson::read_json_value_array(text);
    return v ? json::print_value(json::Value(json::Array(v->begin(), v->end())),
                                 json::Layout::Compact)
             : v.error().display();
  };
  EXPECT_EQ(values(" [1, -2, 1.5, \"x\", [true], {\"b\": null, \"a\": {}}] \r\n\t"),
            R"([1,-2,1.5,"x",[true],{"a":{},"b":null}])");
  EXPECT_EQ(values(R"({"a": 1})"), "invalid type: map, expected a sequence at line 1 column 0");
  EXPECT_EQ(values("[] []"), "trailing characters at line 1 column 4");
  EXPECT_EQ(values("\xEF\xBB\xBF[]"), "expected value at line 1 column 1");

  auto workbook = [](std::string_view text) {
    auto wb = tjson::read_workbook_json(text);
    return wb ? std::string("ok") : wb.error().display();
  };
  EXPECT_EQ(workbook(""), "EOF while parsing a value at line 1 column 0");
  EXPECT_EQ(workbook(" \n "), "EOF while parsing a value at line 2 column 1");
  EXPECT_EQ(workbook("{}\n x"), "missing field `sheets` at line 1 column 2");
  EXPECT_EQ(workbook("[1]"), "invalid type: integer `1`, expected a sequence at line 1 column 2");
  EXPECT_EQ(workbook("null"), "invalid type: null, expected struct Workbook at line 1 column 4");
  EXPECT_EQ(workbook("\n  {\"sheets\": []}  "), "missing field `names` at line 2 column 16");
}

std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The entry a fixture is read with follows from its name.
std::string read_fixture(const std::filesystem::path& p) {
  const std::string name = p.filename().string();
  const std::string text = slurp(p);
  std::optional<json::JsonError> err;
  if (auto kind = tjson::record_kind_of_file_name(name); !kind.empty()) {
    if (auto v = tjson::read_record_json(kind, text); !v) err = v.error();
  } else if (name.starts_with("scenarios_")) {
    if (auto v = tjson::read_scenario_list_json(text); !v) err = v.error();
  } else if (name.starts_with("values_")) {
    if (auto v = tjson::read_json_value_array(text); !v) err = v.error();
  } else if (auto v = tjson::read_workbook_json(text); !v) {
    err = v.error();
  }
  return err ? err->display() : "ok";
}

TEST(EngineJsonEntries, FixtureFolders) {
  const std::filesystem::path root = std::filesystem::path(TBX_TEST_DATA) / "json";
  int seen = 0;
  for (const auto& e : std::filesystem::directory_iterator(root / "ok")) {
    EXPECT_EQ(read_fixture(e.path()), "ok") << e.path();
    ++seen;
  }
  for (const auto& e : std::filesystem::directory_iterator(root / "bad")) {
    if (e.path().extension() != ".json") continue;
    std::string expected = slurp(std::filesystem::path(e.path()).replace_extension(".err"));
    while (!expected.empty() && (expected.back() == '\n' || expected.back() == '\r'))
      expected.pop_back();
    EXPECT_EQ(read_fixture(e.path()), expected) << e.path();
    ++seen;
  }
  // Golden files are byte-exact writer outputs: read and written back, they come out unchanged.
  // A workbook is opened and saved, and its file ends at the closing brace.
  for (const auto& e : std::filesystem::directory_iterator(root / "golden")) {
    const std::string name = e.path().filename().string();
    const std::string text = slurp(e.path());
    if (tjson::record_kind_of_file_name(name).empty()) {
      auto opened = tjson::open_workbook_json(text, name);
      ASSERT_TRUE(opened) << name << ": " << opened.error();
      auto saved = tjson::save_workbook_json(opened->workbook);
      ASSERT_TRUE(saved) << name << ": " << saved.error();
      EXPECT_EQ(*saved, text) << name;
      ++seen;
      continue;
    }
    auto again = tjson::rewrite_record_json(tjson::record_kind_of_file_name(name), text);
    ASSERT_TRUE(again) << name << ": " << again.error().display();
    EXPECT_EQ(*again + "\n", text) << name;
    ++seen;
  }
  EXPECT_GT(seen, 0);
}

}  // namespace

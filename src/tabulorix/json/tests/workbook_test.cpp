// The JSON workbook file as a whole: the keys a save writes, the open that finishes a read
// workbook, the value mode for kept macros, the save's macro check and the round trip over
// generated workbooks. Reader error texts live in the fixture folders.

#include "tabulorix/json/workbook.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/json/reader.h"
#include "tabulorix/json/generate_workbook.h"
#include "tabulorix/json/macros.h"
#include "tabulorix/model/cell_store.h"

namespace {

namespace json = base::json;
namespace tjson = tabulorix::json;
namespace model = tabulorix::model;

// The keys of the top-level object, in the order the text lists them.
std::vector<std::string> top_keys(const std::string& text) {
  std::vector<std::string> keys;
  std::size_t pos = 0;
  while ((pos = text.find("\n  \"", pos)) != std::string::npos) {
    pos += 4;
    keys.push_back(text.substr(pos, text.find('"', pos) - pos));
  }
  return keys;
}

model::Macro named_macro(std::string name) {
  model::Macro m;
  m.name = std::move(name);
  return m;
}

TEST(EngineJsonWorkbook, DefaultSettingsWriteOnlyTheRequiredKeysAndVbaProject) {
  const model::Workbook wb = model::new_workbook();
  auto text = tjson::save_workbook_json(wb);
  ASSERT_TRUE(text) << text.error();
  EXPECT_EQ(top_keys(*text),
            (std::vector<std::string>{"sheets", "names", "styles", "theme", "date_system", "calc",
                                      "active_sheet", "props", "protected_structure",
                                      "custom_lists", "cell_styles", "vba_project"}));
  EXPECT_TRUE(text->starts_with("{\n  \"sheets\": [\n    {\n      \"name\": \"Sheet1\","));
  EXPECT_TRUE(text->ends_with("\n  \"vba_project\": null\n}"));
  auto back = tjson::open_workbook_json(*text, "book.json");
  ASSERT_TRUE(back) << back.error();
  EXPECT_TRUE(back->notices.empty());
  EXPECT_TRUE(tjson::workbook_content_equal(back->workbook, wb));
}

TEST(EngineJsonWorkbook, SettingsAwayFromTheirDefaultsAreWritten) {
  model::Workbook wb = model::new_workbook();
  wb.view.tab_ratio = 601;
  wb.show_objects = model::ShowObjects::Placeholders;
  wb.remove_personal_info = true;
  wb.csv_delimiter = ';';
  wb.vba_project = base::make_arc<std::vector<std::uint8_t>>(std::vector<std::uint8_t>{'A', 'B'});
  wb.phonetics.push_back({"漢", {}, std::nullopt});
  wb.macros = base::make_arc<std::vector<model::Macro>>(std::vector{named_macro("M")});
  auto text = tjson::save_workbook_json(wb);
  ASSERT_TRUE(text) << text.error();
  EXPECT_EQ(top_keys(*text), (std::vector<std::string>{
                                 "sheets", "names", "styles", "theme", "date_system", "calc",
                                 "show_objects", "remove_personal_info", "active_sheet", "view",
                                 "props", "protected_structure", "custom_lists", "cell_styles",
                                 "phonetics", "vba_project", "csv_delimiter", "macros"}));
  EXPECT_NE(text->find("\n  \"show_objects\": \"Placeholders\",\n"), std::string::npos);
  EXPECT_NE(text->find("\n  \"view\": {\n    \"show_sheet_tabs\": true,\n    "
                       "\"show_horizontal_scroll\": true,\n    \"show_vertical_scroll\": true,\n"
                       "    \"tab_ratio\": 601\n  },\n"),
            std::string::npos);
  EXPECT_NE(text->find("\n  \"vba_project\": \"QUI=\",\n  \"csv_delimiter\": 59,\n"),
            std::string::npos);
  auto back = tjson::open_workbook_json(*text, "book.json");
  ASSERT_TRUE(back) << back.error();
  EXPECT_TRUE(tjson::workbook_content_equal(back->workbook, wb));
}

// A workbook text with `entries` spliced in after the required keys of a minimal workbook.
std::string minimal_with(std::string_view entries) {
  std::string text = *tjson::save_workbook_json(model::new_workbook());
  const std::size_t end = text.rfind(",\n  \"vba_project\"");
  return text.substr(0, end) + ",\n" + std::string(entries) + "\n}";
}

TEST(EngineJsonWorkbook, OpenFinishesTheWorkbook) {
  auto fail = tjson::open_workbook_json("{}", "book.json");
  ASSERT_FALSE(fail);
  EXPECT_EQ(fail.error(),
            "not a Tabulorix JSON workbook: missing field `sheets` at line 1 column 2");

  // No sheets: a new workbook, of which only the stored macros come from the file.
  model::Workbook empty = model::new_workbook();
  empty.sheets.clear();
  empty.names.push_back({"Tax", std::nullopt, "=0.2", "", false});
  empty.custom_lists.push_back({"a", "b"});
  empty.macros = base::make_arc<std::vector<model::Macro>>(std::vector{named_macro("Kept")});
  auto text = tjson::save_workbook_json(empty);
  ASSERT_TRUE(text);
  auto opened = tjson::open_workbook_json(*text, "book.json");
  ASSERT_TRUE(opened) << opened.error();
  const model::Workbook& wb = opened->workbook;
  ASSERT_EQ(wb.sheets.size(), 1u);
  EXPECT_EQ(wb.sheets[0]->name, "Sheet1");
  EXPECT_TRUE(wb.names.empty());
  EXPECT_TRUE(wb.custom_lists.empty());
  ASSERT_TRUE(wb.macros);
  ASSERT_EQ(wb.macros->size(), 1u);
  EXPECT_EQ((*wb.macros)[0].name, "Kept");
  EXPECT_TRUE(wb.macro_values.empty());

  // A cell below the grid's last row is dropped with one notice.
  model::Workbook tall = model::new_workbook();
  model::Cell cell;
  cell.value = tabulorix::core::Value::number(1);
  model::cell_store_set(model::sheet_make_mut(tall, 0).cells, 1'048'576, 0, cell);
  model::cell_store_set(model::sheet_make_mut(tall, 0).cells, 1'048'575, 16'383, cell);
  text = tjson::save_workbook_json(tall);
  ASSERT_TRUE(text);
  opened = tjson::open_workbook_json(*text, "book.json");
  ASSERT_TRUE(opened) << opened.error();
  EXPECT_EQ(opened->notices,
            std::vector<std::string>{"book.json: 1 cells outside the 1,048,576 × 16,384 grid were "
                                     "dropped"});
  EXPECT_EQ(opened->workbook.sheets[0]->cells.len, 1u);

  // The VBA project's Base64: leftover bits dropped, one character giving no bytes but a project.
  struct Case {
    std::string_view text;
    std::size_t bytes;
  };
  for (const Case c : {Case{"QUJD", 3}, Case{"QU= JD", 3}, Case{"QUJ", 2}, Case{"Q", 0}}) {
    auto v = tjson::open_workbook_json(
        minimal_with("  \"vba_project\": \"" + std::string(c.text) + "\""), "book.json");
    ASSERT_TRUE(v) << c.text << ": " << v.error();
    ASSERT_TRUE(v->workbook.vba_project) << c.text;
    EXPECT_EQ(v->workbook.vba_project->size(), c.bytes) << c.text;
  }

  // Stored macro values: newer ones are kept as they are, unreadable ones reported.
  auto macros = tjson::open_workbook_json(
      minimal_with(R"(  "macros": [{"name": " Tidy "}, {"v": 3, "b": [1]}, {"steps": 5}, 7])"),
      "book.json");
  ASSERT_TRUE(macros) << macros.error();
  ASSERT_TRUE(macros->workbook.macros);
  ASSERT_EQ(macros->workbook.macros->size(), 1u);
  EXPECT_EQ((*macros->workbook.macros)[0].name, "Tidy");
  ASSERT_TRUE(macros->workbook.newer_macros);
  EXPECT_EQ(json::print_value((*macros->workbook.newer_macros)[0], json::Layout::Compact),
            R"({"b":[1],"v":3})");
  EXPECT_EQ(macros->notices,
            (std::vector<std::string>{
                "1 macro in the workbook was made by a newer version of Tabulorix: this version "
                "can't show or run it, and saving keeps it unchanged.",
                "2 macros in the workbook couldn't be opened: they are damaged or over the limits "
                "(1000 macros, 10000 steps each, Repeat and If nested 4 deep)."}));
  // The sentences agree in number with their counts.
  macros = tjson::open_workbook_json(
      minimal_with(R"(  "macros": [{"v": 2}, {"v": 5}, {"v": 1.5}])"), "book.json");
  ASSERT_TRUE(macros) << macros.error();
  EXPECT_EQ(macros->notices,
            (std::vector<std::string>{
                "2 macros in the workbook were made by a newer version of Tabulorix: this "
                "version can't show or run them, and saving keeps them unchanged.",
                "1 macro in the workbook couldn't be opened: it is damaged or over the limits "
                "(1000 macros, 10000 steps each, Repeat and If nested 4 deep)."}));
}

TEST(EngineJsonWorkbook, KeptMacrosSwitchToTheValueMode) {
  model::Workbook wb = model::new_workbook();
  model::Style s = wb.styles.styles()[0];
  s.font.size = 8.43f;
  wb.styles = model::StyleTable({wb.styles.styles()[0], s});
  model::Cell cell;
  cell.value = tabulorix::core::Value::number(2);
  cell.style = 1;
  cell.py = base::make_arc<model::PyCode>(model::PyCode{"1 + 1", false, std::nullopt, false});
  model::cell_store_set(model::sheet_make_mut(wb, 0).cells, 0, 0, cell);
  wb.macros = base::make_arc<std::vector<model::Macro>>(
      std::vector{named_macro("First"), named_macro("Second")});
  auto kept = json::parse_value(R"({"v": 2, "name": "Future", "z": {"b": 1, "a": 2}})");
  ASSERT_TRUE(kept);
  wb.newer_macros = base::make_arc<std::vector<json::Value>>(std::vector{*kept});

  auto text = tjson::save_workbook_json(wb);
  ASSERT_TRUE(text) << text.error();
  EXPECT_TRUE(text->starts_with("{\n  \"active_sheet\": 0,\n  \"calc\": {")) << *text;
  EXPECT_NE(text->find("\"size\": 8.430000305175781"), std::string::npos);
  // A Python cell lists "formula", "py", "style", "value".
  const std::size_t cell_at = text->find(
      "\n                  \"formula\": null,\n"
      "                  \"py\": {\n");
  ASSERT_NE(cell_at, std::string::npos) << *text;
  EXPECT_NE(text->find("\n                  },\n                  \"style\": 1,\n"
                       "                  \"value\": {",
                       cell_at),
            std::string::npos);
  EXPECT_FALSE(text->ends_with("\n"));
  auto parsed = json::parse_value(*text);
  ASSERT_TRUE(parsed);
  const json::Array* macros = parsed->as_object()->find("macros")->as_array();
  ASSERT_EQ(macros->size(), 3u);
  EXPECT_EQ(*(*macros)[0].as_object()->find("name"), json::Value("First"));
  EXPECT_EQ(*(*macros)[1].as_object()->find("name"), json::Value("Second"));
  EXPECT_EQ((*macros)[2], *kept);

  auto back = tjson::open_workbook_json(*text, "book.json");
  ASSERT_TRUE(back) << back.error();
  EXPECT_TRUE(tjson::workbook_content_equal(back->workbook, wb));
  EXPECT_EQ(back->workbook.styles.styles()[1].font.size, 8.43f);

  // The same workbook without kept macros streams in declaration order and reads back alike.
  wb.newer_macros = {};
  auto stream = tjson::save_workbook_json(wb);
  ASSERT_TRUE(stream);
  EXPECT_NE(stream->find("\"size\": 8.43,"), std::string::npos);
  auto back_stream = tjson::open_workbook_json(*stream, "book.json");
  ASSERT_TRUE(back_stream);
  EXPECT_TRUE(tjson::workbook_content_equal(back_stream->workbook, wb));

  // With kept macros but none of its own, "macros" holds only the kept one.
  wb.macros = {};
  wb.newer_macros = base::make_arc<std::vector<json::Value>>(std::vector{*kept});
  auto only_kept = tjson::save_workbook_json(wb);
  ASSERT_TRUE(only_kept);
  auto only = json::parse_value(*only_kept);
  ASSERT_TRUE(only);
  const json::Array* list = only->as_object()->find("macros")->as_array();
  ASSERT_TRUE(list);
  EXPECT_EQ(*list, json::Array{*kept});
}

TEST(EngineJsonWorkbook, SaveRefusesTheFirstMacroTooLarge) {
  model::Workbook wb = model::new_workbook();
  model::Macro big = named_macro("Big");
  big.description.assign(tjson::kMaxMacroChars, 'a');
  wb.macros = base::make_arc<std::vector<model::Macro>>(std::vector{named_macro("Ok"), big});
  auto saved = tjson::save_workbook_json(wb);
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(),
            "This macro is too large to keep in the workbook (4194304 characters at most).");
  wb.macros = base::make_arc<std::vector<model::Macro>>(std::vector{named_macro("Ok")});
  EXPECT_TRUE(tjson::save_workbook_json(wb));
}

// Generated workbooks of every record kind: written, opened and written again, the text is a fixed
// point and the opened workbook equals the generated one, in both writer modes.
TEST(EngineJsonWorkbook, GeneratedWorkbooksRoundTrip) {
  for (std::uint64_t seed = 1; seed <= 40; ++seed) {
    for (auto kept : {tjson::KeptMacros::None, tjson::KeptMacros::Some}) {
      const model::Workbook wb = tjson::generate_workbook(seed, kept);
      auto text = tjson::save_workbook_json(wb);
      ASSERT_TRUE(text) << "seed " << seed << ": " << text.error();
      auto opened = tjson::open_workbook_json(*text, "gen.json");
      ASSERT_TRUE(opened) << "seed " << seed << ": " << opened.error();
      EXPECT_TRUE(tjson::workbook_content_equal(opened->workbook, wb)) << "seed " << seed;
      auto again = tjson::save_workbook_json(opened->workbook);
      ASSERT_TRUE(again) << "seed " << seed;
      EXPECT_EQ(*again, *text) << "seed " << seed;
    }
  }
}

}  // namespace

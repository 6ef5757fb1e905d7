// The sheet record in JSON: absent keys and their defaults, the per-key readers the record hands
// its members to, the writer's nesting and omissions, the value form, the sheet list, identities,
// and the round trip over generated sheets. Array-form lengths live in the fixture folders.

#include "tabulorix/json/sheet.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "base/decimal.h"
#include "base/json/reader.h"
#include "base/json/writer.h"
#include "tabulorix/json/generate_objects.h"

namespace {

namespace json = base::json;
namespace tjson = tabulorix::json;
namespace model = tabulorix::model;
namespace core = tabulorix::core;

// The 26 required keys, each on its own line so that a case can replace or drop one.
constexpr std::string_view kRequired = R"({
"name": "S",
"cells": {"bands": {}, "len": 0},
"cols": {},
"rows": {},
"default_col_width": 64,
"default_row_height": 20,
"merges": [],
"visibility": "Visible",
"show_gridlines": true,
"show_headings": true,
"show_formulas": false,
"show_zeros": true,
"right_to_left": false,
"zoom": 100,
"cond_formats": [],
"validations": [],
"tables": [],
"comments": {},
"hyperlinks": {},
"charts": [],
"images": [],
"shapes": [],
"sparklines": [],
"print": {"orientation": "Portrait", "paper": "A4", "margins": [0.7, 0.7, 0.75, 0.75, 0.3, 0.3], "scale": 100, "gridlines": false, "headings": false, "center_h": false, "center_v": false, "header": "", "footer": "", "row_breaks": [], "col_breaks": []},
"view_active": {"row": 0, "col": 0},
"view_top_left": {"row": 0, "col": 0}
})";

// The required sheet with the line of `key` replaced by `line` (dropped when empty), or with
// `line` added before the closing brace when the key is not one of the required ones.
std::string with(std::string_view key, std::string_view line) {
  std::string text(kRequired);
  const std::string head = "\"" + std::string(key) + "\":";
  auto at = text.find(head);
  if (at == std::string::npos) {
    text.insert(text.size() - 2, ",\n" + std::string(line));
    return text;
  }
  const auto end = text.find('\n', at);
  const bool last = text[end - 1] != ',';
  std::string repl(line);
  if (!repl.empty() && !last) repl += ",";
  if (repl.empty()) {
    // Drop the line and, for the last key, the comma before it.
    text.erase(at, end - at + 1);
    if (last) text.erase(text.rfind(','), 1);
    return text;
  }
  text.replace(at, end - at, repl);
  return text;
}

std::expected<model::Sheet, json::JsonError> read(std::string_view text) {
  json::Reader r(text);
  auto s = tjson::json_read_sheet(r);
  if (s)
    if (auto f = r.finish(); !f) return std::unexpected(f.error());
  return s;
}

std::string outcome(std::string_view text) {
  auto s = read(text);
  return s ? "ok" : s.error().message;
}

std::string write(const model::Sheet& s, json::Layout layout = json::Layout::Pretty) {
  json::Writer w(layout);
  EXPECT_TRUE(tjson::json_write_sheet(w, s));
  return w.take();
}

TEST(EngineJsonSheet, RequiredKeysOnlyTakeTheDefaults) {
  auto s = read(kRequired);
  ASSERT_TRUE(s) << s.error().display();
  EXPECT_TRUE(s->cell_pictures.empty());
  EXPECT_FALSE(s->freeze);
  EXPECT_FALSE(s->tab_color);
  EXPECT_TRUE(s->show_outline_symbols);
  EXPECT_TRUE(s->summary_below);
  EXPECT_TRUE(s->summary_right);
  EXPECT_FALSE(s->autofilter);
  EXPECT_TRUE(s->slicers.empty() && s->controls.empty() && s->pivots.empty());
  EXPECT_FALSE(s->protection);
  EXPECT_TRUE(s->edit_ranges.empty());
  EXPECT_EQ(s->view, model::SheetViewMode::normal);
  EXPECT_EQ(s->default_col_width, 64.0f);
  // Nothing of the sheet is lost: a sheet read back from its writing is the same sheet.
  auto again = read(write(*s));
  ASSERT_TRUE(again) << again.error().display();
  EXPECT_TRUE(tjson::sheet_content_equal(*s, *again));
}

TEST(EngineJsonSheet, KeysReadByTheirOwnRules) {
  struct Case {
    std::string text;
    std::string expected;
  } cases[] = {
      {with("zoom", ""), "missing field `zoom`"},
      {with("name", ""), "missing field `name`"},
      // Of several missing keys the first in declaration order is named, wherever the file is.
      {[] {
         std::string t = with("zoom", "");
         return t.erase(t.find("\"name\": \"S\",\n"), 13);
       }(),
       "missing field `name`"},
      {with("name", "\"Name\": \"S\""), "missing field `name`"},
      {with("zoom", "\"zoom\": 100,\n\"zoom\": 100"), "duplicate field `zoom`"},
      {with("zoom", "\"zoom\": 0"), "ok"},
      {with("zoom", "\"zoom\": 65535"), "ok"},
      {with("zoom", "\"zoom\": -1"), "invalid value: integer `-1`, expected u16"},
      {with("zoom", "\"zoom\": 65536"), "invalid value: integer `65536`, expected u16"},
      {with("zoom", "\"zoom\": 100.5"), "invalid type: floating point `100.5`, expected u16"},
      {with("freeze", "\"freeze\": null"), "ok"},
      {with("freeze", "\"freeze\": [1, 0]"), "ok"},
      {with("freeze", "\"freeze\": [1, 0, 0]"), "trailing characters"},
      {with("freeze", "\"freeze\": [1, -1]"), "invalid value: integer `-1`, expected u32"},
      {with("freeze", "\"freeze\": 1"), "invalid type: integer `1`, expected a tuple of size 2"},
      {with("rows", R"("rows": {"x": {"hidden": true, "outline": 0, "collapsed": false}})"),
       "invalid value: expected key to be a number in quotes"},
      {with("rows", R"("rows": {"-1": {"hidden": true, "outline": 0, "collapsed": false}})"),
       "invalid value: integer `-1`, expected u32"},
      {with("rows", R"("rows": {"4294967296": {}})"),
       "invalid value: integer `4294967296`, expected u32"},
      {with("rows", R"("rows": [])"), "invalid type: sequence, expected a map"},
      {with("cells", R"("cells": null)"), "invalid type: null, expected struct CellStore"},
      {with("tab_color", R"("tab_color": {"Rgb": 255})"), "ok"},
      {with("visibility", R"("visibility": "visible")"),
       "unknown variant `visible`, expected one of `Visible`, `Hidden`, `VeryHidden`"},
      {with("view", R"("view": {"pageLayout": null})"), "ok"},
      {with("view", R"("view": null)"), "expected value"},
      {with("slicers", R"("slicers": null)"), "invalid type: null, expected a sequence"},
      {with("cell_pictures", R"("cell_pictures": [[{"row": 0, "col": 0}, )"
                             R"({"data": "", "mime": "", "alt": ""}, 1]])"),
       "trailing characters"},
      {with("cell_pictures", R"("cell_pictures": {})"), "invalid type: map, expected a sequence"},
      {with("comments", R"("comments": {"B": {"author": "", "text": "", "replies": [], )"
                        R"("threaded": false, "resolved": false, "visible": false}})"),
       "invalid cell reference `B`"},
      {"[]", "invalid length 0, expected struct Sheet with 39 elements"},
      {"\"S\"", "invalid type: string \"S\", expected struct Sheet"},
  };
  for (const auto& c : cases) {
    std::string got = outcome(c.text);
    EXPECT_EQ(got, c.expected) << c.text;
  }
}

TEST(EngineJsonSheet, MapsAndPairsKeepTheLaterEntryInKeyOrder) {
  auto s = read(with(
      "rows", R"("rows": {"3": {"size": 10, "hidden": false, "outline": 0, "collapsed": false},)"
              R"( "3": {"size": 30, "hidden": true, "outline": 1, "collapsed": false}, "1": )"
              R"({"hidden": false, "outline": 0, "collapsed": false}},)"
              "\n\"cell_pictures\": ["
              R"([{"row": 5, "col": 0}, {"data": "AQ==", "mime": "a", "alt": ""}],)"
              R"([{"row": 1, "col": 9}, {"data": "", "mime": "b", "alt": ""}],)"
              R"([[5, 0], {"data": "", "mime": "c", "alt": ""}],)"
              R"([{"row": 1, "col": 2}, {"data": "", "mime": "d", "alt": ""}]],)"
              "\n\"freeze\": [1, 0]"));
  ASSERT_TRUE(s) << s.error().display();
  ASSERT_EQ(s->rows.size(), 2u);
  EXPECT_EQ(s->rows.begin()->first, 1u);
  EXPECT_EQ(*s->rows.find(3)->size, 30.0f);
  EXPECT_TRUE(s->rows.find(3)->hidden);
  std::string mimes;
  for (const auto& [cell, picture] : s->cell_pictures) mimes += picture->mime;
  EXPECT_EQ(mimes, "dbc");
  EXPECT_EQ(s->freeze, (std::pair<std::uint32_t, std::uint32_t>{1, 0}));
}

TEST(EngineJsonSheet, WriterNestsCellsAndLeavesEmptyListsOut) {
  model::Sheet s = model::new_sheet("S");
  std::string text = write(s, json::Layout::Compact);
  EXPECT_NE(text.find(R"("cells":{"bands":{},"len":0},"cols":{},"rows":{},)"
                      R"("default_col_width":64.0,"default_row_height":20.0,"merges":[],)"
                      R"("freeze":null,"tab_color":null,)"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find(R"("autofilter":null,"comments":{},"hyperlinks":{},)"), std::string::npos);
  EXPECT_NE(text.find(R"("slicers":[],"pivots":[],"protection":null,"print":{)"),
            std::string::npos);
  for (const char* absent : {"cell_pictures", "controls", "edit_ranges"})
    EXPECT_EQ(text.find(absent), std::string::npos) << absent;

  model::Cell one;
  one.value = core::Value::number(1.0);
  model::cell_store_set(s.cells, 70, 2, one);
  model::cell_store_set(s.cells, 5, 0, one);
  s.cols.set(10, {});
  s.cols.set(2, {});
  s.freeze = std::pair{1u, 1u};
  s.controls.emplace_back();
  s.edit_ranges.emplace_back();
  s.cell_pictures.insert_or_assign(core::CellRef{2, 1},
                                   base::Arc<model::CellPicture>::make(model::CellPicture{}));
  text = write(s, json::Layout::Compact);
  EXPECT_NE(text.find(R"("cells":{"bands":{"0":{"rows":{"5":{"0":{)"), std::string::npos) << text;
  EXPECT_NE(text.find(R"(},"1":{"rows":{"70":{"2":{)"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("len":2},"cell_pictures":[[{"row":2,"col":1},{)"), std::string::npos);
  EXPECT_NE(text.find(R"("cols":{"2":{)"), std::string::npos);
  EXPECT_LT(text.find(R"("2":{"size")"), text.find(R"("10":{"size")"));
  EXPECT_NE(text.find(R"("sparklines":[],"slicers":[],"controls":[{)"), std::string::npos);
  EXPECT_NE(text.find(R"("protection":null,"edit_ranges":[{)"), std::string::npos);
  // The pretty form puts each frozen count on its own line, six spaces in at the sheet's level.
  EXPECT_NE(write(s).find("\"freeze\": [\n    1,\n    1\n  ],"), std::string::npos);
}

// Both texts occur in `text`, the first before the second.
bool before(std::string_view text, std::string_view first, std::string_view second) {
  const auto a = text.find(first);
  const auto b = text.find(second);
  return a != std::string_view::npos && b != std::string_view::npos && a < b;
}

TEST(EngineJsonSheet, ValueFormSortsKeysAndWidensFloats) {
  model::Sheet s = model::new_sheet("S");
  s.default_col_width = 8.43f;
  s.cols.set(2, {});
  s.cols.set(10, {});
  model::Cell one;
  one.value = core::Value::number(1.0);
  model::cell_store_set(s.cells, 700, 3, one);
  model::cell_store_set(s.cells, 64, 3, one);
  auto v = tjson::sheet_to_json_value(s);
  ASSERT_TRUE(v);
  const json::Object& obj = *v->as_object();
  EXPECT_EQ(obj.size(), 36u);  // 39 keys, the three empty ones left out
  EXPECT_EQ(obj.begin()->first, "autofilter");
  const std::string printed = json::print_value(*v, json::Layout::Compact);
  EXPECT_NE(printed.find(R"("cols":{"10":{)"), std::string::npos);
  EXPECT_NE(printed.find(R"("default_col_width":8.430000305175781,)"), std::string::npos);
  EXPECT_NE(printed.find(R"("cells":{"bands":{"1":{"rows":{"64":{"3":{)"), std::string::npos);
  EXPECT_NE(printed.find(R"(},"10":{"rows":{"700":{"3":{)"), std::string::npos);
  EXPECT_NE(printed.find(R"("view":"normal","view_active":{"col":0,"row":0},)"), std::string::npos);
  // Band, row and column numbers sort as texts too: band 10 before band 2, row 100 before row 99,
  // column 10 before column 3; the written text keeps numeric order.
  model::Sheet t = model::new_sheet("T");
  for (auto [row, col] : {std::pair{99u, 3u}, {100u, 3u}, {130u, 3u}, {700u, 3u}, {700u, 10u}})
    model::cell_store_set(t.cells, row, col, one);
  auto store = tjson::cell_store_to_json_value(t.cells);
  ASSERT_TRUE(store);
  const std::string bands = json::print_value(*store, json::Layout::Compact);
  EXPECT_TRUE(before(bands, R"("10":{"rows":{"700":{"10":{)", R"("2":{"rows":{"130":)")) << bands;
  EXPECT_TRUE(before(bands, R"("1":{"rows":{"100":{"3":)", R"("99":{"3":)")) << bands;
  EXPECT_NE(bands.find(R"(},"len":5})"), std::string::npos);
  const std::string text = write(t, json::Layout::Compact);
  EXPECT_TRUE(before(text, R"("99":{"3":)", R"("100":{"3":)")) << text;
  EXPECT_TRUE(before(text, R"("2":{"rows":{"130":)", R"("10":{"rows":{"700":{"3":{)")) << text;

  auto band = tjson::band_to_json_value(*s.cells.bands.begin()->band);
  ASSERT_TRUE(band);
  EXPECT_EQ(json::print_value(*band, json::Layout::Compact).substr(0, 22),
            R"({"rows":{"64":{"3":{"f)");
  EXPECT_EQ(json::print_value(
                tjson::sheet_view_mode_to_json_value(model::SheetViewMode::pageBreakPreview),
                json::Layout::Compact),
            "\"pageBreakPreview\"");
  EXPECT_EQ(
      json::print_value(tjson::sheet_visibility_to_json_value(model::SheetVisibility::VeryHidden),
                        json::Layout::Compact),
      "\"VeryHidden\"");

  // Either text reads back to the same sheet.
  auto from_value = read(json::print_value(*v, json::Layout::Pretty));
  ASSERT_TRUE(from_value) << from_value.error().display();
  EXPECT_TRUE(tjson::sheet_content_equal(s, *from_value));
  EXPECT_EQ(from_value->default_col_width, 8.43f);
}

TEST(EngineJsonSheet, ListsGiveFreshIdentitiesAndFailWhole) {
  const std::string sheet(kRequired);
  const std::string texts = "[" + sheet + ", " + sheet + "] [] {}";
  json::Reader r(texts);
  auto list = tjson::json_read_sheet_list(r);
  ASSERT_TRUE(list) << list.error().display();
  ASSERT_EQ(list->size(), 2u);
  EXPECT_TRUE((*list)[0].is_unique());
  EXPECT_NE((*list)[0]->id, 0u);
  EXPECT_NE((*list)[0]->id, (*list)[1]->id);
  EXPECT_TRUE(tjson::sheet_content_equal(*(*list)[0], *(*list)[1]));
  // Every reader hands out new numbers, the sheet list's, a single sheet's and the value's.
  std::set<std::uint64_t> ids{(*list)[0]->id, (*list)[1]->id, read(sheet)->id, read(sheet)->id};
  auto v = tjson::sheet_to_json_value(*(*list)[0]);
  ASSERT_TRUE(v);
  ids.insert(tjson::sheet_from_value(*v)->id);
  ids.insert(model::new_sheet("x").id);
  EXPECT_EQ(ids.size(), 6u);

  auto empty = tjson::json_read_sheet_list(r);
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
  auto not_list = tjson::json_read_sheet_list(r);
  ASSERT_FALSE(not_list);
  EXPECT_EQ(not_list.error().message, "invalid type: map, expected a sequence");

  const std::string three = "[" + sheet + ", " + sheet + ", " + with("zoom", "") + "]";
  json::Reader third(three);
  auto failed = tjson::json_read_sheet_list(third);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message, "missing field `zoom`");
}

// Where the value and the streamed text of one record differ, or "" when they hold the same keys,
// nesting and scalars. A number may differ only as a 32-bit float: the text holds its shortest
// 32-bit digits and the value the exact widening of that float.
std::string value_form_difference(const json::Value& text, const json::Value& value,
                                  const std::string& path) {
  if (text.kind() != value.kind()) return path + ": kinds differ";
  if (const json::Object* t = text.as_object()) {
    const json::Object& v = *value.as_object();
    if (t->size() != v.size()) return path + ": member counts differ";
    for (auto it = t->begin(), iv = v.begin(); it != t->end(); ++it, ++iv) {
      if (it->first != iv->first) return path + ": key " + it->first + " against " + iv->first;
      auto d = value_form_difference(it->second, iv->second, path + "/" + it->first);
      if (!d.empty()) return d;
    }
    return "";
  }
  if (const json::Array* t = text.as_array()) {
    const json::Array& v = *value.as_array();
    if (t->size() != v.size()) return path + ": lengths differ";
    for (std::size_t i = 0; i < t->size(); ++i) {
      auto d = value_form_difference((*t)[i], v[i], path + "/" + std::to_string(i));
      if (!d.empty()) return d;
    }
    return "";
  }
  if (text == value) return "";
  const json::Number* t = text.as_number();
  const json::Number* v = value.as_number();
  if (t && v && t->repr == json::Number::Repr::F64 && v->repr == json::Number::Repr::F64) {
    const float narrow = static_cast<float>(t->f);
    auto reread = base::parse_decimal(json::format_f32(narrow));
    if (reread && *reread == t->f && v->f == static_cast<double>(narrow)) return "";
  }
  return path + ": " + json::print_value(text, json::Layout::Compact) + " against " +
         json::print_value(value, json::Layout::Compact);
}

TEST(EngineJsonSheet, ValueFormHoldsTheTextsKeysAndOmissions) {
  for (std::uint64_t seed = 1; seed <= 40; ++seed) {
    model::Sheet sheet = tjson::generate_sheet(seed);
    if (seed % 2 == 0) {
      // Every key that may be left out is left out.
      sheet.cell_pictures = {};
      sheet.controls.clear();
      sheet.edit_ranges.clear();
    }
    auto text = json::read_json<json::Value>(write(sheet, json::Layout::Compact));
    ASSERT_TRUE(text) << text.error().display();
    auto value = tjson::sheet_to_json_value(sheet);
    ASSERT_TRUE(value);
    EXPECT_EQ(value_form_difference(*text, *value, ""), "") << "seed " << seed;
  }
}

TEST(EngineJsonSheet, GeneratedSheetsRoundTrip) {
  for (std::uint64_t seed = 1; seed <= 30; ++seed) {
    const model::Sheet sheet = tjson::generate_sheet(seed);
    for (auto layout : {json::Layout::Pretty, json::Layout::Compact}) {
      const std::string text = write(sheet, layout);
      auto back = read(text);
      ASSERT_TRUE(back) << "seed " << seed << ": " << back.error().display() << "\n" << text;
      EXPECT_TRUE(tjson::sheet_content_equal(*back, sheet)) << "seed " << seed << "\n" << text;
      EXPECT_NE(back->id, sheet.id);
      EXPECT_EQ(write(*back, layout), text) << "seed " << seed;
    }
    auto v = tjson::sheet_to_json_value(sheet);
    ASSERT_TRUE(v);
    auto from_value = tjson::sheet_from_value(*v);
    ASSERT_TRUE(from_value) << "seed " << seed << ": " << from_value.error().display();
    EXPECT_TRUE(tjson::sheet_content_equal(*from_value, sheet)) << "seed " << seed;
    // The printed value is a file of its own that reads back to the same sheet.
    auto printed = read(json::print_value(*v, json::Layout::Pretty));
    ASSERT_TRUE(printed) << "seed " << seed << ": " << printed.error().display();
    EXPECT_TRUE(tjson::sheet_content_equal(*printed, sheet)) << "seed " << seed;
  }
  // A text cut short anywhere is an error, never a sheet.
  const std::string whole = write(tjson::generate_sheet(7), json::Layout::Compact);
  for (std::size_t n = 0; n < whole.size(); n += 53)
    EXPECT_FALSE(read(std::string_view(whole).substr(0, n))) << n;
}

}  // namespace

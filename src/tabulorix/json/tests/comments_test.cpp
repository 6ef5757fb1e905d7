// Comments and hyperlinks in JSON: the cell keys of the sheet's maps, which record wins when keys
// name one cell, the keys a writer leaves out, and the value forms. Error texts live in the
// fixture folders.

#include "tabulorix/json/comments.h"

#include <gtest/gtest.h>

#include <string>

#include "base/json/reader.h"

namespace {

namespace json = base::json;
namespace tjson = tabulorix::json;
namespace model = tabulorix::model;
namespace core = tabulorix::core;

constexpr std::string_view kNote = R"(["a", "t", [], false, false, false])";

std::string note_by(std::string_view author) {
  return "[\"" + std::string(author) + "\", \"t\", [], false, false, false]";
}

TEST(EngineJsonComments, KeysNameCellsInAnyCaseAndWithDollars) {
  for (std::string_view key : {"B3", "b3", "$B$3", "B$3", "$b3"}) {
    const std::string text = "{\"" + std::string(key) + "\": " + std::string(kNote) + "}";
    json::Reader r(text);
    auto map = tjson::json_read_sheet_comments(r);
    ASSERT_TRUE(map) << key << ": " << map.error().display();
    ASSERT_EQ(map->size(), 1u) << key;
    EXPECT_EQ(map->begin()->first, (core::CellRef{2, 1})) << key;
  }
}

TEST(EngineJsonComments, TextsNamingOneCellKeepTheLastByBytes) {
  // "a1" sorts after "A1" and "$A$1" whatever the file's order; a repeated text keeps the later.
  const std::string text = "{\"a1\": " + note_by("lower") + ", \"$A$1\": " + note_by("dollar") +
                           ", \"A1\": " + note_by("upper") + ", \"B1\": " + note_by("first") +
                           ", \"B1\": " + note_by("second") + "}";
  json::Reader r(text);
  auto map = tjson::json_read_sheet_comments(r);
  ASSERT_TRUE(map) << map.error().display();
  ASSERT_EQ(map->size(), 2u);
  EXPECT_EQ(map->at(core::CellRef{0, 0}).author, "lower");
  EXPECT_EQ(map->at(core::CellRef{0, 1}).author, "second");
}

TEST(EngineJsonComments, ShortFormsAndOmittedKeys) {
  auto c = json::read_json<model::Comment>(kNote);
  ASSERT_TRUE(c) << c.error().display();
  EXPECT_TRUE(c->dates.empty());
  EXPECT_FALSE(c->note_box);
  EXPECT_EQ(*json::write_json(*c, json::Layout::Compact),
            R"({"author":"a","text":"t","replies":[],"threaded":false,"resolved":false,)"
            R"("visible":false})");

  auto h = json::read_json<model::Hyperlink>(R"({"target": "https://x"})");
  ASSERT_TRUE(h) << h.error().display();
  EXPECT_EQ(*h, (model::Hyperlink{"https://x", std::nullopt, false}));
  EXPECT_EQ(*json::write_json(*h, json::Layout::Compact),
            R"({"target":"https://x","tooltip":null,"external":false})");

  auto corner = json::read_json<model::NoteCorner>("[-1, 0, -7, 3]");
  ASSERT_TRUE(corner) << corner.error().display();
  EXPECT_EQ(*json::write_json(*corner, json::Layout::Compact),
            R"({"col":-1,"col_px":0,"row":-7,"row_px":3})");
}

TEST(EngineJsonComments, ValueFormsSortKeysAndLeaveOutTheSameKeys) {
  model::Comment c{"a", "t", {{"b", "r"}}, true, false, true, {}, std::nullopt};
  auto v = tjson::comment_to_json_value(c);
  ASSERT_TRUE(v);
  EXPECT_EQ(json::print_value(*v, json::Layout::Compact),
            R"({"author":"a","replies":[["b","r"]],"resolved":false,"text":"t",)"
            R"("threaded":true,"visible":true})");
  c.dates = {"d"};
  c.note_box = model::NoteBox{{1, 2, 3, 4}, {5, 6, 7, 8}, std::pair{108.0, 59.25}};
  v = tjson::comment_to_json_value(c);
  ASSERT_TRUE(v);
  auto back = json::from_json_value<model::Comment>(*v);
  ASSERT_TRUE(back) << back.error().display();
  EXPECT_EQ(*back, c);
  auto h = tjson::hyperlink_to_json_value({"x", std::nullopt, true});
  ASSERT_TRUE(h);
  EXPECT_EQ(json::print_value(*h, json::Layout::Compact),
            R"({"external":true,"target":"x","tooltip":null})");
}

}  // namespace

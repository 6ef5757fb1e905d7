// Notes, threaded comments and note shapes applied to a sheet.

#include "tabulorix/xlsx/read/sheet_notes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tabulorix/xlsx/read/new_sheet.h"

namespace tabulorix::xlsx {
namespace {

vexil::xlsx::XlsxComment note(std::uint32_t row, std::uint32_t col,
                              std::optional<std::uint32_t> author, std::string_view text) {
  vexil::xlsx::XlsxComment c;
  c.cell = {row, col};
  c.author_id = author;
  c.text.text = base::SharedText(text);
  return c;
}

TEST(SheetNotes, NotesDropTheirAuthorPrefix) {
  vexil::xlsx::XlsxComments notes;
  notes.authors = {"Ann", "Bob"};
  notes.comments = {note(0, 0, 0, "Ann:\nhello"), note(1, 0, 1, "Ann:\nhello"),
                    note(2, 0, 7, "Ann:\nhello"), note(3, 0, 0, "Ann:\r\nhi")};
  model::Sheet sheet = model::new_sheet("S");
  apply_sheet_notes(notes, sheet);
  EXPECT_EQ(sheet.comments.at({0, 0}).text, "hello");
  EXPECT_EQ(sheet.comments.at({1, 0}).text, "Ann:\nhello");
  EXPECT_EQ(sheet.comments.at({2, 0}).author, "");
  EXPECT_EQ(sheet.comments.at({2, 0}).text, "Ann:\nhello");
  EXPECT_EQ(sheet.comments.at({3, 0}).text, "\r\nhi");
}

TEST(SheetNotes, ThreadsReplaceNotesAndCollectReplies) {
  model::Sheet sheet = model::new_sheet("S");
  vexil::xlsx::XlsxComments notes;
  notes.comments = {note(0, 0, std::nullopt, "old note")};
  apply_sheet_notes(notes, sheet);
  const base::FlatMap<std::string, std::string> persons = {{"{P1}", "Ann"}};
  const XlsxElement root = *xlsx_parse_xml(R"(<ThreadedComments>
      <threadedComment ref="A1" dT="D1" id="{R1}" parentId="{T1}" personId="{P2}"><text>r1</text></threadedComment>
      <threadedComment ref="A1" dT="D0" id="{T1}" personId="{P1}" done="1"><text>thread</text></threadedComment>
      <threadedComment ref="A1" id="{R2}" parentId="{T1}"><text>r2</text></threadedComment>
      <threadedComment ref="A1" dT="D3" id="{R3}" parentId="{T1}"><text>r3</text></threadedComment>
      <threadedComment ref="A1" dT="D9" parentId="{R1}"><text>reply to reply</text></threadedComment>
      <threadedComment ref="B2:C3" id="{T2}"><text>range</text></threadedComment>
      <threadedComment ref="B2" done="yes"><text>no id</text></threadedComment>
      <threadedComment ref="B2" parentId="{T2}"><text>lost</text></threadedComment>
    </ThreadedComments>)");
  apply_threaded_comments(persons, root, sheet);
  const model::Comment& a1 = sheet.comments.at({0, 0});
  EXPECT_TRUE(a1.threaded);
  EXPECT_TRUE(a1.resolved);
  EXPECT_EQ(a1.author, "Ann");
  EXPECT_EQ(a1.text, "thread");
  EXPECT_EQ(a1.replies,
            (std::vector<std::pair<std::string, std::string>>{{"", "r1"}, {"", "r2"}, {"", "r3"}}));
  EXPECT_EQ(a1.dates, (std::vector<std::string>{"D0", "D1", "", "D3"}));
  const model::Comment& b2 = sheet.comments.at({1, 1});
  EXPECT_FALSE(b2.resolved);
  EXPECT_TRUE(b2.replies.empty());
  EXPECT_EQ(sheet.comments.size(), 2u);
}

TEST(SheetNotes, Shapes) {
  model::Sheet sheet = model::new_sheet("S");
  vexil::xlsx::XlsxComments notes;
  notes.comments = {note(1, 1, std::nullopt, "a"), note(5, 5, std::nullopt, "b"),
                    note(9, 9, std::nullopt, "c")};
  apply_sheet_notes(notes, sheet);
  const XlsxElement thread = *xlsx_parse_xml(
      R"(<T><threadedComment ref="J10" id="{T}"><text>t</text></threadedComment></T>)");
  apply_threaded_comments({}, thread, sheet);
  using Note = vexil::xlsx::XlsxVmlNote;
  const std::array<std::uint32_t, 8> default_b2 = {2, 15, 1, 2, 4, 15, 5, 16};
  const std::vector<Note> shapes = {
      Note{1, 1, default_b2, std::pair{108.0, 59.25}, true},
      Note{5, 5, std::array<std::uint32_t, 8>{6, 15, 5, 2, 8, 15, 9, 16}, std::pair{108.0, 60.0},
           false},
      Note{9, 9, std::array<std::uint32_t, 8>{8, 0, 8, 0, 16384, 0, 12, 0}, std::nullopt, true},
      Note{20, 20, default_b2, std::nullopt, true},
  };
  apply_note_shapes(shapes, sheet);
  EXPECT_TRUE(sheet.comments.at({1, 1}).visible);
  EXPECT_FALSE(sheet.comments.at({1, 1}).note_box);
  const auto& box = sheet.comments.at({5, 5}).note_box;
  ASSERT_TRUE(box);
  EXPECT_EQ(box->from.col, 1);
  EXPECT_EQ(box->to.row, 4);
  EXPECT_EQ(box->size_pt, (std::pair{108.0, 60.0}));
  EXPECT_FALSE(sheet.comments.at({9, 9}).visible);  // threaded: never shown by its shape
  EXPECT_FALSE(sheet.comments.at({9, 9}).note_box);
}

}  // namespace
}  // namespace tabulorix::xlsx

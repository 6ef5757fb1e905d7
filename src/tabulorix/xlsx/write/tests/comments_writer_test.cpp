#include "tabulorix/xlsx/write/comments_writer.h"

#include <gtest/gtest.h>

#include "tabulorix/xlsx/read/package_reader.h"
#include "tabulorix/xlsx/write/package_writer.h"
#include "tabulorix/xlsx/write/tests/entry_text.h"

namespace tabulorix::xlsx {
namespace {

using testing::entry_text;

model::Comment note(std::string author, std::string text) {
  model::Comment c;
  c.author = std::move(author);
  c.text = std::move(text);
  return c;
}

TEST(CommentsWriter, NotesThreadsAndPersons) {
  model::Sheet s = model::new_sheet("S");
  s.comments[{0, 0}] = note("Ann", "plain");
  s.comments[{0, 1}] = note("Ann", "again");
  model::Comment thread = note("Bob", "start");
  thread.threaded = true;
  thread.resolved = true;
  thread.replies = {{"Cy", "one"}, {"Bob", "two"}};
  thread.dates = {"2024-05-01T10:00:00.00", "", "yesterday"};
  s.comments[{3, 2}] = thread;
  model::Comment second = note("Cy", "next");
  second.threaded = true;
  s.comments[{4, 0}] = second;

  const ThreadIds ids = thread_ids_of_sheet(s, 2);
  ASSERT_EQ(ids.size(), 2u);
  EXPECT_EQ(ids.at({3, 2}), (std::vector<std::string>{"{00000002-0000-4000-8001-000000000001}",
                                                      "{00000002-0000-4000-8001-000000000002}",
                                                      "{00000002-0000-4000-8001-000000000003}"}));
  EXPECT_EQ(ids.at({4, 0}).front(), "{00000002-0000-4000-8001-000000000004}");

  const std::string comments = write_comments_part(s, ids);
  EXPECT_NE(comments.find("<authors><author>Ann</author><author>tc={00000002-0000-4000-8001-"
                          "000000000001}</author><author>tc={00000002-0000-4000-8001-"
                          "000000000004}</author></authors>"),
            std::string::npos)
      << comments;
  EXPECT_NE(comments.find("<comment ref=\"B1\" authorId=\"0\"><text><r><t>again</t></r></text>"),
            std::string::npos);
  EXPECT_NE(comments.find("<comment ref=\"C4\" authorId=\"1\" shapeId=\"0\" "
                          "xr:uid=\"{00000002-0000-4000-8001-000000000001}\"><text><r><t "
                          "xml:space=\"preserve\">start\nCy: one\nBob: two</t></r></text>"),
            std::string::npos);

  PersonList persons;
  const std::string threaded = write_threaded_comments_part(s, ids, persons);
  EXPECT_NE(threaded.find("<threadedComment ref=\"C4\" dT=\"2024-05-01T10:00:00.00\" "
                          "personId=\"{00000000-0000-4000-8002-000000000000}\" "
                          "id=\"{00000002-0000-4000-8001-000000000001}\" done=\"1\"><text>start"),
            std::string::npos)
      << threaded;
  EXPECT_NE(threaded.find("<threadedComment ref=\"C4\" personId=\"{00000000-0000-4000-8002-"
                          "000000000001}\" id=\"{00000002-0000-4000-8001-000000000002}\" "
                          "parentId=\"{00000002-0000-4000-8001-000000000001}\"><text>one"),
            std::string::npos);
  EXPECT_EQ(persons.names, (std::vector<std::string>{"Bob", "Cy"}));

  const std::string vml = write_note_vml(s, "1", 1024, "");
  EXPECT_NE(vml.find("<v:shape id=\"_x0000_s1025\""), std::string::npos);
  EXPECT_NE(vml.find("width:108pt;height:59.25pt;z-index:1;visibility:hidden"), std::string::npos);
  EXPECT_NE(vml.find("<x:Anchor>1, 15, 0, 2, 3, 15, 4, 16</x:Anchor>"), std::string::npos);
}

TEST(CommentsWriter, NotesRoundTripAndShapeBlocks) {
  model::Workbook wb = model::new_workbook();
  model::Sheet& s = model::sheet_make_mut(wb, 0);
  for (std::uint32_t r = 0; r < 1023; ++r)
    s.comments[{r, 0}] = note("Ann", "n" + std::to_string(r));
  model::Comment box = note("Bob", "boxed");
  box.visible = true;
  box.note_box = model::NoteBox{{2, 0, -1, 5}, {20'000, 3, 6, 7}, std::pair{120.0, 60.0}};
  s.comments[{0, 16'380}] = box;
  model::Comment thread = note("Cy", "why?");
  thread.threaded = true;
  thread.replies = {{"Ann", "because"}};
  thread.dates = {"2024-01-02T03:04:05", "2024-01-03T03:04:05"};
  wb.sheets.push_back(base::make_arc<model::Sheet>(model::new_sheet("T")));
  model::sheet_make_mut(wb, 1).comments[{1, 1}] = thread;

  auto written = write_workbook_package(wb, PackageKind::StandardWorkbook, "c.xlsx");
  ASSERT_TRUE(written.has_value());
  EXPECT_TRUE(written->notices.empty());
  const std::string first = entry_text(written->bytes, "xl/drawings/vmlDrawing1.vml");
  EXPECT_NE(first.find("data=\"1,2\""), std::string::npos);  // 1,024 notes take two blocks
  EXPECT_NE(first.find("<x:Anchor>16382, 0, 0, 5, 16383, 3, 6, 7</x:Anchor>"), std::string::npos);
  EXPECT_NE(entry_text(written->bytes, "xl/drawings/vmlDrawing2.vml").find("data=\"3\""),
            std::string::npos);
  EXPECT_NE(entry_text(written->bytes, "xl/persons/person.xml"), "<missing>");

  auto read = read_workbook_package(written->bytes);
  ASSERT_TRUE(read.has_value()) << read.error().text;
  const auto& back0 = read->workbook.sheets[0]->comments;
  ASSERT_EQ(back0.size(), 1024u);
  EXPECT_EQ(back0.at({5, 0}), s.comments.at({5, 0}));
  EXPECT_EQ(back0.at({0, 16'380}).text, "boxed");
  EXPECT_TRUE(back0.at({0, 16'380}).visible);
  EXPECT_EQ(read->workbook.sheets[1]->comments.at({1, 1}), thread);
  auto again = write_workbook_package(read->workbook, PackageKind::StandardWorkbook, "c.xlsx");
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(entry_text(again->bytes, "xl/comments1.xml"),
            entry_text(written->bytes, "xl/comments1.xml"));
  EXPECT_EQ(entry_text(again->bytes, "xl/threadedComments/threadedComment2.xml"),
            entry_text(written->bytes, "xl/threadedComments/threadedComment2.xml"));
}

}  // namespace
}  // namespace tabulorix::xlsx

#include "tabulorix/engine/hidden_data.h"

#include <gtest/gtest.h>

#include "tabulorix/engine/tests/engine_fixture.h"

namespace tabulorix::engine {
namespace {

using namespace testing;

std::vector<const model::DefinedName*> chunks_of(const model::Workbook& wb) {
  std::vector<const model::DefinedName*> out;
  for (const auto& n : wb.names)
    if (std::holds_alternative<ChunkDataName>(parse_hidden_data_name(n.name))) out.push_back(&n);
  return out;
}

TEST(HiddenData, ParseNames) {
  auto c = std::get<ChunkDataName>(parse_hidden_data_name("_XQ_Macros_12"));
  EXPECT_EQ(c.key, "Macros");
  EXPECT_EQ(c.number, 12u);
  auto ab = std::get<ChunkDataName>(parse_hidden_data_name("_xq_a_b_0"));
  EXPECT_EQ(ab.key, "a_b");
  EXPECT_EQ(ab.number, 0u);
  for (const char* none : {"_xq_k_012", "_xq_k_", "_xq__3", "_qz_", "_xq_k_1234567890", "plain"})
    EXPECT_TRUE(std::holds_alternative<std::monostate>(parse_hidden_data_name(none))) << none;
  EXPECT_EQ(std::get<WholeDataName>(parse_hidden_data_name("_QZ_watch")).key, "watch");
}

TEST(HiddenData, EncodingAndRoundTrip) {
  model::Workbook wb = model::new_workbook();
  ASSERT_FALSE(store_hidden_text(wb, "k", std::string(300, 'a')));
  auto chunks = chunks_of(wb);
  ASSERT_EQ(chunks.size(), 1u);
  EXPECT_EQ(chunks[0]->formula,
            "\"" + std::string(255, 'a') + "\"&\"" + std::string(45, 'a') + "\"");
  EXPECT_TRUE(chunks[0]->hidden);
  EXPECT_EQ(chunks[0]->comment, "Tabulorix data");

  // TAB stays, BEL is escaped, U+FDD0 escapes itself; quotes are doubled; all read back.
  const std::string text =
      "a\tb\x07"
      "c\xEF\xB7\x90\"q\" \xF0\x9F\x98\x80";
  ASSERT_FALSE(store_hidden_text(wb, "k", text));
  chunks = chunks_of(wb);
  ASSERT_EQ(chunks.size(), 1u);
  EXPECT_NE(chunks[0]->formula.find("a\tb\xEF\xB7\x90"
                                    "0007c\xEF\xB7\x90"
                                    "FDD0\"\"q\"\""),
            std::string::npos);
  EXPECT_EQ(read_hidden_data(wb, "K"), text);

  // About 20,000 letters spread over three chunks; without chunk 1 only chunk 0 reads back.
  ASSERT_FALSE(store_hidden_text(wb, "big", std::string(20000, 'x')));
  std::size_t big = 0;
  for (const auto& n : wb.names) big += n.name.starts_with("_xq_big_");
  EXPECT_EQ(big, 3u);
  EXPECT_EQ(read_hidden_data(wb, "big")->size(), 20000u);
  remove_names_equal(wb.names.make_mut(), "_xq_big_1");
  auto part = read_hidden_data(wb, "big");
  ASSERT_TRUE(part);
  EXPECT_GT(part->size(), 7000u);
  EXPECT_LT(part->size(), 9000u);

  // Storing an empty text removes the key.
  ASSERT_FALSE(store_hidden_text(wb, "big", ""));
  EXPECT_FALSE(read_hidden_data(wb, "big"));
}

TEST(HiddenData, StoreRefusals) {
  model::Workbook wb = model::new_workbook();
  wb.names.push_back({"_XQ_MACROS_0", std::nullopt, "1", std::nullopt, false});
  const std::pair<std::vector<std::pair<std::string, std::string>>, const char*> cases[] = {
      {{{"macros", "x"}},
       "The workbook has a defined name '_XQ_MACROS_0', which Tabulorix needs for its own data. "
       "Rename it first."},
      {{{"a", "x"}, {"A", "y"}}, "`A` is given twice."},
      {{{"bad key", "x"}}, "`bad key` can't name workbook data: use letters, digits, `_` and `.`"},
      {{{"", "x"}}, "`` can't name workbook data: use letters, digits, `_` and `.`"},
      {{{"k", std::string(4'194'305, 'z')}},
       "The data is too large to keep in the workbook (4 MB at most)."},
  };
  auto names = wb.names;
  for (const auto& [entries, message] : cases) {
    EXPECT_EQ(store_hidden_data(wb, entries), message);
    EXPECT_EQ(wb.names, names);
  }
  // A hidden name of the same text is replaced without a message.
  wb.names.make_mut()[0].hidden = true;
  EXPECT_FALSE(store_hidden_text(wb, "macros", "[]"));
  EXPECT_EQ(read_hidden_data(wb, "MACROS"), "[]");
  EXPECT_EQ(wb.names.size(), 1u);
}

TEST(HiddenData, NamedJsonAndFilters) {
  model::Workbook wb = model::new_workbook();
  write_named_json(wb, "_qz_views", json(R"({"a":"q\"x"})"));
  EXPECT_EQ(read_named_json(wb, "_qz_views"), json(R"({"a":"q\"x"})"));
  // The data store reads a whole name when no chunks exist; chunks win when both exist.
  EXPECT_EQ(read_hidden_json(wb, "views"), json(R"({"a":"q\"x"})"));
  EXPECT_TRUE(is_hidden_data_name(wb.names, "_QZ_VIEWS"));
  EXPECT_FALSE(is_hidden_data_name(wb.names, "views"));
  ASSERT_FALSE(store_hidden_text(wb, "views", "chunked"));
  EXPECT_EQ(read_hidden_data(wb, "views"), "chunked");

  // Over-deep or broken JSON reads as null, never a crash.
  wb.names.push_back(
      {"_qz_deep", std::nullopt, "\"" + std::string(100000, '[') + "\"", std::nullopt, true});
  wb.names.push_back({"_qz_broken", std::nullopt, "1+2", std::nullopt, true});
  EXPECT_TRUE(read_named_json(wb, "_qz_deep").is_null());
  EXPECT_TRUE(read_named_json(wb, "_qz_broken").is_null());
  EXPECT_FALSE(read_hidden_json(wb, "deep"));

  std::vector<model::DefinedName> names = {
      {"Foo", std::nullopt, "1", std::nullopt, false},
      {"Foo", 0, "1", std::nullopt, false},
      {"FOO", std::nullopt, "1", std::nullopt, false},
      {"_qz_Watch", std::nullopt, "1", std::nullopt, false},
      {"_qz_watch", 0, "1", std::nullopt, true},
      {"_xq_watch_0", std::nullopt, "1", std::nullopt, false},
      {"_xq_watch_1", std::nullopt, "1", std::nullopt, true},
      {"Watch", std::nullopt, "1", std::nullopt, false},
  };
  remove_names_equal(names, "Foo");
  ASSERT_EQ(names.size(), 6u);
  EXPECT_EQ(names[0].name, "FOO");
  remove_stale_data_names(names, {"watch"});
  std::vector<std::string> left;
  for (const auto& n : names) left.push_back(n.name);
  EXPECT_EQ(left, (std::vector<std::string>{"FOO", "_qz_watch", "_xq_watch_0", "Watch"}));
  EXPECT_FALSE(is_not_scenarios_name({"_QZ_SCENARIOS", std::nullopt, "", std::nullopt, true}));
  EXPECT_TRUE(is_not_scenarios_name({"_qz_scenarios", 1, "", std::nullopt, true}));
  EXPECT_TRUE(is_not_scenarios_name({"_qz_scenarios2", std::nullopt, "", std::nullopt, true}));
}

}  // namespace
}  // namespace tabulorix::engine

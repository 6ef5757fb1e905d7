#include <gtest/gtest.h>

#include "tabulorix/engine/commands/edit/go_to.h"
#include "tabulorix/engine/commands/table_chart/links.h"
#include "tabulorix/engine/document.h"
#include "tabulorix/engine/engine_state.h"

namespace tabulorix::engine {
namespace {

model::Workbook book() {
  model::Workbook wb = model::new_workbook();
  wb.sheets.push_back(base::Arc<model::Sheet>::make(model::new_sheet("Sheet2")));
  wb.sheets.push_back(base::Arc<model::Sheet>::make(model::new_sheet("O'Brien")));
  auto name = [&](std::string n, std::string f, std::optional<std::uint64_t> scope = {}) {
    model::DefinedName d;
    d.name = std::move(n);
    d.formula = std::move(f);
    d.scope = scope;
    wb.names.push_back(d);
  };
  name("Two", "Sheet1!A1:B2,Sheet1!D4");
  name("Split", "Sheet1!A1,Sheet2!A1");
  name("Eq", "==Sheet2!C3");
  name("LoopA", "LoopB");
  name("LoopB", "LoopA");
  name("Here", "Sheet1!A1");
  name("Here", "Sheet2!B2", 0);
  model::Sheet& s = model::sheet_make_mut(wb, 1);
  model::Table t;
  t.name = "Sales";
  t.range = core::RangeRef{{0, 0}, {9, 2}};
  t.totals_row = true;
  s.tables.push_back(t);
  t.name = "Heads";
  t.range = core::RangeRef{{20, 0}, {20, 2}};
  t.totals_row = false;
  s.tables.push_back(t);
  return wb;
}

TEST(GoTo, SplitsAtTopLevelCommas) {
  using V = std::vector<std::string>;
  EXPECT_EQ(split_top_level_commas("A1, B2"), (V{"A1", "B2"}));
  EXPECT_EQ(split_top_level_commas("(A1,B2)"), (V{"(A1,B2)"}));
  EXPECT_EQ(split_top_level_commas("'a,b'!A1 ,C3"), (V{"'a,b'!A1", "C3"}));
  EXPECT_EQ(split_top_level_commas(""), (V{""}));
}

TEST(GoTo, ResolvesReferencesNamesAndTables) {
  model::Workbook wb = book();
  NameResolver r = new_name_resolver(wb);
  struct Case {
    const char* piece;
    std::optional<std::size_t> sheet;
    std::vector<core::RangeRef> areas;
  } cases[] = {
      {"Sheet2!$A$1:$B$3", 1, {{{0, 0}, {2, 1}}}},
      {"sheet2!A1:B3", 1, {{{0, 0}, {2, 1}}}},
      {"'O''Brien'!C1", 2, {{{0, 2}, {0, 2}}}},
      {"Two", 0, {{{0, 0}, {1, 1}}, {{3, 3}, {3, 3}}}},
      {"Split", std::nullopt, {}},
      {"Eq", 1, {{{2, 2}, {2, 2}}}},
      {"LoopA", std::nullopt, {}},
      {"here", 1, {{{1, 1}, {1, 1}}}},
      {"Sales", 1, {{{1, 0}, {8, 2}}}},
      {"Heads", 1, {{{20, 0}, {20, 2}}}},
      {"Sheet2!Sales", std::nullopt, {}},
      {"", std::nullopt, {}},
  };
  for (const Case& c : cases) {
    std::vector<core::RangeRef> areas;
    auto got = resolve_reference_piece(r, 0, c.piece, 0, &areas);
    ASSERT_EQ(got.has_value(), c.sheet.has_value()) << c.piece;
    if (!got) continue;
    EXPECT_EQ(got->sheet, *c.sheet) << c.piece;
    EXPECT_EQ(got->areas, c.areas.size()) << c.piece;
    EXPECT_EQ(areas, c.areas) << c.piece;
    // The memoised path agrees.
    auto again = resolve_reference_piece(r, 0, c.piece, 0, nullptr);
    ASSERT_TRUE(again) << c.piece;
    EXPECT_EQ(again->areas, got->areas);
  }
}

TEST(GoTo, NameAreaLimit) {
  model::Workbook wb = model::new_workbook();
  std::string many;
  for (int i = 0; i < 2'001; ++i) many += (i ? ",A" : "A") + std::to_string(i + 1);
  wb.names.push_back(model::DefinedName{"Many", {}, many, {}, false});
  wb.names.push_back(model::DefinedName{"Enough", {}, many.substr(0, many.rfind(',')), {}, false});
  NameResolver r = new_name_resolver(wb);
  EXPECT_FALSE(resolve_reference_piece(r, 0, "Many", 0, nullptr));
  EXPECT_EQ(resolve_reference_piece(r, 0, "Enough", 0, nullptr)->areas, 2'000u);
}

TEST(Links, TargetCheck) {
  using K = LinkTarget::Kind;
  struct Case {
    const char* text;
    K kind;
    const char* result;
  } cases[] = {
      {"  https://example.com/a  ", K::External, "https://example.com/a"},
      {"HTTPS:x", K::External, "HTTPS:x"},
      {"mailto:a@b.c", K::External, "mailto:a@b.c"},
      {"A1", K::Internal, "A1"},
      {"$A$1", K::Internal, "$A$1"},
      {"B2:C5", K::Internal, "B2:C5"},
      {"Sheet2!A1", K::Internal, "Sheet2!A1"},
      {"My Sheet!A1:B2", K::Internal, "My Sheet!A1:B2"},
      {"/local", K::Internal, "/local"},
      {"a\tb", K::Refused, "The link contains control characters."},
      {"a\nb", K::Refused, "The link contains control characters."},
      {"a\xC2\x80"
       "b",
       K::Refused, "The link contains control characters."},
      {"\\\\srv\\x", K::Refused, "Links to network locations aren't opened."},
      {"//srv/x", K::Refused, "Links to network locations aren't opened."},
      {"C:\\x", K::Refused,
       "Links of type \"c:\" aren't opened. Only http, https and mailto links are allowed."},
      {"http:", K::Refused,
       "Links of type \"http:\" aren't opened. Only http, https and mailto links are allowed."},
      {"file:///etc", K::Refused,
       "Links of type \"file:\" aren't opened. Only http, https and mailto links are allowed."},
  };
  for (const Case& c : cases) {
    LinkTarget t = check_link_target(c.text);
    EXPECT_EQ(t.kind, c.kind) << c.text;
    EXPECT_EQ(t.text, c.result) << c.text;
  }
}

TEST(Links, OnlyAConfirmedFollowOpens) {
  EngineState e = new_engine_state();
  new_document(e);
  auto r = request_link(e, " https://x.org ");
  ASSERT_TRUE(r);
  ASSERT_EQ(e.pending_effects.size(), 1u);
  EXPECT_EQ(e.pending_effects[0].name, "confirm");
  ASSERT_TRUE(follow_link(e, "https://x.org", false));
  EXPECT_EQ(e.pending_effects.back().name, "confirm");
  auto opened = follow_link(e, "https://x.org", true);
  ASSERT_TRUE(opened);
  EXPECT_EQ(e.pending_effects.back().name, "open");
  EXPECT_EQ(*opened->as_object()->find("opened"), base::json::Value("https://x.org"));
  EXPECT_EQ(follow_link(e, "C:\\x", true).error().text,
            "Links of type \"c:\" aren't opened. Only http, https and mailto links are allowed.");
  EXPECT_EQ(e.pending_effects.size(), 3u);
}

}  // namespace
}  // namespace tabulorix::engine

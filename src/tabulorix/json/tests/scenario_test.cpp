// The scenario store in the hidden name: pieces of 250 characters, doubled quotes, lookup of the
// first workbook-scoped name in any letter case, and an empty list for anything unreadable.

#include "tabulorix/json/scenario.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace json = base::json;
namespace model = tabulorix::model;
using tabulorix::json::load_scenarios;
using tabulorix::json::Scenario;
using tabulorix::json::store_scenarios;

std::string compact(const std::vector<Scenario>& list) {
  json::Writer w(json::Layout::Compact);
  EXPECT_TRUE(tabulorix::json::json_write_scenarios(w, list));
  return w.take();
}

std::string doubled(std::string_view s) {
  std::string out;
  for (char c : s) {
    out += c;
    if (c == '"') out += '"';
  }
  return out;
}

// One scenario whose compact list text is `length` characters long and ends with `comment`.
std::vector<Scenario> list_of_length(std::size_t length, std::string comment) {
  std::vector<Scenario> list{{"", "Sheet1", "B2", {json::Value::u64(7)}, std::move(comment)}};
  list[0].name.assign(length - compact(list).size(), 'n');
  EXPECT_EQ(compact(list).size(), length);
  return list;
}

model::DefinedName name(std::string text, std::optional<std::uint32_t> scope,
                        std::string formula = "1") {
  return {std::move(text), scope, std::move(formula), std::string(), false};
}

TEST(EngineScenarioStore, CutsQuotesAndReadsBack) {
  struct Case {
    std::size_t length;
    const char* comment;
    std::size_t cut;     // 0: one piece
    const char* around;  // the characters on both sides of the cut
  } cases[] = {
      {250, "", 0, ""},
      {251, "", 250, "}]"},
      {254, "\"", 250, "\\\""},  // between the backslash and the quote of an escaped quote
      {253, "", 250, "\"\""},    // between the two quotes of an empty text
  };
  for (const auto& c : cases) {
    const auto list = list_of_length(c.length, c.comment);
    const std::string text = compact(list);
    if (c.cut) {
      EXPECT_EQ(text.substr(c.cut - 1, 2), c.around);
    }
    std::vector<model::DefinedName> names{name("Other", std::nullopt)};
    store_scenarios(names, list);
    ASSERT_EQ(names.size(), 2u);
    const model::DefinedName& stored = names[1];
    const std::string expected = c.cut == 0 ? "\"" + doubled(text) + "\""
                                            : "\"" + doubled(text.substr(0, c.cut)) + "\"&\"" +
                                                  doubled(text.substr(c.cut)) + "\"";
    EXPECT_EQ(stored.formula, expected) << c.length;
    EXPECT_EQ(stored, (model::DefinedName{"_qz_scenarios", std::nullopt, expected,
                                          "Tabulorix Scenario Manager data", true}));
    EXPECT_EQ(load_scenarios(names), list) << c.length;
  }
}

TEST(EngineScenarioStore, PiecesCountCharactersNotBytes) {
  // 'é' is two bytes: a list of 251 characters still cuts after the 250th character.
  auto list = list_of_length(250, "");
  list[0].name.replace(0, 2, "\xC3\xA9");  // one character fewer than 'n','n'
  list[0].name += "nn";
  ASSERT_EQ(compact(list).size(), 252u);
  std::vector<model::DefinedName> names;
  store_scenarios(names, list);
  ASSERT_EQ(names.size(), 1u);
  EXPECT_TRUE(names[0].formula.ends_with("\"&\"]\"")) << names[0].formula;
  EXPECT_EQ(load_scenarios(names), list);
}

TEST(EngineScenarioStore, FindsTheFirstWorkbookScopedName) {
  // Text outside the quoted runs (the "=", spaces round "&") is dropped.
  const std::string a1 = R"(= "[{""name"":""a"",")";
  const std::string a2 = R"("""sheet"":""S"",""changing"":""B2"",""values"":[1]}]")";
  const std::string b =
      R"("[{""name"":""b"",""sheet"":""S"",""changing"":""B2"",""values"":[2],""comment"":""c""}]")";
  std::vector<model::DefinedName> names{
      name("_qz_scenarios", 0, b),  // sheet-scoped: not the store
      name("_QZ_SCENARIOS", std::nullopt, a1 + " & " + a2),
      name("Keep", std::nullopt),
      name("_Qz_Scenarios", std::nullopt, b),
      name("_qz_scenarios1", std::nullopt, b),
  };
  const auto loaded = load_scenarios(names);
  ASSERT_EQ(loaded.size(), 1u);
  EXPECT_EQ(loaded[0], (Scenario{"a", "S", "B2", {json::Value::u64(1)}, ""}));

  std::vector<Scenario> list{{"n", "S", "A1", {}, "x"}};
  store_scenarios(names, list);
  ASSERT_EQ(names.size(), 4u);
  EXPECT_EQ(names[0].scope, 0u);
  EXPECT_EQ(names[1].name, "Keep");
  EXPECT_EQ(names[2].name, "_qz_scenarios1");
  EXPECT_EQ(
      names[3].formula,
      R"("[{""name"":""n"",""sheet"":""S"",""changing"":""A1"",""values"":[],""comment"":""x""}]")");

  store_scenarios(names, {});
  EXPECT_EQ(names.size(), 3u);
  EXPECT_TRUE(load_scenarios(names).empty());
}

TEST(EngineScenarioStore, UnreadableTextGivesNoScenarios) {
  const char* formulas[] = {
      R"("[{""name"":""a"",""sheet"":""S"",""changing"":""B2""}]")",  // no values
      R"("[]"&"x")",                                                  // trailing characters
      R"("{}")",                                                      // not an array
      "[]",                                                           // no quoted run
      R"("[{""name"":""a"",""sheet"":""S"",""changing"":""B2"",""values"":[]}")",  // unclosed
  };
  for (const char* f : formulas) {
    std::vector<model::DefinedName> names{name("_qz_scenarios", std::nullopt, f)};
    EXPECT_TRUE(load_scenarios(names).empty()) << f;
  }
}

}  // namespace

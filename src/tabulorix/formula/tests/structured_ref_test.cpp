#include "tabulorix/formula/structured_ref.h"

#include <gtest/gtest.h>

#include "tabulorix/formula/parser.h"
#include "tabulorix/formula/printer.h"
#include "tabulorix/formula/tree_dump.h"

namespace tabulorix::formula {
namespace {

struct Case {
  std::string_view text;
  std::string_view with_at;    // formula printer (shorthand)
  std::string_view long_form;  // package writer form
};

std::string print_both(std::string_view text, bool at) {
  auto tree = parse_formula(text);
  if (!tree) return "error: " + tree.error().message;
  const auto* node = tree->get_if<StructRefNode>();
  if (!node) return "not a structured reference: " + dump_formula_tree(*tree);
  std::string out;
  print_structured_ref(out, *node, at);
  return out;
}

TEST(StructuredRef, ReadAndWrite) {
  const Case cases[] = {
      {"Sales[Amount]", "Sales[Amount]", "Sales[Amount]"},
      {"Sales[[#Headers],[Amount]]", "Sales[[#Headers], [Amount]]", "Sales[[#Headers], [Amount]]"},
      {"Sales[[Jan]:[Mar]]", "Sales[[Jan]:[Mar]]", "Sales[[Jan]:[Mar]]"},
      {"Sales[[Jan],[Mar]]", "Sales[[Jan]:[Mar]]", "Sales[[Jan]:[Mar]]"},
      {"Sales[[#Data],[Jan]:[Mar]]", "Sales[[#Data], [Jan]:[Mar]]", "Sales[[#Data], [Jan]:[Mar]]"},
      {"[@Price]", "[@Price]", "[[#This Row], [Price]]"},
      {"Sales[@[Unit Price]]", "Sales[@[Unit Price]]", "Sales[[#This Row], [Unit Price]]"},
      {"Sales[#this row]", "Sales[@]", "Sales[#This Row]"},
      {"Sales[#All]", "Sales[#All]", "Sales[#All]"},
      {"Sales[]", "Sales[]", "Sales[]"},
      {"Sales[[#Headers],[#Data]]", "Sales[[#Headers], [#Data]]", "Sales[[#Headers], [#Data]]"},
      {"Sales[Q'[1']]", "Sales[Q'[1']]", "Sales[Q'[1']]"},
      {"Sales[it''s]", "Sales[it''s]", "Sales[it''s]"},
      {"Sales['#N]", "Sales['#N]", "Sales['#N]"},
      {"Sales[ Amount ]", "Sales[[ Amount ]]", "Sales[[ Amount ]]"},
      {"Sales[[#This Row],Price]", "Sales[@Price]", "Sales[[#This Row], [Price]]"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(print_both(c.text, true), c.with_at) << c.text;
    EXPECT_EQ(print_both(c.text, false), c.long_form) << c.text;
  }
}

TEST(StructuredRef, FieldsAndErrors) {
  auto n = parse_structured_ref(std::string_view("Sales"), "[#Headers],[Q'[1']]");
  ASSERT_TRUE(n);
  EXPECT_EQ(n->parts->table, "Sales");
  EXPECT_EQ(n->parts->items, std::vector<StructItem>{StructItem::Headers});
  EXPECT_EQ(n->parts->first_column, "Q[1]");
  EXPECT_FALSE(n->parts->last_column);

  const std::pair<std::string_view, std::string_view> errors[] = {
      {"[A],[B],[C]", "a structured reference names at most two columns"},
      {"[A]x[B]", "unexpected `x` in structured reference"},
      {"[A]y", "unexpected `y` in structured reference"},
      {"[A]]", "unexpected `]` in structured reference"},
      {"[A", "unclosed `[` in structured reference"},
      {"[#This Row],Pr#ice", "unexpected `,Pr#ice` in structured reference"},
  };
  for (const auto& [text, message] : errors) {
    auto r = parse_structured_ref(std::nullopt, text);
    ASSERT_FALSE(r) << text;
    EXPECT_EQ(r.error(), message) << text;
  }
  // A column name with an unescaped bracket names no column.
  EXPECT_FALSE(parse_structured_ref(std::nullopt, "@a]b"));
}

// Names that the short forms would lose still print in a form that reads back to them.
TEST(StructuredRef, EmptyColumnNameRoundTrips) {
  for (bool at : {true, false}) {
    for (auto items : {std::vector<StructItem>{}, std::vector<StructItem>{StructItem::ThisRow}}) {
      StructRefNode node{
          base::Arc<StructRefParts>::make(StructRefParts{"T", items, std::string(), std::nullopt})};
      std::string out;
      print_structured_ref(out, node, at);
      auto back = parse_structured_ref(std::string_view("T"),
                                       std::string_view(out).substr(2, out.size() - 3));
      ASSERT_TRUE(back) << out;
      EXPECT_TRUE(*back == node) << out;
    }
  }
}

}  // namespace
}  // namespace tabulorix::formula

#include "tabulorix/formula/names.h"

#include <gtest/gtest.h>

#include <string>

namespace tabulorix::formula {
namespace {

TEST(CaselessNamesTest, FoldAndEquality) {
  EXPECT_EQ(fold_case("Stra\u00DFe"), "strasse");
  EXPECT_EQ(fold_case("\u039F\u0394\u039F\u03A3"),
            fold_case("\u03BF\u03B4\u03BF\u03C2"));  // ΟΔΟΣ / οδος
  EXPECT_EQ(fold_case("\u1E9E"), "ss");              // capital sharp s
  struct Case {
    std::string a, b;
    bool eq;
  };
  const std::string long_ascii(100, 'a');
  const Case cases[] = {
      {"Sum", "SUM", true},
      {"SUM", "SUM ", false},
      {"Stra\u00DFe", "STRASSE", true},
      {"\u017F", "S", true},  // long s
      {"\u00C9T\u00C9", "\u00E9t\u00E9", true},
      {"\u00E9", "e", false},
      {long_ascii, std::string(100, 'A'), true},
      {long_ascii + "\u00C9", std::string(100, 'A') + "\u00E9", true},  // non-ASCII past a block
      {long_ascii, std::string(99, 'A') + "b", false},
      {"", "", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text_eq_ignore_case(c.a, c.b), c.eq) << c.a << " / " << c.b;
    EXPECT_EQ(text_eq_ignore_case(c.b, c.a), c.eq) << c.b << " / " << c.a;
  }
}

TEST(CaselessNamesTest, Localisation) {
  struct Case {
    bool on;
    std::string_view in, localized, delocalized;
  };
  const Case cases[] = {
      {false, "SUM", "SUM", "SUM"},
      {false, "suma", "suma", "suma"},
      {true, "SUM", "SUMA", "SUM"},
      {true, "sum", "SUMA", "sum"},
      {true, "Sumif", "SUMAR.SI", "Sumif"},
      {true, "MAX", "MAX", "MAX"},
      {true, "SUMA", "SUMA", "SUM"},
      {true, "buscarv", "buscarv", "VLOOKUP"},
      {true, "VLOOKUP", "BUSCARV", "VLOOKUP"},
      {true, "contar.si", "contar.si", "COUNTIF"},
      {true, "Verdadero", "Verdadero", "TRUE"},
      {true, "FALSE", "FALSO", "FALSE"},
      {true, "SUMXXXXXXXXXXXXXXXX", "SUMXXXXXXXXXXXXXXXX", "SUMXXXXXXXXXXXXXXXX"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(localize_function_name(c.on, c.in), c.localized) << c.in;
    EXPECT_EQ(delocalize_function_name(c.on, c.in), c.delocalized) << c.in;
  }
}

TEST(CaselessNamesTest, BoolLiteral) {
  struct Case {
    std::string_view word;
    int want;
  };
  for (const Case& c : {Case{"verdadero", 1}, Case{"VERDADERO", 1}, Case{"Falso", 0},
                        Case{"FALS", 2}, Case{"FALSOS", 2}, Case{"TRUE", 2}, Case{"", 2}}) {
    EXPECT_EQ(parse_bool_literal(c.word), c.want) << c.word;
  }
}

TEST(NameScopeTest, PushLookupTruncate) {
  NameScope s;
  EXPECT_FALSE(name_scope_lookup(s, "x"));
  name_scope_push(s, "x");
  name_scope_push(s, "X");
  name_scope_push(s, "y");
  EXPECT_EQ(s.depth(), 3u);
  EXPECT_TRUE(name_scope_lookup(s, "x"));
  EXPECT_TRUE(name_scope_lookup(s, "Y"));
  name_scope_truncate(s, 5);  // at or above the size: nothing
  EXPECT_EQ(s.depth(), 3u);
  name_scope_truncate(s, 2);
  EXPECT_FALSE(name_scope_lookup(s, "y"));
  name_scope_truncate(s, 1);  // x was pushed twice: still local
  EXPECT_TRUE(name_scope_lookup(s, "x"));
  name_scope_truncate(s, 0);
  EXPECT_FALSE(name_scope_lookup(s, "x"));
  EXPECT_EQ(s.depth(), 0u);

  name_scope_push(s, "stra\u00DFe");
  EXPECT_TRUE(name_scope_lookup(s, "STRASSE"));
  EXPECT_FALSE(name_scope_lookup(s, "strase"));
}

}  // namespace
}  // namespace tabulorix::formula

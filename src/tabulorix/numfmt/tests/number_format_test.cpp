// Parsing format codes into sections and tokens, and choosing the section for a number.
#include "tabulorix/numfmt/number_format.h"

#include <gtest/gtest.h>

#include <string>

namespace tabulorix::numfmt {
namespace {

// A compact picture of a section's tokens: literals quoted, placeholders as written, date-time
// parts as letter and count.
std::string describe(const FormatSection& s) {
  std::string out;
  for (const FormatToken& t : s.tokens) {
    if (!out.empty()) out += ' ';
    switch (t.kind) {
      case FormatTokenKind::Literal:
        out += "'" + t.text + "'";
        break;
      case FormatTokenKind::Fill:
        out += "*" + std::string(1, char(t.ch));
        break;
      case FormatTokenKind::TextPlaceholder:
        out += "@";
        break;
      case FormatTokenKind::GeneralPlaceholder:
        out += "G";
        break;
      case FormatTokenKind::Denominator:
        out += "d" + t.text;
        break;
      case FormatTokenKind::DateTime: {
        static const char* names[] = {"y", "M",   "m",   "d",   "h",    "s",
                                      "f", "[h]", "[m]", "[s]", "AMPM", "AP"};
        out += names[int(t.part)];
        if (t.part == DateTimePart::AP)
          out += std::string(1, t.ap_a) + t.ap_p;
        else if (t.part != DateTimePart::AmPm)
          out += std::to_string(t.count);
        break;
      }
      default:
        format_token_text(t, out);
        break;
    }
  }
  return out;
}

TEST(ParseNumberFormat, GeneralForms) {
  for (const char* code : {"", "   ", "General", " general ", "GENERAL", "checkbox"}) {
    const auto f = parse_number_format(code);
    EXPECT_TRUE(f->general) << code;
    EXPECT_FALSE(f->invalid) << code;
    EXPECT_TRUE(f->sections.empty()) << code;
    EXPECT_EQ(f->code, code);
  }
  for (const char* code : {"Checkbox", "General;@", " 0.00"})
    EXPECT_FALSE(parse_number_format(code)->general) << code;

  // Length is counted in characters: 255 two-byte characters parse, 256 do not.
  std::string code;
  for (int i = 0; i < 255; ++i) code += "\xC3\xA9";
  EXPECT_FALSE(parse_number_format(code)->general);
  EXPECT_TRUE(parse_number_format(code + "0")->general);
  EXPECT_FALSE(parse_number_format(code + "0")->invalid);
}

TEST(ParseNumberFormat, SectionCountsAndTextSection) {
  struct C {
    const char* code;
    std::size_t sections;
    unsigned number_sections;
    int text_section;  // -1 for none
  };
  const C cases[] = {
      {"0;-0;0;@;x", 4, 3, 3}, {";;;", 4, 3, 3},   {"@", 1, 0, 0},         {"0;@", 2, 1, 1},
      {"@;0", 2, 2, -1},       {"0;", 2, 2, -1},   {"General;@", 2, 1, 1}, {"\"a;b\"0", 1, 1, -1},
      {"[;]0", 1, 1, -1},      {"\\;0", 1, 1, -1},
  };
  for (const C& c : cases) {
    const auto f = parse_number_format(c.code);
    EXPECT_EQ(f->sections.size(), c.sections) << c.code;
    EXPECT_EQ(f->number_section_count, c.number_sections) << c.code;
    EXPECT_EQ(f->text_section ? int(*f->text_section) : -1, c.text_section) << c.code;
  }
  EXPECT_EQ(parse_number_format("General;@")->sections[0].kind, SectionKind::General);
}

TEST(ParseNumberFormat, Tokens) {
  struct C {
    const char* code;
    const char* tokens;
  };
  const C cases[] = {
      {" 0.00", "' ' 0 . 0 0"},
      {"0.00_)", "0 . 0 0 ' '"},
      {"(0.00)", "'(' 0 . 0 0 ')'"},
      {"#,##0", "# # # 0"},
      {"0.000,000", "0 . 0 0 0 ',' 0 0 0"},
      {",0", "',' 0"},
      {"E+0", "'E+' 0"},
      {"0.0/4", "0 . 0 '/4'"},
      {"# ?/? .0", "# ' ' ? / ? ' .' 0"},
      {"# ?/16", "# ' ' ? / d16"},
      {"mm:ss", "m2 ':' s2"},
      {"h:mm", "h1 ':' m2"},
      {"[h]:mm", "[h]1 ':' m2"},
      {"mm", "M2"},
      {"hh mmm", "h2 ' ' M3"},
      {"m/d/yyyy h:mm", "M1 '/' d1 '/' y4 ' ' h1 ':' m2"},
      {"hh:mm:ss.000", "h2 ':' m2 ':' s2 f3"},
      {"ss.#", "s2 '.#'"},
      {"0E", "'0' y4"},
      {"h:mm a/P", "h1 ':' m2 ' ' APaP"},
      {"h AM/PM", "h1 ' ' AMPM"},
      {"*-0", "*- 0"},
      {"x@\"y\"", "'x' @ 'y'"},
      {"[$-409]m/d", "M1 '/' d1"},
      {"[$USD] 0", "'USD ' 0"},
      {"[ ][DBNum1]0", "0"},
      {"\\Q0", "'Q' 0"},
      {"\"abc", "'abc'"},
      {"0*", "0"},
      {"[Color 10]0", "0"},
  };
  for (const C& c : cases) {
    const auto f = parse_number_format(c.code);
    ASSERT_FALSE(f->general) << c.code;
    EXPECT_EQ(describe(f->sections[0]), c.tokens) << c.code;
  }
}

TEST(ParseNumberFormat, SectionFlags) {
  const auto sec = [](const char* code) { return parse_number_format(code)->sections[0]; };
  EXPECT_TRUE(sec("#,##0").grouping);
  EXPECT_EQ(sec("#,##0,,").thousands_scale, 2u);
  EXPECT_TRUE(sec("#,##0,,").grouping);
  EXPECT_EQ(sec("0.0,").thousands_scale, 1u);
  EXPECT_EQ(sec("0,.0").thousands_scale, 1u);
  EXPECT_TRUE(sec("0.00E+00").exponent);
  EXPECT_TRUE(sec("#,##0.0E+0").grouping);
  EXPECT_EQ(sec("0.0,E+0").thousands_scale, 0u);
  EXPECT_TRUE(sec("# ?/?").fraction);
  EXPECT_FALSE(sec("0.0/4").fraction);
  EXPECT_EQ(sec("0%%").percent_count, 2u);
  EXPECT_EQ(sec("ss.00000").subsecond_digits, 3u);
  EXPECT_TRUE(sec("m/d/yyyy").has_date);
  EXPECT_FALSE(sec("h:mm").has_date);
  EXPECT_TRUE(sec("h AM/PM").has_ampm);
  EXPECT_TRUE(sec("*-0").fill);
  EXPECT_EQ(sec("0E").kind, SectionKind::DateTime);
  EXPECT_EQ(sec("abc").kind, SectionKind::Number);
  EXPECT_EQ(sec("x@").kind, SectionKind::Text);
  EXPECT_TRUE(sec("x@").has_text_placeholder);
  for (const char* code : {"[$€-407]#,##0.00", "€0", "\\$0", "\"£\"0"})
    EXPECT_TRUE(sec(code).currency) << code;
  EXPECT_FALSE(sec("\"¤\"0").currency);

  const FormatSection cond = sec("[Red][<=100]0");
  ASSERT_TRUE(cond.color && cond.condition);
  EXPECT_EQ(cond.color->kind, ColorKind::Red);
  EXPECT_EQ(cond.condition->op, ConditionOp::Le);
  EXPECT_EQ(cond.condition->value, 100);
  EXPECT_EQ(sec("[Color 10]0").color_bytes(), (std::pair<std::uint8_t, std::uint8_t>{8, 10}));
  EXPECT_EQ(sec("[color+03]0").color_bytes(), (std::pair<std::uint8_t, std::uint8_t>{8, 3}));
  for (const char* code : {"[Color57]0", "[Color0]0", "[Color-1]0"})
    EXPECT_FALSE(sec(code).color) << code;
  for (const char* code : {"[<]0", "[=abc]0", "[=<5]0", "[>1e999]0"})
    EXPECT_FALSE(sec(code).condition) << code;
  EXPECT_EQ(sec("[>=-1.5e1]0").condition->value, -15);
}

TEST(ParseNumberFormat, CalendarMarkers) {
  for (const char* code : {"B2yyyy", "B1yyyy", "B1B1dd", "[$-401]B2yyyy", "[Red]B2d"})
    EXPECT_FALSE(parse_number_format(code)->invalid) << code;
  EXPECT_TRUE(parse_number_format("B2yyyy")->sections[0].hijri);
  EXPECT_TRUE(parse_number_format("[Red]B2d")->sections[0].hijri);
  EXPECT_FALSE(parse_number_format("[$-401]B2yyyy")->sections[0].hijri);
  EXPECT_FALSE(parse_number_format("B1yyyy")->sections[0].hijri);
  for (const char* code : {"B3yyyy", "B12yyyy", "B1B2dd", "0B1", "B1 0.00", "\\B1", "0;B3"}) {
    const auto f = parse_number_format(code);
    EXPECT_TRUE(f->invalid) << code;
    EXPECT_TRUE(f->general) << code;
    EXPECT_TRUE(f->sections.empty()) << code;
    EXPECT_EQ(f->code, code);
  }
}

TEST(SelectNumberSection, Table) {
  struct C {
    const char* code;
    double x;
    int index;  // -1: no section
    SignMode mode;
  };
  const C cases[] = {
      {"[>=100]0;[<0]-0;0", 150, 0, SignMode::Magnitude},
      {"[>=100]0;[<0]-0;0", -5, 1, SignMode::Magnitude},
      {"[>=100]0;[<0]-0;0", 50, 2, SignMode::Magnitude},
      {"[>100]0;[<-100]0", 50, -1, SignMode::Signed},
      {"0;-0;-", 0, 2, SignMode::Signed},
      {"0;-0;-", -3, 1, SignMode::Magnitude},
      {"0;-0", 0, 0, SignMode::Signed},
      {"0", -3, 0, SignMode::Signed},
      {"[<0]0", -3, 0, SignMode::Signed},
      {"[<0]0", 3, -1, SignMode::Signed},
      {"0;[<-5]0", -1, 0, SignMode::Magnitude},
      {"0;[<-5]0", -6, 1, SignMode::Magnitude},
      {"@", 1, -1, SignMode::Signed},
      {"General", 1, -1, SignMode::Signed},
  };
  for (const C& c : cases) {
    const auto sel = select_number_section(*parse_number_format(c.code), c.x);
    if (c.index < 0) {
      EXPECT_FALSE(sel) << c.code << " " << c.x;
      continue;
    }
    ASSERT_TRUE(sel) << c.code << " " << c.x;
    EXPECT_EQ(int(sel->first), c.index) << c.code << " " << c.x;
    EXPECT_EQ(sel->second, c.mode) << c.code << " " << c.x;
  }
}

TEST(FormatTokenEq, ComparesPayloads) {
  const auto tokens = [](const char* code) {
    return parse_number_format(code)->sections[0].tokens;
  };
  EXPECT_TRUE(format_token_eq(tokens("yy")[0], tokens("YY")[0]));
  EXPECT_FALSE(format_token_eq(tokens("yy")[0], tokens("yyyy")[0]));
  EXPECT_FALSE(format_token_eq(tokens("a/p")[0], tokens("A/P")[0]));
  EXPECT_TRUE(format_token_eq(tokens("am/pm")[0], tokens("AM/PM")[0]));
  EXPECT_FALSE(format_token_eq(tokens("0")[0], tokens("#")[0]));
  EXPECT_FALSE(format_token_eq(tokens("0E+0")[1], tokens("0E-0")[1]));
  EXPECT_TRUE(format_token_eq(tokens("0.0")[1], tokens("#.#")[1]));
  EXPECT_FALSE(format_token_eq(tokens("\"a\"0")[0], tokens("\"b\"0")[0]));
}

}  // namespace
}  // namespace tabulorix::numfmt

#include "vexil/csv/delimited.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vexil/csv/decode.h"

namespace vexil::csv {
namespace {

std::string decode(std::vector<std::uint8_t> bytes) { return decode_text_bytes(bytes); }

TEST(Sniff, ChoosesTheConsistentDelimiter) {
  struct Case {
    std::string text;
    char expected;
  } cases[] = {
      {"a;b,c\nd;e", ';'},       // the comma is missing from the second record
      {"a,b;c;d\ne,f;g", ';'},   // equal minima, the larger sum wins
      {"a,b;c\nd,e;f", ','},     // equal scores keep the earlier candidate
      {"", ','},                 // nothing to judge
      {"\n\r\n\r\r\n", ','},     // blank records only
      {"title\na;b\nc;d", ','},  // a record without any candidate
      {"\"a;b\",c\n\"x\ny;z\",w",
       ','},                     // delimiters in quoted fields, across lines, are not counted
      {"a\tb\n\nc\td\n", '\t'},  // the empty line is skipped
  };
  for (const Case& c : cases) EXPECT_EQ(csv_sniff_delimiter(c.text, U'"'), c.expected) << c.text;
  // The quote character itself is never counted.
  EXPECT_EQ(csv_sniff_delimiter("a,b;c\nd,e;f", U','), ';');
}

TEST(Sniff, ReadsAtMostTwentyRecords) {
  std::string text;
  for (int i = 0; i < 20; ++i) text += "a;b\n";
  text += "no delimiter here\n";
  EXPECT_EQ(csv_sniff_delimiter(text, U'"'), ';');
}

TEST(Decode, MarksUtf8AndCodePages) {
  EXPECT_EQ(decode({0xEF, 0xBB, 0xBF}), "");
  EXPECT_EQ(decode({0xEF, 0xBB, 0xBF, 'a', 0xFF}), "a\xEF\xBF\xBD");
  EXPECT_EQ(decode({0xFF, 0xFE, 'A', 0, 'x'}), "A");  // the odd last byte is ignored
  EXPECT_EQ(decode({0xFE, 0xFF, 0xD8, 0x3D, 0xDE, 0x00}), "\xF0\x9F\x98\x80");
  EXPECT_EQ(decode({0xFF, 0xFE, 0x3D, 0xD8, 'a', 0}),
            "\xEF\xBF\xBD"
            "a");                                                 // lone high surrogate
  EXPECT_EQ(decode({0xFF, 0xFE, 0x00, 0xDC}), "\xEF\xBF\xBD");    // lone low surrogate
  EXPECT_EQ(decode({'c', 'a', 'f', 0xC3, 0xA9}), "caf\xC3\xA9");  // valid UTF-8 unchanged
  EXPECT_EQ(decode({0xE9}), "\xC3\xA9");                          // Windows-1252
  EXPECT_EQ(decode({0x81}), "\xC2\x81");  // an undefined byte maps to its C1 control
  EXPECT_EQ(decode({0x80, 0x9F}), "\xE2\x82\xAC\xC5\xB8");
}

TEST(Decode, GuessesArabicFromByteStatistics) {
  // Arabic letters only: Windows-1256.
  EXPECT_EQ(decode({0xC7, 0xE1, 0xD3, 0xE1, 0xC7, 0xE3}),
            "\xD8\xA7\xD9\x84\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85");
  // The same bytes each followed by an ASCII letter: Windows-1252.
  EXPECT_EQ(decode({0xC7, 'a', 0xE1, 'a', 0xD3, 'a', 0xE1, 'a', 0xC7, 'a', 0xE3, 'a'}),
            "\xC3\x87"
            "a\xC3\xA1"
            "a\xC3\x93"
            "a\xC3\xA1"
            "a\xC3\x87"
            "a\xC3\xA3"
            "a");
  // An ordinal indicator after a digit is not an Arabic letter.
  EXPECT_EQ(decode({'1', 0xBA, ' ', 0xC7, 0xC7}), "1\xD8\x9B \xD8\xA7\xD8\xA7");
  EXPECT_EQ(decode({'1', 0xBA, ' ', 0xC7}), "1\xC2\xBA \xC3\x87");  // one letter is not enough
  EXPECT_EQ(windows_1256_char(0xFF), U'\u06D2');
  EXPECT_EQ(windows_1256_char(0x81), U'\u067E');
  EXPECT_EQ(windows_1252_char(0x8D), U'\u008D');
}

TEST(Quote, WritesRfc4180Fields) {
  struct Case {
    std::string field;
    char32_t delimiter;
    std::string written;
  } cases[] = {
      {"plain", U',', "plain"},
      {"", U',', ""},
      {"a\"b", U',', "\"a\"\"b\""},
      {"a,b", U',', "\"a,b\""},
      {"a,b", U';', "a,b"},
      {"x\ny", U',', "\"x\ny\""},
      {"x\ry", U'\t', "\"x\ry\""},
      {"a\xC2\xA7"
       "b",
       U'\u00A7',
       "\"a\xC2\xA7"
       "b\""},  // a delimiter byte 0xA7 as its character
  };
  for (const Case& c : cases) {
    std::string out = "<";
    csv_write_field(out, c.field, c.delimiter);
    EXPECT_EQ(out, "<" + c.written) << c.field;
    EXPECT_EQ(csv_quoted_len(c.field, c.delimiter), c.written.size()) << c.field;
    EXPECT_EQ(needs_csv_quotes(c.field, c.delimiter), c.written != c.field) << c.field;
  }
  const std::string two_quotes_and_lf = "a\"b\"\nc";
  EXPECT_EQ(csv_quoted_len(two_quotes_and_lf, U','), two_quotes_and_lf.size() + 4);
}

}  // namespace
}  // namespace vexil::csv

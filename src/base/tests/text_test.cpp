#include <gtest/gtest.h>

#include "base/log.h"
#include "base/unicode.h"
#include "base/utf8.h"

namespace {

TEST(Utf8, IllFormedBytesDecodeAsReplacementOneByteAtATime) {
  std::string s = "a\xC3\x28z\xF0\x9F\x98\x80";
  std::size_t i = 0;
  EXPECT_EQ(base::utf8_next(s, i), U'a');
  EXPECT_EQ(base::utf8_next(s, i), base::kReplacementChar);
  EXPECT_EQ(base::utf8_next(s, i), U'(');
  EXPECT_EQ(base::utf8_next(s, i), U'z');
  EXPECT_EQ(base::utf8_next(s, i), U'\U0001F600');
  EXPECT_EQ(i, s.size());
  EXPECT_FALSE(base::utf8_is_valid(s));
  EXPECT_EQ(base::utf16_length("a\xF0\x9F\x98\x80"), 3u);
  EXPECT_FALSE(base::utf8_is_valid("\xED\xA0\x80"));  // encoded surrogate
  EXPECT_EQ(base::utf16_to_utf8(base::utf8_to_utf16("h\xC3\xA9\xF0\x9F\x98\x80")),
            "h\xC3\xA9\xF0\x9F\x98\x80");
}

// The ASCII fast paths step eight bytes at a time: a non-ASCII character (or a bad byte) at
// every position of texts of every length around that step.
TEST(Utf8, AsciiRunsOfEveryLengthAroundTheWordStep) {
  for (std::size_t len = 0; len <= 20; ++len) {
    const std::string plain(len, 'a');
    EXPECT_TRUE(base::is_ascii(plain));
    EXPECT_TRUE(base::utf8_is_valid(plain));
    EXPECT_EQ(base::utf8_count_chars(plain), len);
    for (std::size_t at = 0; at < len; ++at) {
      std::string e = plain;
      e.replace(at, 1, "\xC3\xA9");  // é: two bytes, one character
      EXPECT_FALSE(base::is_ascii(e)) << len << " " << at;
      EXPECT_TRUE(base::utf8_is_valid(e)) << len << " " << at;
      EXPECT_EQ(base::utf8_count_chars(e), len) << len << " " << at;
      EXPECT_EQ(base::utf8_offset_of_char(e, at + 1), at + 2) << len << " " << at;
      std::string bad = plain;
      bad[at] = '\x80';
      EXPECT_FALSE(base::utf8_is_valid(bad)) << len << " " << at;
    }
  }
}

TEST(Utf8, LossyTextReplacesEachMaximalSubpartOnce) {
  const std::string r = "\xEF\xBF\xBD";
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"plain \xC3\xA9", "plain \xC3\xA9"},
      {"\xE2\x82x", r + "x"},                   // truncated: one for the lot
      {"\xF0\x9F\x98", r},                      // truncated at the end
      {"\xFF\xFE", r + r},                      // never a lead byte
      {"\xC0\xAF", r + r},                      // overlong lead, then a stray continuation
      {"\xE0\x80\x80", r + r + r},              // second byte out of the lead's range
      {"\xED\xA0\x80", r + r + r},              // encoded surrogate
      {"\xF4\x90\x80\x80", r + r + r + r},      // above U+10FFFF
      {"\xF1\x80\x80\xE1\x80\xC2", r + r + r},  // three truncated sequences
      {"a\xF1\x80\x80\xE1\x80\xC2"
       "b\x80"
       "c\x80\xBF"
       "d",
       "a" + r + r + r + "b" + r + "c" + r + r + "d"},
  };
  for (const auto& c : cases) EXPECT_EQ(base::utf8_lossy(c.in), c.out) << c.in;
}

TEST(Unicode, CaseMappingAndWhiteSpace) {
  EXPECT_EQ(base::case_fold("Stra\xC3\x9F"
                            "e"),
            base::case_fold("STRASSE"));
  EXPECT_EQ(base::to_lower("\xC3\x89T\xC3\x89"), "\xC3\xA9t\xC3\xA9");
  EXPECT_EQ(base::to_upper("stra\xC3\x9F"
                           "e"),
            "STRASSE");
  EXPECT_EQ(base::trim_white_space("\xC2\xA0 x y\t\xE3\x80\x80"), "x y");
  EXPECT_TRUE(base::ascii_eq_ignore_case("Sheet1", "sHEET1"));
}

TEST(Log, SinkCapturesAndControlCharactersAreEscaped) {
  std::string got;
  auto old = base::set_log_sink([&](base::LogLevel, std::string_view t, std::string_view m) {
    got = std::string(t) + "|" + std::string(m);
  });
  base::log_warn("vexil_opc::read", base::escape_for_log("a\nb"));
  base::set_log_sink(std::move(old));
  EXPECT_EQ(got, "vexil_opc::read|a\\x0ab");
}

}  // namespace

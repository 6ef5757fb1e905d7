#include "vexil/xlsx/xlsb/stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vexil/xlsx/tests/xlsb_writer.h"
#include "vexil/xlsx/xlsb/fields.h"

namespace vexil::xlsx {
namespace {

using testing::Bytes;
using testing::Part;

struct Read {
  std::vector<std::uint16_t> ids;
  std::string error;  // display text of the error, empty when the part read cleanly
  std::uint64_t skipped = 0;
  std::uint64_t records = 0;
  std::vector<std::string> warnings;
};

Read read_all(const std::vector<std::uint8_t>& bytes, std::uint64_t max_records = 40'000'000) {
  ReadLimits limits = kDefaultReadLimits;
  limits.xlsb_max_records = max_records;
  XlsbReadTally tally;
  ReaderNotices notices;
  XlsbRecordStream stream(bytes, limits, tally);
  Read out;
  for (;;) {
    auto r = xlsb_next_record(stream, notices);
    if (!r) {
      out.error = format_xlsx_error(r.error());
      break;
    }
    if (!r->has_value()) break;
    out.ids.push_back((*r)->id);
  }
  out.skipped = stream.skipped_blocks;
  out.records = tally.records;
  out.warnings = notices.items();
  return out;
}

constexpr const char* kBadTwoByte =
    "the file is not a valid spreadsheet: XLSB: invalid two-byte record type";

TEST(XlsbStream, RecordHeaders) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint16_t> ids;
    std::string error;
  };
  const Case cases[] = {
      {{}, {}, ""},
      {{0x80, 0x01, 0x00}, {128}, ""},
      {{0xFF, 0x7F, 0x00}, {16383}, ""},
      {{0x80, 0x81, 0x00}, {128}, ""},  // bit 7 of the second byte is ignored
      {{0x80, 0x00, 0x00}, {}, kBadTwoByte},
      {{0x80, 0x80, 0x00}, {}, kBadTwoByte},
      // A four-byte size of zero: the byte after it is the next record's id.
      {{0x05, 0x80, 0x80, 0x80, 0x80, 0x06, 0x00}, {5, 6}, ""},
      {{0x05, 0x02, 0xAA},
       {},
       "the file is not a valid spreadsheet: XLSB: truncated record or string"},
      {{0x05, 0x80}, {}, "the file is not a valid spreadsheet: XLSB: truncated record or string"},
      {{0x80}, {}, "the file is not a valid spreadsheet: XLSB: truncated record or string"},
  };
  for (const Case& c : cases) {
    const Read r = read_all(c.bytes);
    EXPECT_EQ(r.ids, c.ids);
    EXPECT_EQ(r.error, c.error);
  }
  // The largest size reads 2^28 - 1 and then runs short.
  EXPECT_EQ(read_all({0x05, 0xFF, 0xFF, 0xFF, 0xFF}).error,
            "the file is not a valid spreadsheet: XLSB: truncated record or string");
}

TEST(XlsbStream, RecordLimitStopsBeforeTheHeader) {
  Part three;
  three.rec(1).rec(2).rec(3);
  Read r = read_all(three.bytes, 3);
  EXPECT_EQ(r.ids.size(), 3u);
  EXPECT_TRUE(r.error.empty());
  Part four = three;
  four.raw({0x80});  // a broken header that must never be looked at
  r = read_all(four.bytes, 3);
  EXPECT_EQ(r.error,
            "the file is too large: XLSB workbook contains too many records (more than 3)");
  EXPECT_EQ(r.ids.size(), 3u);
}

TEST(XlsbStream, ExtensionBlocks) {
  const Bytes frt = Bytes().u32(0);
  const Bytes ac = Bytes().u16(1).u16(2).u16(0x8000);
  // Two skipped blocks: records inside never show, one warning.
  Part two;
  two.rec(1).rec(35, frt).rec(7).rec(36).rec(37, ac).rec(8).rec(38).rec(2);
  Read r = read_all(two.bytes);
  EXPECT_EQ(r.ids, (std::vector<std::uint16_t>{1, 2}));
  EXPECT_EQ(r.skipped, 2u);
  EXPECT_EQ(r.warnings, std::vector<std::string>{
                            "unsupported XLSB future-record and alternate-content blocks were "
                            "skipped"});
  EXPECT_EQ(r.records, 8u);

  Part deep64, deep65;
  for (int i = 0; i < 64; ++i) deep64.rec(35, frt);
  for (int i = 0; i < 64; ++i) deep64.rec(36);
  EXPECT_TRUE(read_all(deep64.bytes).error.empty());
  for (int i = 0; i < 65; ++i) deep65.rec(35, frt);
  EXPECT_EQ(read_all(deep65.bytes).error,
            "the file is not a valid spreadsheet: XLSB: extension blocks nested too deeply");

  const std::string mismatched =
      "the file is not a valid spreadsheet: XLSB: mismatched extension block end";
  struct Case {
    Part part;
    std::string error;
  };
  const Case cases[] = {
      {Part().rec(37, ac).rec(36), mismatched},
      {Part().rec(35, frt).rec(36, Bytes().u8(0)), mismatched},
      {Part().rec(38), mismatched},
      {Part().rec(35, frt),
       "the file is not a valid spreadsheet: XLSB: unterminated extension block"},
      {Part().rec(35, Bytes().u16(0)),
       "the file is not a valid spreadsheet: XLSB: truncated record or string"},
      {Part().rec(35, Bytes().u32(0).u8(0)),
       "the file is not a valid spreadsheet: XLSB: unexpected bytes after record payload"},
      {Part().rec(37, Bytes().u16(0)),
       "the file is not a valid spreadsheet: XLSB: empty alternate-content version list"},
      {Part().rec(37, Bytes().u16(2).u32(0)),
       "the file is not a valid spreadsheet: XLSB: truncated record or string"},
  };
  for (const Case& c : cases) EXPECT_EQ(read_all(c.part.bytes).error, c.error);
}

TEST(XlsbStream, PartEnd) {
  ReadLimits limits = kDefaultReadLimits;
  XlsbReadTally tally;
  ReaderNotices notices;
  struct Case {
    Part after;
    Bytes end_payload;
    bool ok;
  };
  const Case cases[] = {
      {Part(), {}, true},
      {Part().rec(35, Bytes().u32(0)).rec(5).rec(36), {}, true},
      {Part().rec(5), {}, false},
      {Part(), Bytes().u8(0), false},
  };
  for (const Case& c : cases) {
    XlsbRecordStream stream(c.after.bytes, limits, tally);
    auto r = xlsb_expect_part_end(stream, c.end_payload.b, notices);
    EXPECT_EQ(r.has_value(), c.ok);
    if (!r) {
      EXPECT_EQ(r.error().text, "XLSB: records after part end");
    }
  }
}

std::string err(const XlsxError& e) { return format_xlsx_error(e); }

TEST(XlsbFields, WideStrings) {
  struct Case {
    Bytes bytes;
    bool nullable;
    std::uint32_t max;
    std::string expect;  // text, "<absent>", or the error's display text
  };
  const Case cases[] = {
      {Bytes().u32(0xFFFFFFFF), true, 255, "<absent>"},
      {Bytes().u32(0xFFFFFFFF), false, 255,
       "the file is too large: XLSB string length exceeds its limit"},
      {Bytes().u32(2).u16(0xD83D).u16(0xDE00), false, 255, "\xF0\x9F\x98\x80"},
      {Bytes().u32(1).u16(0xDE00), false, 255,
       "the file is not a valid spreadsheet: XLSB: invalid UTF-16 string"},
      {Bytes().u32(2).u16(0xD83D).u16(0x41), false, 255,
       "the file is not a valid spreadsheet: XLSB: invalid UTF-16 string"},
      {Bytes().u32(1).u16(0xD83D), false, 255,
       "the file is not a valid spreadsheet: XLSB: invalid UTF-16 string"},
      {Bytes().wstr("abc"), false, 3, "abc"},
      {Bytes().wstr("abcd"), false, 3,
       "the file is too large: XLSB string length exceeds its limit"},
      {Bytes().u32(3).u16('a'), false, 255,
       "the file is not a valid spreadsheet: XLSB: truncated record or string"},
      {Bytes().wstr("\xC3\xA9\xE2\x82\xAC"), false, 255, "\xC3\xA9\xE2\x82\xAC"},
  };
  for (const Case& c : cases) {
    XlsbCursor cursor = c.bytes.b;
    auto s = xlsb_read_wide_string(cursor, c.max, c.nullable);
    const std::string got = !s ? err(s.error()) : s->has_value() ? **s : "<absent>";
    EXPECT_EQ(got, c.expect);
    if (s) {
      EXPECT_TRUE(cursor.empty());
    }
  }
}

TEST(XlsbFields, NumbersAndErrors) {
  auto f64 = [](std::uint64_t bits) {
    Bytes b =
        Bytes().u32(static_cast<std::uint32_t>(bits)).u32(static_cast<std::uint32_t>(bits >> 32));
    XlsbCursor c = b.b;
    auto v = xlsb_read_f64(c);
    return v ? std::to_string(*v) : v.error().text;
  };
  EXPECT_EQ(f64(0x7FF0000000000000ULL), "XLSB: nonfinite numeric value");
  EXPECT_EQ(f64(0xFFF8000000000000ULL), "XLSB: nonfinite numeric value");
  EXPECT_EQ(f64(0x8000000000000000ULL), "-0.000000");
  EXPECT_EQ(f64(0x0000000000000001ULL), "0.000000");  // a subnormal is accepted
  EXPECT_EQ(f64(0x3FF8000000000000ULL), "1.500000");

  const std::pair<std::uint8_t, int> codes[] = {{0x00, 0},  {0x07, 1}, {0x0F, 2}, {0x17, 3},
                                                {0x1D, 4},  {0x24, 5}, {0x2A, 6}, {0x2B, 7},
                                                {0x2C, -1}, {0x01, -1}};
  for (const auto& [byte, code] : codes) {
    auto k = xlsb_error_code_kind(byte);
    if (code < 0) {
      ASSERT_FALSE(k);
      EXPECT_EQ(k.error().text, "XLSB: unknown cell error code");
    } else {
      EXPECT_EQ(k.value(), code);
    }
  }
  Bytes b = Bytes().u16(7);
  XlsbCursor c = b.b;
  EXPECT_FALSE(xlsb_read_u32(c));
  EXPECT_EQ(c.size(), 2u);
}

TEST(XlsbFields, RichStrings) {
  struct Case {
    Bytes bytes;
    std::string expect;
  };
  const Case cases[] = {
      {Bytes().u8(0x01).wstr("ab").u32(2).u32(0).u32(0), "ab"},
      // Phonetic data: whatever follows the phonetic runs is consumed.
      {Bytes().u8(0x02).wstr("ab").wstr("x").u32(1).raw({0, 0, 0, 0, 0, 0, 0, 0, 0, 0}).u8(9),
       "ab"},
      {Bytes().u8(0x01).wstr("ab").u32(32768), "XLSB: too many rich-text runs"},
      {Bytes().u8(0x02).wstr("ab").wstr("").u32(32768), "XLSB: too many phonetic runs"},
      {Bytes().u8(0x01).wstr("ab").u32(2).u32(0), "XLSB: truncated record or string"},
  };
  for (const Case& c : cases) {
    XlsbCursor cursor = c.bytes.b;
    auto s = xlsb_read_rich_string(cursor);
    EXPECT_EQ(s ? *s : s.error().text, c.expect);
    if (s) {
      EXPECT_TRUE(cursor.empty());
    }
  }
}

TEST(XlsbFields, Budgets) {
  ReadLimits limits = kDefaultReadLimits;
  limits.xlsb_max_cells = 2;
  limits.xlsb_max_text_bytes = 3 * 1048576 + 5;
  XlsbReadTally tally;
  EXPECT_TRUE(xlsb_count_cell(tally, limits));
  EXPECT_TRUE(xlsb_count_cell(tally, limits));
  auto e = xlsb_count_cell(tally, limits);
  ASSERT_FALSE(e);
  EXPECT_EQ(err(e.error()), "the file is too large: XLSB exceeds 2 imported cells");
  EXPECT_EQ(tally.cells, 3u);
  EXPECT_TRUE(xlsb_count_text(tally, 3 * 1048576 + 5, limits));
  auto t = xlsb_count_text(tally, UINT64_MAX, limits);
  ASSERT_FALSE(t);
  EXPECT_EQ(err(t.error()), "the file is too large: XLSB decoded text exceeds 3 MiB");
  EXPECT_EQ(tally.text_bytes, UINT64_MAX);
}

TEST(ReaderNoticesSet, KeepsOrderCapAndExactText) {
  ReaderNotices n;
  for (int round = 0; round < 3; ++round)
    for (int i = 0; i < 1500; ++i) n.push_warning("w" + std::to_string(i));
  ASSERT_EQ(n.size(), ReaderNotices::kMaxWarnings);
  EXPECT_EQ(n.items().front(), "w0");
  EXPECT_EQ(n.items().back(), "w999");
  ReaderNotices m;
  m.push_warning_str("a");
  m.push_warning_str("A");
  m.push_warning_str("a ");
  m.push_warning("a");
  EXPECT_EQ(m.items(), (std::vector<std::string>{"a", "A", "a "}));
}

}  // namespace
}  // namespace vexil::xlsx

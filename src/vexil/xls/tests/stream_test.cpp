#include "vexil/xls/stream.h"

#include <gtest/gtest.h>

#include "vexil/cfb/tests/cfb_builder.h"
#include "vexil/xls/globals.h"
#include "vexil/xls/tests/biff_builder.h"

namespace vexil::xls {
namespace {

using namespace testing;
using cfb::testing::build_cfb;
using cfb::testing::CfbSpecEntry;

std::string error_text(const XlsError& e) { return format_xls_error(e); }

TEST(XlsOpen, FindsTheWorkbookStreamOrSaysWhy) {
  const Buf stream = workbook({}, {{"Sheet1", {}}});
  {
    auto file = build_cfb({{"Workbook", 2, stream}});
    EXPECT_TRUE(xls_has_workbook_stream(file.bytes));
    auto opened = xls_open(file.bytes);
    ASSERT_TRUE(opened);
    EXPECT_EQ(*opened, stream);
  }
  {
    // Version 4 with 4,096-byte sectors.
    auto file = build_cfb({{"Workbook", 2, stream}}, 12, 4);
    auto opened = xls_open(file.bytes);
    ASSERT_TRUE(opened);
    EXPECT_EQ(*opened, stream);
  }
  {
    auto file = build_cfb({{"Book", 2, stream}});
    EXPECT_TRUE(xls_has_workbook_stream(file.bytes));
    EXPECT_EQ(xls_open(file.bytes).error().kind, XlsError::Kind::Biff5);
  }
  {
    // A storage under the name counts as absent.
    auto file = build_cfb({{"Workbook", 1, {}}, {"Other", 2, stream}});
    EXPECT_FALSE(xls_has_workbook_stream(file.bytes));
    EXPECT_EQ(error_text(xls_open(file.bytes).error()),
              "not a readable 97-2003 binary workbook: the file has no Workbook stream, so it is "
              "not a legacy binary workbook");
  }
  const Buf garbage(100, 7);
  EXPECT_FALSE(xls_has_workbook_stream(garbage));
  EXPECT_EQ(xls_open(garbage).error().kind, XlsError::Kind::Invalid);
}

TEST(XlsOpen, FirstRecordsAreChecked) {
  struct Case {
    Buf stream;
    std::string text;
  };
  const Case cases[] = {
      {{}, "not a readable 97-2003 binary workbook: empty Workbook stream"},
      {rec(0x0809, {0, 6, 5}),
       "not a readable 97-2003 binary workbook: record is shorter than its contents"},
      {cat({bof(0x0600, 0x0005), Buf{0x0A, 0x00, 0x00}}),
       "not a readable 97-2003 binary workbook: truncated record header"},
      {cat({bof(0x0600, 0x0005), Buf{0x0A, 0x00, 0x02, 0x00, 0x01}}),
       "not a readable 97-2003 binary workbook: truncated record"},
      {cat({bof(0x0600, 0x0010), eof()}),
       "not a readable 97-2003 binary workbook: the Workbook stream does not start with the "
       "workbook globals"},
      {cat({bof(0x0500, 0x0005), eof()}), "BIFF5 workbooks (5.0/95) are not supported"},
      {cat({bof(0x0400, 0x0005), eof()}),
       "not a readable 97-2003 binary workbook: unsupported BIFF version (only 97-2003 binary "
       "(BIFF8) workbooks are read)"},
      {cat({rec(0x0001, {}), eof()}),
       "not a readable 97-2003 binary workbook: a substream does not start with a BOF record"},
  };
  for (const Case& c : cases) {
    XlsReadLimits limits;
    auto wb = xls_read_workbook(c.stream, std::nullopt, limits);
    ASSERT_FALSE(wb) << c.text;
    EXPECT_EQ(error_text(wb.error()), c.text);
  }
}

// The record borrows `stream`, which must outlive it.
BiffRecord one_record(const Buf& stream) {
  std::size_t at = 0;
  BiffRecord r;
  auto ok = xls_next_record(stream, at, r);
  EXPECT_TRUE(ok && *ok);
  return r;
}

TEST(XlsRecords, ContinuePiecesJoinAndCursorCrossesThem) {
  // A u16 split over the record and its CONTINUE; an empty piece between them.
  const Buf stream =
      cat({rec(0x00FC, {0x34}), rec(0x003C, {}), rec(0x003C, {0x12, 0xAB}), rec(0x0203, {1})});
  std::size_t at = 0;
  BiffRecord r;
  ASSERT_TRUE(*xls_next_record(stream, at, r));
  EXPECT_EQ(r.piece_count(), 3u);
  RecordCursor c(r);
  EXPECT_EQ(*c.u16(), 0x1234);
  EXPECT_EQ(*c.u8(), 0xAB);
  EXPECT_EQ(format_xls_error(c.u8().error()),
            "not a readable 97-2003 binary workbook: record is shorter than its contents");
  ASSERT_TRUE(*xls_next_record(stream, at, r));
  EXPECT_EQ(r.id, 0x0203);
  EXPECT_FALSE(*xls_next_record(stream, at, r));
}

TEST(XlsStrings, WidthSwitchesAtAContinueBoundary) {
  // "ab" 8-bit, then a CONTINUE whose option byte says 16-bit: U+00E9 and U+4E2D.
  Buf first;
  add16(first, 4);
  first.push_back(0);
  first.push_back('a');
  first.push_back('b');
  const Buf stream = cat({rec(0x0204, first), rec(0x003C, {1, 0xE9, 0x00, 0x2D, 0x4E})});
  BiffRecord r = one_record(stream);
  RecordCursor c(r);
  auto s = read_xl_unicode_string(c);
  ASSERT_TRUE(s);
  EXPECT_EQ(*s, "ab\xC3\xA9\xE4\xB8\xAD");

  // An unpaired surrogate becomes U+FFFD.
  Buf lone;
  add16(lone, 1);
  lone.push_back(1);
  add16(lone, 0xD800);
  const Buf lone_stream = rec(0x0204, lone);
  BiffRecord r2 = one_record(lone_stream);
  RecordCursor c2(r2);
  EXPECT_EQ(*read_xl_unicode_string(c2), "\xEF\xBF\xBD");
}

TEST(XlsStrings, RichStringTailsAreChecked) {
  Buf body;
  add16(body, 2);
  body.push_back(0x08);  // rich
  add16(body, 3);        // three runs: 12 bytes promised
  body.push_back('h');
  body.push_back('i');
  body.insert(body.end(), 8, 0);
  const Buf body_stream = rec(0x00FC, body);
  BiffRecord r = one_record(body_stream);
  RecordCursor c(r);
  EXPECT_EQ(format_xls_error(read_rich_extended_string(c).error()),
            "not a readable 97-2003 binary workbook: string formatting runs past the end of the "
            "record");

  Buf shortchars;
  add16(shortchars, 5);
  shortchars.push_back(0);
  shortchars.push_back('x');
  const Buf short_stream = rec(0x00FC, shortchars);
  BiffRecord r2 = one_record(short_stream);
  RecordCursor c2(r2);
  EXPECT_EQ(format_xls_error(read_rich_extended_string(c2).error()),
            "not a readable 97-2003 binary workbook: record is shorter than its contents");

  std::vector<Bytes> pieces;
  const Buf a{1, 'h', 0, 'i', 0, 'x'};  // odd last byte dropped
  const Buf b{0, '!', '?'};
  pieces.push_back(a);
  pieces.push_back(b);
  EXPECT_EQ(decode_string_pieces(pieces, 3), "hi!");
}

TEST(XlsWarnings, DuplicatesAndTheCapAreDropped) {
  XlsWarnings w;
  for (int i = 0; i < 1'000'000; ++i) w.push(XlsWarningKind::HyperlinksNotRead);
  EXPECT_EQ(w.list().size(), 1u);
  w.push(XlsWarning{XlsWarningKind::CellsOutsideGrid, 2, {}});
  w.push(XlsWarning{XlsWarningKind::CellsOutsideGrid, 3, {}});
  w.push(XlsWarning{XlsWarningKind::CellsOutsideGrid, 2, {}});
  EXPECT_EQ(w.list().size(), 3u);
  for (int i = 0; i < 2000; ++i)
    w.push(XlsWarning{XlsWarningKind::FormulasNotTaken, 0, std::to_string(i)});
  EXPECT_EQ(w.list().size(), 1000u);
  EXPECT_FALSE(w.present(XlsWarning{XlsWarningKind::FormulasNotTaken, 0, "1500"}));
  EXPECT_TRUE(w.present(XlsWarning{XlsWarningKind::FormulasNotTaken, 0, "5"}));
}

TEST(XlsLimits, CountersSaturateAndNameTheLimit) {
  XlsReadLimits limits;
  limits.max_cells = 2;
  EXPECT_TRUE(count_cell(limits));
  EXPECT_TRUE(count_cell(limits));
  EXPECT_EQ(format_xls_error(count_cell(limits).error()),
            "the workbook is too large: more than 2 cells");
  limits.text_bytes_read = ~std::uint64_t{0} - 1;
  EXPECT_EQ(format_xls_error(count_text_bytes(limits, 10).error()),
            "the workbook is too large: more than 268435456 bytes of text");
  EXPECT_EQ(limits.text_bytes_read, ~std::uint64_t{0});
}

}  // namespace
}  // namespace vexil::xls

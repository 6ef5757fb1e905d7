// The fast paths against the plain ones, over generated inputs: cell records read whole from one
// piece against the same records split over CONTINUE pieces (read through the cursor), and the
// integer form of formula numbers against the general 15-digit rule.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <random>

#include "vexil/xls/formula_text.h"
#include "vexil/xls/globals.h"
#include "vexil/xls/tests/biff_builder.h"

namespace vexil::xls {
namespace {

using namespace testing;

// The record as it is, or its body split after `cut` bytes into a CONTINUE record.
Buf split(const Buf& record, std::size_t cut) {
  const std::uint16_t id = std::uint16_t(record[0] | record[1] << 8);
  const Buf body(record.begin() + 4, record.end());
  if (cut == 0 || cut >= body.size()) return record;
  return cat({rec(id, Buf(body.begin(), body.begin() + std::ptrdiff_t(cut))),
              rec(0x003C, Buf(body.begin() + std::ptrdiff_t(cut), body.end()))});
}

TEST(XlsDifferential, CellRecordsReadAlikeWholeOrInPieces) {
  std::mt19937 rng(7);
  Buf sst;
  add32(sst, 50);
  add32(sst, 50);
  for (int i = 0; i < 50; ++i) add_str16(sst, "s" + std::to_string(i));
  const Buf globals = rec(0x00FC, sst);
  for (int round = 0; round < 20; ++round) {
    std::vector<Buf> records;
    for (int i = 0; i < 300; ++i) {
      const std::uint16_t row = std::uint16_t(rng() % 400), col = std::uint16_t(rng() % 300);
      const std::uint16_t xf = rng() % 4 == 0 ? 16 : 15;
      Buf b = cell_header(row, col, xf);
      switch (rng() % 4) {
        case 0: {
          const double values[] = {double(rng()), -0.0, std::nan(""), 1e300, 0.1 * rng()};
          addf64(b, values[rng() % 5]);
          records.push_back(rec(0x0203, b));
          break;
        }
        case 1:
          add32(b, std::uint32_t(rng()));
          records.push_back(rec(0x027E, b));
          break;
        case 2:
          add32(b, rng() % 60);  // some past the table
          records.push_back(rec(0x00FD, b));
          break;
        default: {
          const Buf tokens =
              rng() % 3 == 0 ? Buf{0x01, 0, 0, 0, 0} : Buf{0x24, std::uint8_t(rng()), 0, 1,   0xC0,
                                                           0x1E, std::uint8_t(rng()), 0, 0x03};
          Buf result = result_number(rng() % 1000);
          if (rng() % 3 == 0) result = Buf{std::uint8_t(rng() % 4), 0, 1, 0, 0, 0, 0xFF, 0xFF};
          records.push_back(formula(row, col, result, tokens, {}, xf));
          break;
        }
      }
    }
    Buf whole, pieces;
    for (const Buf& r : records) {
      add_bytes(whole, r);
      add_bytes(pieces, split(r, 1 + rng() % (r.size() - 4)));
    }
    XlsReadLimits la, lb;
    auto a = xls_read_workbook(workbook(globals, {{"S", whole}}), std::nullopt, la);
    auto b = xls_read_workbook(workbook(globals, {{"S", pieces}}), std::nullopt, lb);
    ASSERT_TRUE(a && b);
    const auto& ca = a->sheets[0].cells;
    const auto& cb = b->sheets[0].cells;
    ASSERT_EQ(ca.size(), cb.size());
    for (std::size_t i = 0; i < ca.size(); ++i) {
      EXPECT_EQ(ca[i].row, cb[i].row);
      EXPECT_EQ(ca[i].col, cb[i].col);
      EXPECT_EQ(ca[i].format, cb[i].format);
      EXPECT_EQ(ca[i].formula.has_value(), cb[i].formula.has_value());
      if (ca[i].formula && cb[i].formula) {
        EXPECT_EQ(ca[i].formula->view(), cb[i].formula->view());
      }
      ASSERT_EQ(ca[i].value.index(), cb[i].value.index());
      if (ca[i].value.index() == 1) {
        EXPECT_EQ(std::get<double>(ca[i].value), std::get<double>(cb[i].value));
      } else {
        EXPECT_EQ(ca[i].value, cb[i].value);
      }
    }
    EXPECT_EQ(a->warnings, b->warnings);
  }
}

// The number rule step by step, without the integer shortcut.
std::string general_number_text(double x) {
  if (x == 0 || !std::isfinite(x)) return "0";
  const double a = std::fabs(x);
  char buf[128];
  bool fixed = false;
  if (a >= 1e-9 && a < 1e15) {
    auto r = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, 14);
    double back = 0;
    std::from_chars(buf, r.ptr, back);
    fixed = back < 1e15;
  }
  if (fixed) {
    const int p = std::clamp(14 - int(std::floor(std::log10(a))), 0, 30);
    auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, p);
    return xls_trim_number_text(std::string_view(buf, std::size_t(r.ptr - buf)));
  }
  std::string out;
  xls_number_text(out, x);  // the scientific form has no shortcut
  return out;
}

TEST(XlsDifferential, NumberTextShortcutsAgreeWithTheRule) {
  std::mt19937_64 rng(11);
  std::vector<double> values;
  for (int i = 0; i < 20000; ++i) {
    values.push_back(double(rng() % 1'000'000'000'000'000ull));  // up to 10^15
    values.push_back(-double(rng() % 100'000));
    values.push_back(double(rng() % 1'000'000) / 1000.0);
    values.push_back(std::ldexp(double(rng() % 1'000'000), -int(rng() % 60)));
    values.push_back(9e14 + double(rng() % 100'000'000'000'000ull) / 1000.0);
  }
  for (double v : {999999999999999.0, 1e15 - 0.5, 9e14, 8.999999999999999e14, 1e-9, 1.0})
    values.push_back(v);
  for (double v : values) {
    std::string out;
    xls_number_text(out, v);
    ASSERT_EQ(out, general_number_text(v)) << v;
  }
}

}  // namespace
}  // namespace vexil::xls

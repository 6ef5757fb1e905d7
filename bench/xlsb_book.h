#pragma once
// The binary workbook of the read benchmarks: one sheet "Data" of 50,000 rows x 20 columns
// (1,000,000 cells): columns 0-9 numbers, 10-15 shared strings, 16-17 ordinary formulas, 18-19 a
// shared formula block per row pair.

#include <cstdint>
#include <string>
#include <vector>

#include "vexil/xlsx/tests/xlsb_writer.h"

namespace bench {

namespace t = vexil::xlsx::testing;

constexpr std::uint32_t kRows = 50'000;
constexpr std::uint32_t kCols = 20;  // 1,000,000 cells
constexpr std::uint32_t kStrings = 20'000;

inline t::Bytes ref(std::uint32_t row, std::uint32_t col) {
  return t::Bytes().u8(0x24).u32(row).u16(col | 0xC000);
}
inline t::Bytes ref_n(std::int32_t dcol) {
  return t::Bytes().u8(0x2C).u32(0).u16(static_cast<std::uint16_t>((dcol & 0x3FFF) | 0xC000));
}

inline std::vector<std::uint8_t> generate_package() {
  {
    t::Part rows;
    std::uint32_t x = 12345;
    for (std::uint32_t r = 0; r < kRows; ++r) {
      rows.rec(t::rec::RowHdr, t::pay::row(r));
      for (std::uint32_t c = 0; c < kCols; ++c) {
        x = x * 1103515245u + 12345u;
        if (c < 5) {
          rows.rec(t::rec::CellRk, t::pay::rk(c, ((x % 100000) << 2) | 2));
        } else if (c < 10) {
          rows.rec(t::rec::CellReal, t::pay::real(c, (x % 1000000) / 97.0));
        } else if (c < 16) {
          rows.rec(t::rec::CellIsst, t::pay::isst(c, x % kStrings));
        } else if (c < 18) {
          t::Bytes tokens = ref(r, c - 16);
          tokens.raw(ref(r, c - 10)).u8(0x03).raw(t::Bytes().u8(0x1E).u16(2)).u8(0x05);
          rows.rec(t::rec::FmlaNum, t::pay::fmla_num(c, 1, tokens));
        } else {
          const std::uint32_t anchor = r - r % 2;
          rows.rec(t::rec::FmlaNum,
                   t::pay::fmla_num(c, 2, t::pay::exp_tokens(anchor), t::pay::exp_extra(c)));
          if (r == anchor) {
            t::Bytes tokens = ref_n(-18);
            tokens.raw(ref_n(-17)).u8(0x03);
            rows.rec(t::rec::ShrFmla, t::pay::shared_fmla(anchor, anchor + 1, c, c, tokens));
          }
        }
      }
    }
    t::Package pkg;
    pkg.sheets.push_back({"Data", t::sheet_part(rows), 0, "worksheet", {}});
    std::vector<std::string> strings;
    for (std::uint32_t i = 0; i < kStrings; ++i) strings.push_back("text " + std::to_string(i));
    pkg.shared_strings = std::move(strings);
    pkg.book_records.rec(t::rec::SupSelf)
        .rec(t::rec::ExternSheet, t::pay::extern_sheet({{0, 0, 0}}));
    return pkg.zip();
  }
}

}  // namespace bench

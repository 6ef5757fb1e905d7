#pragma once
// The records of the committed fixture features.xlsb: numbers, shared, inline and rich strings,
// booleans, errors, ordinary, shared and 3-D formulas, a defined name and a table with a
// structured reference. Cached values equal what the formulas compute.

#include "vexil/xlsx/tests/xlsb_writer.h"

namespace vexil::xlsx::testing {

namespace fixture_tokens {
inline Bytes ref(std::uint32_t row, std::uint32_t col) {
  return Bytes().u8(0x24).u32(row).u16(col | 0xC000);
}
inline Bytes ref_n(std::uint32_t row, std::int32_t dcol) {
  return Bytes().u8(0x2C).u32(row).u16(static_cast<std::uint16_t>((dcol & 0x3FFF) | 0xC000));
}
inline Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.raw(p);
  return out;
}
}  // namespace fixture_tokens

inline Package features_package() {
  namespace t = fixture_tokens;
  const Bytes mul = Bytes().u8(0x05);
  Part rows;
  rows.rec(rec::RowHdr, pay::row(0))
      .rec(rec::CellIsst, pay::isst(0, 0))
      .rec(rec::CellIsst, pay::isst(1, 1))
      .rec(rec::CellIsst, pay::isst(2, 2))
      .rec(rec::CellIsst, pay::isst(3, 3))
      .rec(rec::CellIsst, pay::isst(4, 4));
  rows.rec(rec::RowHdr, pay::row(1))
      .rec(rec::CellIsst, pay::isst(0, 5))
      .rec(rec::CellRk, pay::rk(1, (3u << 2) | 2))
      .rec(rec::CellReal, pay::real(2, 1.5))
      .rec(rec::FmlaNum, pay::fmla_num(3, 4.5, t::cat({t::ref(1, 1), t::ref(1, 2), mul})))
      .rec(rec::CellBool, pay::boolean(4, true));
  rows.rec(rec::RowHdr, pay::row(2))
      .rec(rec::CellSt, pay::str(0, "Pear"))
      .rec(rec::CellRk, pay::rk(1, (4u << 2) | 2))
      .rec(rec::CellReal, pay::real(2, 2.25))
      .rec(rec::FmlaNum, pay::fmla_num(3, 9, pay::exp_tokens(2), pay::exp_extra(3)))
      .rec(rec::ShrFmla,
           pay::shared_fmla(2, 3, 3, 3, t::cat({t::ref_n(0, -2), t::ref_n(0, -1), mul})))
      .rec(rec::CellBool, pay::boolean(4, false));
  rows.rec(rec::RowHdr, pay::row(3))
      .rec(rec::CellRString, pay::cell(0).u8(1).wstr("Plum").u32(1).u16(0).u16(0))
      .rec(rec::CellRk, pay::rk(1, (10u << 2) | 2))
      .rec(rec::CellReal, pay::real(2, 0.5))
      .rec(rec::FmlaNum, pay::fmla_num(3, 5, pay::exp_tokens(2), pay::exp_extra(3)))
      .rec(rec::CellBool, pay::boolean(4, true));
  rows.rec(rec::RowHdr, pay::row(4))
      .rec(rec::CellIsst, pay::isst(0, 6))
      .rec(rec::FmlaNum,
           pay::fmla_num(1, 17,
                         t::cat({Bytes().u8(0x25).u32(1).u32(3).u16(0xC001).u16(0xC001),
                                 Bytes().u8(0x22).u8(1).u16(4)})))
      .rec(rec::FmlaError,
           pay::error(2, 0x07).raw(pay::formula(
               t::cat({Bytes().u8(0x1E).u16(1), Bytes().u8(0x1E).u16(0), Bytes().u8(0x06)}))))
      .rec(rec::FmlaNum,
           pay::fmla_num(3, 17,
                         t::cat({Bytes().u8(0x18).u8(0x19).u16(0).u16(1).u32(1).u16(1).u16(1),
                                 Bytes().u8(0x22).u8(1).u16(4)})));
  rows.rec(rec::RowHdr, pay::row(5))
      .rec(rec::CellIsst, pay::isst(0, 7))
      .rec(rec::FmlaString,
           pay::fmla_str(1, "ab",
                         t::cat({Bytes().u8(0x17).u16(1).u16('a'), Bytes().u8(0x17).u16(1).u16('b'),
                                 Bytes().u8(0x08)})))
      .rec(rec::CellError, pay::error(2, 0x2A));
  Part before;
  before.rec(rec::ColInfo, Bytes().u32(0).u32(0).u32(12 * 256).u32(0).u16(2));
  Part after;
  after.rec(rec::ListPart, Bytes().wstr("rIdT1"));

  Part other_rows;
  other_rows.rec(rec::RowHdr, pay::row(0))
      .rec(rec::FmlaNum, pay::fmla_num(0, 3, Bytes().u8(0x3A).u16(0).u32(1).u16(0xC001)))
      .rec(rec::FmlaNum,
           pay::fmla_num(1, 6, t::cat({Bytes().u8(0x23).u32(1), Bytes().u8(0x1E).u16(2), mul})));

  Part table;
  table.rec(343, pay::table_begin(0, 3, 0, 4, 1, "Sales")).rec(345, Bytes().u32(5));
  const char* columns[] = {"Name", "Qty", "Price", "Total", "Flag"};
  for (std::uint32_t i = 0; i < 5; ++i)
    table.rec(347, pay::table_column(i + 1, columns[i])).rec(348);
  table.rec(346).rec(513, Bytes().u16(0x4).wstr("TableStyleMedium9")).rec(344);

  Package pkg;
  pkg.sheets.push_back(
      {"Data", sheet_part(rows, before, after), 0, "worksheet", {{"table1.bin", table}}});
  pkg.sheets.push_back({"Other", sheet_part(other_rows), 0, "worksheet", {}});
  pkg.shared_strings =
      std::vector<std::string>{"Name", "Qty", "Price", "Total", "Flag", "Apple", "Sum", "Text"};
  pkg.book_records.rec(353)
      .rec(rec::SupSelf)
      .rec(rec::ExternSheet, pay::extern_sheet({{0, 0, 0}}))
      .rec(354)
      .rec(rec::Name, pay::name("Rate", Bytes().u8(0x3A).u16(0).u32(1).u16(1)));
  return pkg;
}

}  // namespace vexil::xlsx::testing

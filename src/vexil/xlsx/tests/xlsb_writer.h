#pragma once
// Test-only writer of binary workbook records, built from the record layouts the reader follows.
// Tests use it in memory; tests/xlsb/make_xlsb_fixtures.cpp writes the committed fixtures with it.

#include <bit>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vexil::xlsx::testing {

// A payload under construction; every writer returns *this for chaining.
struct Bytes {
  std::vector<std::uint8_t> b;

  Bytes& u8(std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    return *this;
  }
  Bytes& u16(std::uint32_t v) { return u8(v).u8(v >> 8); }
  Bytes& u32(std::uint32_t v) { return u16(v).u16(v >> 16); }
  Bytes& i32(std::int32_t v) { return u32(static_cast<std::uint32_t>(v)); }
  Bytes& f64(double v) {
    const auto bits = std::bit_cast<std::uint64_t>(v);
    return u32(static_cast<std::uint32_t>(bits)).u32(static_cast<std::uint32_t>(bits >> 32));
  }
  Bytes& raw(std::initializer_list<std::uint8_t> bytes) {
    b.insert(b.end(), bytes.begin(), bytes.end());
    return *this;
  }
  Bytes& raw(const std::vector<std::uint8_t>& bytes) {
    b.insert(b.end(), bytes.begin(), bytes.end());
    return *this;
  }
  Bytes& raw(const Bytes& bytes) { return raw(bytes.b); }
  // UTF-16LE code units of ASCII or BMP text given as UTF-8.
  Bytes& units(std::u16string_view s) {
    for (char16_t c : s) u16(c);
    return *this;
  }
  static std::u16string widen(std::string_view utf8) {
    std::u16string out;
    for (std::size_t i = 0; i < utf8.size();) {
      const auto c = static_cast<unsigned char>(utf8[i]);
      char32_t cp = c;
      std::size_t len = 1;
      if (c >= 0xF0)
        cp = c & 0x07, len = 4;
      else if (c >= 0xE0)
        cp = c & 0x0F, len = 3;
      else if (c >= 0xC0)
        cp = c & 0x1F, len = 2;
      for (std::size_t k = 1; k < len && i + k < utf8.size(); ++k)
        cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
      i += len;
      if (cp >= 0x10000) {
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
      } else {
        out.push_back(static_cast<char16_t>(cp));
      }
    }
    return out;
  }
  // XLWideString: u32 count of code units, then the units.
  Bytes& wstr(std::string_view utf8) {
    const std::u16string w = widen(utf8);
    return u32(static_cast<std::uint32_t>(w.size())).units(w);
  }
  Bytes& null_wstr() { return u32(0xFFFFFFFF); }
  // RichStr without runs.
  Bytes& rich(std::string_view utf8) { return u8(0).wstr(utf8); }
  std::size_t size() const { return b.size(); }
};

// Record header: 1-2 id bytes, 1-4 size bytes, 7 bits each.
inline void put_record(std::vector<std::uint8_t>& out, std::uint32_t id,
                       const std::vector<std::uint8_t>& payload) {
  if (id < 0x80) {
    out.push_back(static_cast<std::uint8_t>(id));
  } else {
    out.push_back(static_cast<std::uint8_t>(0x80 | (id & 0x7F)));
    out.push_back(static_cast<std::uint8_t>(id >> 7));
  }
  std::uint32_t size = static_cast<std::uint32_t>(payload.size());
  do {
    std::uint8_t b = size & 0x7F;
    size >>= 7;
    if (size) b |= 0x80;
    out.push_back(b);
  } while (size);
  out.insert(out.end(), payload.begin(), payload.end());
}

// A part as a flat record sequence.
struct Part {
  std::vector<std::uint8_t> bytes;
  Part& rec(std::uint32_t id, const Bytes& payload = {}) {
    put_record(bytes, id, payload.b);
    return *this;
  }
  Part& raw(std::initializer_list<std::uint8_t> b) {
    bytes.insert(bytes.end(), b.begin(), b.end());
    return *this;
  }
  Part& append(const Part& other) {
    bytes.insert(bytes.end(), other.bytes.begin(), other.bytes.end());
    return *this;
  }
};

// Record ids used by the tests.
namespace rec {
inline constexpr std::uint32_t RowHdr = 0, CellBlank = 1, CellRk = 2, CellError = 3, CellBool = 4,
                               CellReal = 5, CellSt = 6, CellIsst = 7, FmlaString = 8, FmlaNum = 9,
                               FmlaBool = 10, FmlaError = 11, SstItem = 19, Name = 39,
                               CellMeta = 49, ValueMeta = 50, ColInfo = 60, CellRString = 62,
                               BeginSheet = 129, EndSheet = 130, BeginBook = 131, EndBook = 132,
                               BeginBundleShs = 143, EndBundleShs = 144, BeginSheetData = 145,
                               EndSheetData = 146, WbProp = 153, BundleSh = 156, BeginSst = 159,
                               EndSst = 160, MergeCell = 176, SupBookSrc = 355, SupSelf = 357,
                               SupSame = 358, ExternSheet = 362, ArrFmla = 426, ShrFmla = 427,
                               WsFmtInfo = 485, ListPart = 661, SupAddin = 667;
}  // namespace rec

}  // namespace vexil::xlsx::testing

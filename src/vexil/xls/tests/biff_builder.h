#pragma once
// Test-only writer of small BIFF8 Workbook streams: records from bytes, a globals substream with
// BOUNDSHEET offsets patched to the sheet substreams that follow it.

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace vexil::xls::testing {

using Buf = std::vector<std::uint8_t>;

inline void add16(Buf& b, std::uint32_t v) {
  b.push_back(std::uint8_t(v));
  b.push_back(std::uint8_t(v >> 8));
}
inline void add32(Buf& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t(v >> (8 * i)));
}
inline void add64(Buf& b, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) b.push_back(std::uint8_t(v >> (8 * i)));
}
inline void addf64(Buf& b, double d) {
  std::uint64_t v;
  std::memcpy(&v, &d, 8);
  add64(b, v);
}
inline void add_bytes(Buf& b, const Buf& more) { b.insert(b.end(), more.begin(), more.end()); }
// An 8-bit XLUnicodeString (count u16, option 0, characters).
inline void add_str16(Buf& b, const std::string& s) {
  add16(b, std::uint32_t(s.size()));
  b.push_back(0);
  b.insert(b.end(), s.begin(), s.end());
}
// An 8-bit ShortXLUnicodeString.
inline void add_str8(Buf& b, const std::string& s) {
  b.push_back(std::uint8_t(s.size()));
  b.push_back(0);
  b.insert(b.end(), s.begin(), s.end());
}

// One physical record.
inline Buf rec(std::uint16_t id, const Buf& body) {
  Buf out(4 + body.size());
  out[0] = std::uint8_t(id);
  out[1] = std::uint8_t(id >> 8);
  out[2] = std::uint8_t(body.size());
  out[3] = std::uint8_t(body.size() >> 8);
  if (!body.empty()) std::memcpy(out.data() + 4, body.data(), body.size());
  return out;
}

inline Buf bof(std::uint16_t version, std::uint16_t type) {
  Buf b;
  add16(b, version);
  add16(b, type);
  add32(b, 0);
  add32(b, 0);
  add32(b, 0);
  return rec(0x0809, b);
}
inline Buf eof() { return rec(0x000A, {}); }

inline Buf cell_header(std::uint16_t row, std::uint16_t col, std::uint16_t xf) {
  Buf b;
  add16(b, row);
  add16(b, col);
  add16(b, xf);
  return b;
}
inline Buf number(std::uint16_t row, std::uint16_t col, double v, std::uint16_t xf = 15) {
  Buf b = cell_header(row, col, xf);
  addf64(b, v);
  return rec(0x0203, b);
}
inline Buf label(std::uint16_t row, std::uint16_t col, const std::string& s,
                 std::uint16_t xf = 15) {
  Buf b = cell_header(row, col, xf);
  add_str16(b, s);
  return rec(0x0204, b);
}
// A FORMULA record with a saved number (or the 8 result bytes given) and the tokens.
inline Buf formula(std::uint16_t row, std::uint16_t col, const Buf& result8, const Buf& tokens,
                   const Buf& extra = {}, std::uint16_t xf = 15) {
  Buf b = cell_header(row, col, xf);
  add_bytes(b, result8);
  add16(b, 0);
  add32(b, 0);
  add16(b, std::uint32_t(tokens.size()));
  add_bytes(b, tokens);
  add_bytes(b, extra);
  return rec(0x0006, b);
}
inline Buf result_number(double v) {
  Buf b;
  addf64(b, v);
  return b;
}
inline Buf boundsheet(const std::string& name, std::uint8_t type = 0, std::uint8_t vis = 0) {
  Buf b;
  add32(b, 0);  // patched
  b.push_back(vis);
  b.push_back(type);
  add_str8(b, name);
  return rec(0x0085, b);
}

// The default XF table: 16 style-less XFs (index 15 the usual cell XF) and one with a fill.
inline Buf default_formats() {
  Buf out;
  Buf font;
  add16(font, 200);
  add16(font, 0);
  add16(font, 0x7FFF);
  add16(font, 400);
  add16(font, 0);
  font.insert(font.end(), {0, 0, 0, 0});
  add_str8(font, "Arial");
  add_bytes(out, rec(0x0031, font));
  for (int i = 0; i < 16; ++i) {
    Buf xf;
    add16(xf, 0);
    add16(xf, 0);
    add16(xf, 1);
    xf.push_back(0x20);  // vertical bottom
    xf.resize(20, 0);
    add_bytes(out, rec(0x00E0, xf));
  }
  Buf filled;
  add16(filled, 0);
  add16(filled, 0);
  add16(filled, 1);
  filled.push_back(0x20);
  filled.resize(18, 0);
  filled[17] = 0x04;                    // pattern 1 in bits 26-31 of the u32 at offset 14
  add16(filled, 10);                    // foreground red
  add_bytes(out, rec(0x00E0, filled));  // XF 16
  return out;
}

struct SheetSpec {
  std::string name;
  Buf records;  // between the sheet's BOF and EOF
  std::uint8_t type = 0;
  std::uint16_t bof_type = 0x0010;
};

// Globals BOF, `globals`, the default formats, one BOUNDSHEET per sheet, EOF, then the sheets.
inline Buf workbook(const Buf& globals, const std::vector<SheetSpec>& sheets,
                    bool with_formats = true) {
  Buf out = bof(0x0600, 0x0005);
  add_bytes(out, globals);
  if (with_formats) add_bytes(out, default_formats());
  std::vector<std::size_t> patch;
  for (const SheetSpec& s : sheets) {
    patch.push_back(out.size() + 4);
    add_bytes(out, boundsheet(s.name, s.type));
  }
  add_bytes(out, eof());
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    const std::uint32_t at = std::uint32_t(out.size());
    for (int k = 0; k < 4; ++k) out[patch[i] + std::size_t(k)] = std::uint8_t(at >> (8 * k));
    add_bytes(out, bof(0x0600, sheets[i].bof_type));
    add_bytes(out, sheets[i].records);
    add_bytes(out, eof());
  }
  return out;
}

inline Buf cat(std::initializer_list<Buf> parts) {
  Buf out;
  for (const Buf& p : parts) add_bytes(out, p);
  return out;
}

}  // namespace vexil::xls::testing

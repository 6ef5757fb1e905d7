#pragma once
// Test-only writer of binary workbook records, built from the record layouts the reader follows.
// Tests use it in memory; tests/xlsb/make_xlsb_fixtures.cpp writes the committed fixtures with it.

#include <array>
#include <bit>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vexil/opc/archive_writer.h"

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

// Payloads of the records the fixtures use.
namespace pay {
// BrtRowHdr without spans; flags11 holds outline, collapsed, hidden, custom height, custom format.
inline Bytes row(std::uint32_t index, std::uint16_t twips = 300, std::uint8_t flags11 = 0,
                 std::uint32_t style = 0, std::uint32_t spans = 0) {
  Bytes b = Bytes().u32(index).u32(style).u16(twips).u8(0).u8(flags11).u8(0).u32(spans);
  for (std::uint32_t i = 0; i < spans; ++i) b.u32(0).u32(0);
  return b;
}
inline Bytes cell(std::uint32_t col, std::uint32_t style = 0) {
  return Bytes().u32(col).u32(style);
}
inline Bytes rk(std::uint32_t col, std::uint32_t rk_bits) { return cell(col).u32(rk_bits); }
inline Bytes real(std::uint32_t col, double v) { return cell(col).f64(v); }
inline Bytes isst(std::uint32_t col, std::uint32_t index) { return cell(col).u32(index); }
inline Bytes str(std::uint32_t col, std::string_view s) { return cell(col).wstr(s); }
inline Bytes boolean(std::uint32_t col, bool v) { return cell(col).u8(v ? 1 : 0); }
inline Bytes error(std::uint32_t col, std::uint8_t code) { return cell(col).u8(code); }
// The formula part of BrtFmla*: flags, token length, tokens, extra length, extra.
inline Bytes formula(const Bytes& tokens, const Bytes& extra = {}) {
  return Bytes()
      .u16(0)
      .u32(static_cast<std::uint32_t>(tokens.size()))
      .raw(tokens)
      .u32(static_cast<std::uint32_t>(extra.size()))
      .raw(extra);
}
inline Bytes fmla_num(std::uint32_t col, double v, const Bytes& tokens, const Bytes& extra = {}) {
  return real(col, v).raw(formula(tokens, extra));
}
inline Bytes fmla_str(std::uint32_t col, std::string_view v, const Bytes& tokens) {
  return str(col, v).raw(formula(tokens));
}
// PtgExp to an anchor: tokens and extra data of a shared or array member.
inline Bytes exp_tokens(std::uint32_t row) { return Bytes().u8(0x01).u32(row); }
inline Bytes exp_extra(std::uint32_t col) { return Bytes().u32(col); }
// BrtShrFmla / BrtArrFmla.
inline Bytes shared_fmla(std::uint32_t r1, std::uint32_t r2, std::uint32_t c1, std::uint32_t c2,
                         const Bytes& tokens, const Bytes& extra = {}) {
  return Bytes()
      .u32(r1)
      .u32(r2)
      .u32(c1)
      .u32(c2)
      .u32(static_cast<std::uint32_t>(tokens.size()))
      .raw(tokens)
      .u32(static_cast<std::uint32_t>(extra.size()))
      .raw(extra);
}
inline Bytes array_fmla(std::uint32_t r1, std::uint32_t r2, std::uint32_t c1, std::uint32_t c2,
                        const Bytes& tokens, const Bytes& extra = {}) {
  return Bytes()
      .u32(r1)
      .u32(r2)
      .u32(c1)
      .u32(c2)
      .u8(0)
      .u32(static_cast<std::uint32_t>(tokens.size()))
      .raw(tokens)
      .u32(static_cast<std::uint32_t>(extra.size()))
      .raw(extra);
}
inline Bytes sheet(std::uint32_t state, std::uint32_t id, std::string_view rid,
                   std::string_view name) {
  return Bytes().u32(state).u32(id).wstr(rid).wstr(name);
}
// BrtName: flags, shortcut, sheet (0xFFFFFFFF: workbook), name, formula, comment.
inline Bytes name(std::string_view text, const Bytes& tokens, std::uint32_t sheet = 0xFFFFFFFF,
                  std::uint32_t flags = 0, std::uint8_t shortcut = 0, const Bytes& extra = {}) {
  return Bytes()
      .u32(flags)
      .u8(shortcut)
      .u32(sheet)
      .wstr(text)
      .u32(static_cast<std::uint32_t>(tokens.size()))
      .raw(tokens)
      .u32(static_cast<std::uint32_t>(extra.size()))
      .raw(extra)
      .null_wstr();
}
// BrtExternSheet with (supporting link, first, last) entries.
inline Bytes extern_sheet(std::initializer_list<std::array<std::int32_t, 3>> links) {
  Bytes b = Bytes().u32(static_cast<std::uint32_t>(links.size()));
  for (const auto& l : links) b.u32(static_cast<std::uint32_t>(l[0])).i32(l[1]).i32(l[2]);
  return b;
}
// BrtBeginList: range, type, id, header rows 1, totals 0, flags (totals shown), no dxfs.
inline Bytes table_begin(std::uint32_t r1, std::uint32_t r2, std::uint32_t c1, std::uint32_t c2,
                         std::uint32_t id, std::string_view name, std::uint32_t type = 0) {
  Bytes b = Bytes().u32(r1).u32(r2).u32(c1).u32(c2).u32(type).u32(id).u32(1).u32(0).u32(1);
  for (int i = 0; i < 6; ++i) b.u32(0xFFFFFFFF);
  return b.u32(0).wstr(name).wstr(name).null_wstr().null_wstr().null_wstr().null_wstr();
}
// BrtBeginListCol: id, no totals function, no dxfs, unique name absent, name.
inline Bytes table_column(std::uint32_t id, std::string_view name) {
  return Bytes()
      .u32(id)
      .u32(0)
      .u32(0xFFFFFFFF)
      .u32(0xFFFFFFFF)
      .u32(0xFFFFFFFF)
      .u32(0)
      .null_wstr()
      .wstr(name)
      .null_wstr()
      .null_wstr()
      .null_wstr()
      .null_wstr();
}
}  // namespace pay

// A table part: begin, `filters` (filter and sort blocks), the named columns, end.
inline Part table_part(const Bytes& begin, const std::vector<std::string>& columns,
                       const Part& filters = {}, const Part& column_extras = {}) {
  Part p;
  p.rec(343, begin)
      .append(filters)
      .rec(345, Bytes().u32(static_cast<std::uint32_t>(columns.size())));
  for (std::size_t i = 0; i < columns.size(); ++i) {
    p.rec(347, pay::table_column(static_cast<std::uint32_t>(i + 1), columns[i]));
    if (i == 0) p.append(column_extras);
    p.rec(348);
  }
  return p.rec(346).rec(344);
}

// A worksheet part from its sheet-data records: BeginSheet, [before], BeginSheetData, rows,
// EndSheetData, [after], EndSheet.
inline Part sheet_part(const Part& rows, const Part& before = {}, const Part& after = {}) {
  Part p;
  p.rec(rec::BeginSheet).append(before).rec(rec::BeginSheetData).append(rows);
  p.rec(rec::EndSheetData).append(after).rec(rec::EndSheet);
  return p;
}

inline Part shared_strings_part(const std::vector<std::string>& items) {
  Part p;
  const auto n = static_cast<std::uint32_t>(items.size());
  p.rec(rec::BeginSst, Bytes().u32(n).u32(n));
  for (const auto& s : items) p.rec(rec::SstItem, Bytes().rich(s));
  return p.rec(rec::EndSst);
}

// A whole binary workbook package. Sheets get relationship ids rId1, rId2, ...; the shared
// strings come after them; `book_records` stand between the sheet list and BrtEndBook.
struct Package {
  struct Sheet {
    std::string name;
    Part part;
    std::uint32_t state = 0;
    std::string kind = "worksheet";
    std::vector<std::pair<std::string, Part>> tables;  // part file name, records
  };
  std::vector<Sheet> sheets;
  std::optional<std::vector<std::string>> shared_strings;
  Part book_records;
  std::vector<std::pair<std::string, Part>> external_links;  // file name, records
  // The other workbook each link part points to (its relationship "rId1"), by file name.
  std::map<std::string, std::string> external_link_targets;
  std::string content_types_namespace =
      "http://schemas.openxmlformats.org/package/2006/content-types";
  bool date1904 = false;

  static std::string type_uri(std::string_view last) {
    return "http://schemas.openxmlformats.org/officeDocument/2006/relationships/" +
           std::string(last);
  }

  Part workbook_part() const {
    Part p;
    p.rec(rec::BeginBook);
    p.rec(rec::WbProp, Bytes().u32(date1904 ? 1 : 0).u32(0).wstr(""));
    p.rec(rec::BeginBundleShs);
    for (std::size_t i = 0; i < sheets.size(); ++i)
      p.rec(rec::BundleSh, pay::sheet(sheets[i].state, static_cast<std::uint32_t>(i + 1),
                                      "rId" + std::to_string(i + 1), sheets[i].name));
    p.rec(rec::EndBundleShs);
    p.append(book_records);
    return p.rec(rec::EndBook);
  }

  std::vector<std::uint8_t> zip() const {
    std::vector<std::pair<std::string, std::string>> parts;
    std::string types =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
        R"(<Types xmlns=")" +
        content_types_namespace +
        R"(">)"
        R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
        R"(<Override PartName="/xl/workbook.bin" ContentType="application/vnd.ms-excel.sheet.binary.macroEnabled.main"/>)";
    std::string book_rels =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
        R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)";
    auto bin = [](const Part& part) { return std::string(part.bytes.begin(), part.bytes.end()); };
    int table_no = 0;
    for (std::size_t i = 0; i < sheets.size(); ++i) {
      const std::string file = "sheet" + std::to_string(i + 1) + ".bin";
      const bool chart = sheets[i].kind == "chartsheet";
      const std::string folder = chart ? "chartsheets/" : "worksheets/";
      types +=
          R"(<Override PartName="/xl/)" + folder + file + R"(" ContentType=")" +
          (chart ? "application/vnd.ms-excel.chartsheet" : "application/vnd.ms-excel.worksheet") +
          R"("/>)";
      book_rels += R"(<Relationship Id="rId)" + std::to_string(i + 1) + R"(" Type=")" +
                   type_uri(sheets[i].kind) + R"(" Target=")" + folder + file + R"("/>)";
      parts.emplace_back("xl/" + folder + file, bin(sheets[i].part));
      if (!sheets[i].tables.empty()) {
        std::string rels =
            R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
            R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)";
        int n = 0;
        for (const auto& [table_file, table] : sheets[i].tables) {
          rels += R"(<Relationship Id="rIdT)" + std::to_string(++n) + R"(" Type=")" +
                  type_uri("table") + R"(" Target="../tables/)" + table_file + R"("/>)";
          types += R"(<Override PartName="/xl/tables/)" + table_file +
                   R"(" ContentType="application/vnd.ms-excel.table"/>)";
          parts.emplace_back("xl/tables/" + table_file, bin(table));
          ++table_no;
        }
        parts.emplace_back("xl/" + folder + "_rels/" + file + ".rels", rels + "</Relationships>");
      }
    }
    std::size_t next = sheets.size() + 1;
    if (shared_strings) {
      types +=
          R"(<Override PartName="/xl/sharedStrings.bin" ContentType="application/vnd.ms-excel.sharedStrings"/>)";
      book_rels += R"(<Relationship Id="rId)" + std::to_string(next++) + R"(" Type=")" +
                   type_uri("sharedStrings") + R"(" Target="sharedStrings.bin"/>)";
      parts.emplace_back("xl/sharedStrings.bin", bin(shared_strings_part(*shared_strings)));
    }
    for (const auto& [file, link] : external_links) {
      types += R"(<Override PartName="/xl/externalLinks/)" + file +
               R"(" ContentType="application/vnd.ms-excel.externalLink"/>)";
      book_rels += R"(<Relationship Id="rIdX)" + file + R"(" Type=")" + type_uri("externalLink") +
                   R"(" Target="externalLinks/)" + file + R"("/>)";
      parts.emplace_back("xl/externalLinks/" + file, bin(link));
      if (auto target = external_link_targets.find(file); target != external_link_targets.end()) {
        parts.emplace_back(
            "xl/externalLinks/_rels/" + file + ".rels",
            R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
            R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
            R"(<Relationship Id="rId1" Type=")" +
                type_uri("externalLinkPath") + R"(" Target=")" + target->second +
                R"(" TargetMode="External"/></Relationships>)");
      }
    }
    parts.emplace_back("[Content_Types].xml", types + "</Types>");
    parts.emplace_back(
        "_rels/.rels",
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
        R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
        R"(<Relationship Id="rId1" Type=")" +
            type_uri("officeDocument") + R"(" Target="xl/workbook.bin"/></Relationships>)");
    parts.emplace_back("xl/_rels/workbook.bin.rels", book_rels + "</Relationships>");
    parts.emplace_back("xl/workbook.bin", bin(workbook_part()));
    opc::ArchiveWriter writer;
    for (const auto& [name, content] : parts)
      (void)opc::archive_add_entry(
          writer, name, {reinterpret_cast<const std::uint8_t*>(content.data()), content.size()},
          opc::kDeflateDefault, -1);
    auto out = opc::archive_finish(std::move(writer));
    return out ? std::move(*out) : std::vector<std::uint8_t>{};
  }
};

}  // namespace vexil::xlsx::testing

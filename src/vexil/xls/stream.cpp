#include "vexil/xls/stream.h"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cstring>

#include "vexil/cfb/read.h"

namespace vexil::xls {
namespace {

std::uint64_t sat_add(std::uint64_t a, std::uint64_t b) {
  std::uint64_t out;
  return __builtin_add_overflow(a, b, &out) ? ~std::uint64_t{0} : out;
}

void append_cp(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(char(cp));
  } else if (cp < 0x800) {
    out.push_back(char(0xC0 | (cp >> 6)));
    out.push_back(char(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(char(0xE0 | (cp >> 12)));
    out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(char(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(char(0xF0 | (cp >> 18)));
    out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(char(0x80 | (cp & 0x3F)));
  }
}

}  // namespace

std::string format_xls_error(const XlsError& error) {
  switch (error.kind) {
    case XlsError::Kind::Invalid:
      return fmt::format("not a readable 97-2003 binary workbook: {}", error.text);
    case XlsError::Kind::TooLarge:
      return fmt::format("the workbook is too large: {}", error.text);
    case XlsError::Kind::Encrypted:
      return "the workbook is password-protected (encrypted)";
    case XlsError::Kind::WrongPassword:
      return "the password is not the workbook's";
    case XlsError::Kind::UnsupportedEncryption:
      return fmt::format("the workbook uses {} encryption, which is not read", error.text);
    case XlsError::Kind::Biff5:
      return "BIFF5 workbooks (5.0/95) are not supported";
  }
  return {};
}

XlsStatus count_cell(XlsReadLimits& limits) {
  limits.cells_read = sat_add(limits.cells_read, 1);
  if (limits.cells_read > limits.max_cells)
    return std::unexpected(xls_too_large(fmt::format("more than {} cells", limits.max_cells)));
  return {};
}

XlsStatus count_text_bytes(XlsReadLimits& limits, std::uint64_t n) {
  limits.text_bytes_read = sat_add(limits.text_bytes_read, n);
  if (limits.text_bytes_read > limits.max_text_bytes)
    return std::unexpected(
        xls_too_large(fmt::format("more than {} bytes of text", limits.max_text_bytes)));
  return {};
}

XlsStatus count_record(XlsReadLimits& limits) {
  limits.records_read = sat_add(limits.records_read, 1);
  if (limits.records_read > limits.max_records)
    return std::unexpected(xls_too_large("too many records"));
  return {};
}

std::string XlsWarnings::key(const XlsWarning& w) {
  std::string k(1, char(w.kind));
  if (w.kind == XlsWarningKind::CellsOutsideGrid) k += std::to_string(w.count);
  if (w.kind == XlsWarningKind::FormulasNotTaken || w.kind == XlsWarningKind::NamesSkipped)
    k += w.text;
  return k;
}

bool XlsWarnings::present(const XlsWarning& warning) const { return seen_.contains(key(warning)); }

void XlsWarnings::push(XlsWarning warning) {
  if (list_.size() >= kMaxWarnings) return;
  if (!seen_.insert(key(warning)).second) return;
  list_.push_back(std::move(warning));
}

// --- opening ---------------------------------------------------------------------------------

namespace {

std::optional<cfb::CfbEntryIndex> find_stream(const cfb::CompoundFile& file,
                                              std::string_view name) {
  auto index = cfb::cfb_find_entry(file, 0, name);
  if (!index || file.entries[*index].kind != cfb::CfbEntryKind::Stream) return std::nullopt;
  return index;
}

}  // namespace

XlsResult<std::vector<std::uint8_t>> xls_open(Bytes file) {
  auto cfb = cfb::cfb_open(file, cfb::kDefaultCfbLimits);
  if (!cfb) return std::unexpected(xls_invalid(cfb::format_cfb_error(cfb.error())));
  if (auto wb = find_stream(*cfb, "Workbook")) {
    auto bytes = cfb::cfb_read_stream(*cfb, *wb, kMaxWorkbookStream);
    if (!bytes) {
      if (bytes.error().kind == cfb::CfbError::Kind::LimitExceeded)
        return std::unexpected(xls_too_large("the Workbook stream is larger than 1 GiB"));
      return std::unexpected(xls_invalid(cfb::format_cfb_error(bytes.error())));
    }
    return std::move(*bytes);
  }
  if (find_stream(*cfb, "Book")) return std::unexpected(XlsError{XlsError::Kind::Biff5, {}});
  return std::unexpected(
      xls_invalid("the file has no Workbook stream, so it is not a legacy binary workbook"));
}

bool xls_has_workbook_stream(Bytes file) {
  auto cfb = cfb::cfb_open(file, cfb::kDefaultCfbLimits);
  if (!cfb) return false;
  return find_stream(*cfb, "Workbook") || find_stream(*cfb, "Book");
}

// --- records ---------------------------------------------------------------------------------

std::uint64_t BiffRecord::size() const {
  std::uint64_t n = first.size();
  for (Bytes p : more) n += p.size();
  return n;
}

XlsResult<std::optional<RecordHeader>> xls_read_record_header(Bytes stream, std::size_t& offset) {
  if (offset >= stream.size()) return std::optional<RecordHeader>{};
  if (stream.size() - offset < 4) return std::unexpected(xls_invalid("truncated record header"));
  const std::uint8_t* p = stream.data() + offset;
  RecordHeader h;
  h.id = std::uint16_t(p[0] | p[1] << 8);
  const std::size_t size = std::size_t(p[2] | p[3] << 8);
  if (stream.size() - offset - 4 < size) return std::unexpected(xls_invalid("truncated record"));
  h.body = stream.subspan(offset + 4, size);
  offset += 4 + size;
  return h;
}

XlsResult<bool> xls_next_record(Bytes stream, std::size_t& offset, BiffRecord& out) {
  auto h = xls_read_record_header(stream, offset);
  if (!h) return std::unexpected(h.error());
  if (!*h) return false;
  out.id = (*h)->id;
  out.first = (*h)->body;
  out.more.clear();
  while (stream.size() - offset >= 2 && out.piece_count() < kMaxRecordPieces &&
         (stream[offset] | stream[offset + 1] << 8) == kRecContinue) {
    auto c = xls_read_record_header(stream, offset);
    if (!c) return std::unexpected(c.error());
    out.more.push_back((*c)->body);
  }
  return true;
}

XlsResult<BofInfo> xls_check_bof(const BiffRecord& record) {
  if (record.id != kRecBof)
    return std::unexpected(xls_invalid("a substream does not start with a BOF record"));
  RecordCursor c(record);
  auto version = c.u16();
  if (!version) return std::unexpected(version.error());
  auto type = c.u16();
  if (!type) return std::unexpected(type.error());
  return BofInfo{*version, *type};
}

XlsError short_record_error() { return xls_invalid("record is shorter than its contents"); }

RecordCursor::RecordCursor(const BiffRecord& record) : record_(&record), cur_(record.first) {
  for (Bytes p : record.more) after_ += p.size();
}

bool RecordCursor::next_piece() {
  while (pos_ == cur_.size() && index_ + 1 < record_->piece_count()) {
    ++index_;
    cur_ = record_->piece(index_);
    pos_ = 0;
    after_ -= cur_.size();
  }
  return pos_ < cur_.size();
}

XlsResult<std::uint8_t> RecordCursor::u8() {
  if (pos_ == cur_.size() && !next_piece()) return std::unexpected(short_record_error());
  return cur_[pos_++];
}

XlsResult<std::uint16_t> RecordCursor::u16() {
  if (cur_.size() - pos_ >= 2) {
    std::uint16_t v = std::uint16_t(cur_[pos_] | cur_[pos_ + 1] << 8);
    pos_ += 2;
    return v;
  }
  auto a = u8();
  if (!a) return std::unexpected(a.error());
  auto b = u8();
  if (!b) return std::unexpected(b.error());
  return std::uint16_t(*a | *b << 8);
}

XlsResult<std::uint32_t> RecordCursor::u32() {
  if (cur_.size() - pos_ >= 4) {
    const std::uint8_t* p = cur_.data() + pos_;
    pos_ += 4;
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
  }
  auto a = u16();
  if (!a) return std::unexpected(a.error());
  auto b = u16();
  if (!b) return std::unexpected(b.error());
  return std::uint32_t(*a) | std::uint32_t(*b) << 16;
}

XlsResult<std::uint64_t> RecordCursor::u64() {
  auto a = u32();
  if (!a) return std::unexpected(a.error());
  auto b = u32();
  if (!b) return std::unexpected(b.error());
  return std::uint64_t(*a) | std::uint64_t(*b) << 32;
}

XlsResult<double> RecordCursor::f64() {
  auto v = u64();
  if (!v) return std::unexpected(v.error());
  return std::bit_cast<double>(*v);
}

XlsStatus RecordCursor::skip(std::uint64_t n) {
  if (n > remaining()) {
    pos_ = cur_.size();
    after_ = 0;
    index_ = record_->piece_count() - 1;
    cur_ = record_->piece(index_);
    pos_ = cur_.size();
    return std::unexpected(short_record_error());
  }
  while (n > 0) {
    if (pos_ == cur_.size()) next_piece();
    const std::uint64_t take = std::min<std::uint64_t>(n, cur_.size() - pos_);
    pos_ += take;
    n -= take;
  }
  return {};
}

std::vector<std::uint8_t> RecordCursor::rest() {
  std::vector<std::uint8_t> out;
  out.reserve(remaining());
  out.insert(out.end(), cur_.begin() + std::ptrdiff_t(pos_), cur_.end());
  for (std::size_t i = index_ + 1; i < record_->piece_count(); ++i) {
    Bytes p = record_->piece(i);
    out.insert(out.end(), p.begin(), p.end());
  }
  index_ = record_->piece_count() - 1;
  cur_ = record_->piece(index_);
  pos_ = cur_.size();
  after_ = 0;
  return out;
}

// --- strings ---------------------------------------------------------------------------------

void append_utf16(std::string& out, std::span<const std::uint16_t> units) {
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char32_t u = units[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
        units[i + 1] <= 0xDFFF) {
      append_cp(out, 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00));
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      append_cp(out, 0xFFFD);
    } else {
      append_cp(out, u);
    }
  }
}

XlsResult<std::string> cursor_read_chars(RecordCursor& c, std::uint32_t count, bool high_byte) {
  if (count > kMaxStringChars) return std::unexpected(xls_invalid("string too long"));
  std::vector<std::uint16_t> units;
  units.reserve(std::min<std::uint64_t>(count, c.remaining()));
  bool all_latin1 = true;
  std::uint32_t left = count;
  while (left > 0) {
    if (c.at_piece_end()) {
      // A string continued in a CONTINUE record restates its width there.
      if (!c.next_piece()) return std::unexpected(short_record_error());
      auto option = c.u8();
      if (!option) return std::unexpected(option.error());
      high_byte = (*option & 1) != 0;
      continue;
    }
    Bytes avail = c.piece_rest();
    if (high_byte) {
      const std::size_t n = std::min<std::size_t>(left, avail.size() / 2);
      if (n == 0) {
        auto ch = c.u16();
        if (!ch) return std::unexpected(ch.error());
        units.push_back(*ch);
        all_latin1 = all_latin1 && *ch <= 0xFF;
        --left;
        continue;
      }
      for (std::size_t i = 0; i < n; ++i) {
        const std::uint16_t u = std::uint16_t(avail[2 * i] | avail[2 * i + 1] << 8);
        all_latin1 = all_latin1 && u <= 0xFF;
        units.push_back(u);
      }
      c.advance(2 * n);
      left -= std::uint32_t(n);
    } else {
      const std::size_t n = std::min<std::size_t>(left, avail.size());
      units.insert(units.end(), avail.begin(), avail.begin() + std::ptrdiff_t(n));
      c.advance(n);
      left -= std::uint32_t(n);
    }
  }
  std::string out;
  if (all_latin1) {
    out.reserve(units.size());
    for (std::uint16_t u : units) {
      if (u < 0x80) {
        out.push_back(char(u));
      } else {
        out.push_back(char(0xC0 | (u >> 6)));
        out.push_back(char(0x80 | (u & 0x3F)));
      }
    }
  } else {
    append_utf16(out, units);
  }
  return out;
}

XlsResult<std::string> read_short_xl_unicode_string(RecordCursor& c) {
  auto count = c.u8();
  if (!count) return std::unexpected(count.error());
  auto option = c.u8();
  if (!option) return std::unexpected(option.error());
  return cursor_read_chars(c, *count, (*option & 1) != 0);
}

XlsResult<std::string> read_xl_unicode_string(RecordCursor& c) {
  auto count = c.u16();
  if (!count) return std::unexpected(count.error());
  auto option = c.u8();
  if (!option) return std::unexpected(option.error());
  return cursor_read_chars(c, *count, (*option & 1) != 0);
}

XlsResult<std::string> read_rich_extended_string(RecordCursor& c) {
  auto count = c.u16();
  if (!count) return std::unexpected(count.error());
  auto option = c.u8();
  if (!option) return std::unexpected(option.error());
  std::uint64_t runs = 0, phonetic = 0;
  if (*option & 0x08) {
    auto r = c.u16();
    if (!r) return std::unexpected(r.error());
    runs = *r;
  }
  if (*option & 0x04) {
    auto p = c.u32();
    if (!p) return std::unexpected(p.error());
    phonetic = *p;
  }
  auto text = cursor_read_chars(c, *count, (*option & 1) != 0);
  if (!text) return text;
  const std::uint64_t tail = runs * 4 + phonetic;
  if (c.remaining() < tail)
    return std::unexpected(xls_invalid("string formatting runs past the end of the record"));
  if (auto s = c.skip(tail); !s) return std::unexpected(s.error());
  return text;
}

std::string decode_string_pieces(std::span<const Bytes> pieces, std::uint32_t max_chars) {
  const std::uint32_t limit = std::min<std::uint32_t>(max_chars, 32767);
  std::vector<std::uint16_t> units;
  for (Bytes p : pieces) {
    if (units.size() >= limit) break;
    if (p.empty()) continue;
    const bool high = (p[0] & 1) != 0;
    Bytes rest = p.subspan(1);
    if (high) {
      for (std::size_t i = 0; i + 1 < rest.size() && units.size() < limit; i += 2)
        units.push_back(std::uint16_t(rest[i] | rest[i + 1] << 8));
    } else {
      for (std::size_t i = 0; i < rest.size() && units.size() < limit; ++i)
        units.push_back(rest[i]);
    }
  }
  std::string out;
  append_utf16(out, units);
  return out;
}

XlsResult<FormulaField> read_formula_and_extra(RecordCursor& c) {
  auto length = c.u16();
  if (!length) return std::unexpected(length.error());
  if (c.remaining() < *length)
    return std::unexpected(xls_invalid("formula runs past the end of its record"));
  std::vector<std::uint8_t> all = c.rest();
  FormulaField f;
  f.extra.assign(all.begin() + *length, all.end());
  all.resize(*length);
  f.tokens = std::move(all);
  return f;
}

XlsResult<FormulaView> read_formula_view(RecordCursor& c, std::vector<std::uint8_t>& storage) {
  auto length = c.u16();
  if (!length) return std::unexpected(length.error());
  if (c.remaining() < *length)
    return std::unexpected(xls_invalid("formula runs past the end of its record"));
  Bytes all;
  if (c.piece_rest().size() == c.remaining()) {
    all = c.piece_rest();
    c.advance(all.size());
  } else {
    storage = c.rest();
    all = storage;
  }
  return FormulaView{all.first(*length), all.subspan(*length)};
}

XlsErrorValue biff_error_kind(std::uint8_t byte) noexcept {
  switch (byte) {
    case 0x00:
      return XlsErrorValue::Null;
    case 0x07:
      return XlsErrorValue::Div0;
    case 0x0F:
      return XlsErrorValue::Value;
    case 0x17:
      return XlsErrorValue::Ref;
    case 0x1D:
      return XlsErrorValue::Name;
    case 0x24:
      return XlsErrorValue::Num;
    case 0x2B:
      return XlsErrorValue::GettingData;
    default:
      return XlsErrorValue::NA;
  }
}

std::string_view xls_error_literal(XlsErrorValue e) noexcept {
  static constexpr std::string_view kLiterals[] = {
      "#NULL!",        "#DIV/0!", "#VALUE!", "#REF!",     "#NAME?",   "#NUM!",  "#N/A",
      "#GETTING_DATA", "#SPILL!", "#CALC!",  "#BLOCKED!", "#PYTHON!", "#BUSY!", "#TIMEOUT!"};
  const auto i = std::size_t(e);
  return i < std::size(kLiterals) ? kLiterals[i] : std::string_view("#N/A");
}

const XlsCell* xls_find_cell(const XlsSheet& sheet, std::uint32_t row, std::uint32_t col) {
  auto it = std::lower_bound(sheet.cells.begin(), sheet.cells.end(), std::pair{row, col},
                             [](const XlsCell& c, std::pair<std::uint32_t, std::uint32_t> k) {
                               return std::pair{c.row, c.col} < k;
                             });
  if (it == sheet.cells.end() || it->row != row || it->col != col) return nullptr;
  return &*it;
}

std::optional<XlsCellRange> xls_cell_array_range(const XlsSheet& sheet, const XlsCell& cell) {
  if (cell.array >= sheet.array_ranges.size()) return std::nullopt;
  return sheet.array_ranges[cell.array];
}

}  // namespace vexil::xls

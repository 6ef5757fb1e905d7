#pragma once
// The Workbook stream of a legacy (BIFF8) workbook: opening the compound file, record framing
// with CONTINUE pieces, a byte cursor that crosses piece boundaries, the three string forms, the
// formula field, the read limits, the error type and the warning list.

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/hash.h"
#include "vexil/xls/workbook.h"

namespace vexil::xls {

using Bytes = std::span<const std::uint8_t>;

struct XlsError {
  enum class Kind : std::uint8_t {
    Invalid,
    TooLarge,
    Encrypted,
    WrongPassword,
    UnsupportedEncryption,
    Biff5
  };
  Kind kind = Kind::Invalid;
  std::string text;  // Invalid, TooLarge, UnsupportedEncryption
  friend bool operator==(const XlsError&, const XlsError&) = default;
};

std::string format_xls_error(const XlsError& error);

inline XlsError xls_invalid(std::string text) { return {XlsError::Kind::Invalid, std::move(text)}; }
inline XlsError xls_too_large(std::string text) {
  return {XlsError::Kind::TooLarge, std::move(text)};
}

template <typename T>
using XlsResult = std::expected<T, XlsError>;
using XlsStatus = std::expected<void, XlsError>;

// Given by the caller for one read; the counters run during it and saturate.
// The caller's settings for one read: limits, and the counters the read keeps against them.
struct XlsReadLimits {
  // Tried when the caller gives no password: the value the format documents for workbooks that
  // are encrypted without a password of the user's. A setting, so a caller can change or clear it.
  std::string default_password = "VelvetSweatshop";
  std::uint64_t max_records = 40'000'000;
  std::uint64_t max_cells = 4'000'000;
  std::uint64_t max_text_bytes = 268'435'456;
  std::uint64_t cells_read = 0;
  std::uint64_t text_bytes_read = 0;
  std::uint64_t records_read = 0;
  bool shared_formula_text_exhausted = false;
};

XlsStatus count_cell(XlsReadLimits& limits);
XlsStatus count_text_bytes(XlsReadLimits& limits, std::uint64_t n);
XlsStatus count_record(XlsReadLimits& limits);

// At most 1,000 warnings and no two equal; a hash set beside the list keeps repeats cheap.
class XlsWarnings {
 public:
  static constexpr std::size_t kMaxWarnings = 1000;
  void push(XlsWarning warning);
  void push(XlsWarningKind kind) { push(XlsWarning{kind, 0, {}}); }
  bool present(const XlsWarning& warning) const;
  const std::vector<XlsWarning>& list() const { return list_; }
  std::vector<XlsWarning> take() { return std::move(list_); }

 private:
  static std::string key(const XlsWarning& w);
  std::vector<XlsWarning> list_;
  base::FlatSet<std::string> seen_;
};

inline void push_xls_warning(XlsWarnings& list, XlsWarning warning) {
  list.push(std::move(warning));
}
inline bool xls_warning_present(const XlsWarnings& list, const XlsWarning& warning) {
  return list.present(warning);
}

// --- opening ---------------------------------------------------------------------------------

inline constexpr std::uint64_t kMaxWorkbookStream = 1ull << 30;  // as every compound-file reader

// The Workbook stream's bytes.
XlsResult<std::vector<std::uint8_t>> xls_open(Bytes file);
// A stream named "Workbook" or "Book" in the root of a readable compound file.
bool xls_has_workbook_stream(Bytes file);

// --- records ---------------------------------------------------------------------------------

inline constexpr std::uint16_t kRecBof = 0x0809;
inline constexpr std::uint16_t kRecEof = 0x000A;
inline constexpr std::uint16_t kRecContinue = 0x003C;
inline constexpr std::size_t kMaxRecordPieces = 65536;  // a record and 65,535 CONTINUE records

// One logical record: the first body and the CONTINUE bodies that follow it, as slices of the
// stream. `more` stays empty (no allocation) for the usual record without CONTINUE.
struct BiffRecord {
  std::uint16_t id = 0;
  Bytes first;
  std::vector<Bytes> more;

  std::size_t piece_count() const { return 1 + more.size(); }
  Bytes piece(std::size_t i) const { return i == 0 ? first : more[i - 1]; }
  std::uint64_t size() const;
};

struct RecordHeader {
  std::uint16_t id = 0;
  Bytes body;
};

// One physical record at `offset`; none at or past the end. Advances `offset`.
XlsResult<std::optional<RecordHeader>> xls_read_record_header(Bytes stream, std::size_t& offset);
// One logical record into `out` (reusing its storage); false at the end of the stream.
XlsResult<bool> xls_next_record(Bytes stream, std::size_t& offset, BiffRecord& out);

struct BofInfo {
  std::uint16_t version = 0;
  std::uint16_t substream = 0;
};
XlsResult<BofInfo> xls_check_bof(const BiffRecord& record);

// A read position inside one record, crossing piece boundaries; empty pieces are passed over.
class RecordCursor {
 public:
  explicit RecordCursor(const BiffRecord& record);

  std::uint64_t remaining() const { return (cur_.size() - pos_) + after_; }
  // True when the current piece is used up and a later non-empty piece follows.
  bool at_piece_end() const { return pos_ == cur_.size(); }
  std::size_t piece_index() const { return index_; }
  // The unread bytes of the current piece, and moving within it.
  Bytes piece_rest() const { return cur_.subspan(pos_); }
  void advance(std::size_t n) { pos_ += n; }

  XlsResult<std::uint8_t> u8();
  XlsResult<std::uint16_t> u16();
  XlsResult<std::uint32_t> u32();
  XlsResult<std::uint64_t> u64();
  XlsResult<double> f64();
  XlsStatus skip(std::uint64_t n);
  std::vector<std::uint8_t> rest();
  // Moves to the next non-empty piece when the current one is used up; false when none.
  bool next_piece();

 private:
  const BiffRecord* record_;
  Bytes cur_;
  std::size_t pos_ = 0;
  std::size_t index_ = 0;
  std::uint64_t after_ = 0;
};

XlsError short_record_error();

inline constexpr std::uint32_t kMaxStringChars = 1'048'576;

XlsResult<std::string> cursor_read_chars(RecordCursor& c, std::uint32_t count, bool high_byte);
XlsResult<std::string> read_short_xl_unicode_string(RecordCursor& c);
XlsResult<std::string> read_xl_unicode_string(RecordCursor& c);
XlsResult<std::string> read_rich_extended_string(RecordCursor& c);
// Text of a text object from its CONTINUE pieces, at most min(max_chars, 32,767) characters.
std::string decode_string_pieces(std::span<const Bytes> pieces, std::uint32_t max_chars);

struct FormulaField {
  std::vector<std::uint8_t> tokens;
  std::vector<std::uint8_t> extra;
};
XlsResult<FormulaField> read_formula_and_extra(RecordCursor& c);

// The same without copying when the field lies in one piece; `storage` holds the bytes otherwise.
struct FormulaView {
  Bytes tokens;
  Bytes extra;
};
XlsResult<FormulaView> read_formula_view(RecordCursor& c, std::vector<std::uint8_t>& storage);

XlsErrorValue biff_error_kind(std::uint8_t byte) noexcept;

// UTF-16LE code units to UTF-8; an unpaired surrogate becomes U+FFFD.
void append_utf16(std::string& out, std::span<const std::uint16_t> units);

}  // namespace vexil::xls

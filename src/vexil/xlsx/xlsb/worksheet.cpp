#include "vexil/xlsx/xlsb/worksheet.h"

#include <fmt/format.h>

#include <bit>
#include <cmath>

#include "base/shared_text.h"
#include "vexil/xlsx/xlsb/fields.h"
#include "vexil/xlsx/xlsb/worksheet_formulas.h"

namespace vexil::xlsx {
namespace {

namespace id {
constexpr std::uint16_t RowHdr = 0, CellBlank = 1, CellRk = 2, CellError = 3, CellBool = 4,
                        CellReal = 5, CellSt = 6, CellIsst = 7, FmlaString = 8, FmlaNum = 9,
                        FmlaBool = 10, FmlaError = 11, CellMeta = 49, ValueMeta = 50, ColInfo = 60,
                        CellRString = 62, BeginSheet = 129, EndSheet = 130, BeginSheetData = 145,
                        EndSheetData = 146, MergeCell = 176, WsFmtInfo = 485, ListPart = 661;
}

template <typename T>
using Result = std::expected<T, XlsxError>;

// A payload reader for the hot records: one flag instead of an error per field.
struct Fields {
  const std::uint8_t* p;
  std::size_t n;
  bool short_read = false;

  explicit Fields(XlsbBytes b) : p(b.data()), n(b.size()) {}
  bool take(std::size_t k) {
    if (n < k) {
      short_read = true;
      n = 0;
      return false;
    }
    return true;
  }
  std::uint8_t u8() {
    if (!take(1)) return 0;
    const std::uint8_t v = p[0];
    p += 1, n -= 1;
    return v;
  }
  std::uint16_t u16() {
    if (!take(2)) return 0;
    const auto v = static_cast<std::uint16_t>(p[0] | (p[1] << 8));
    p += 2, n -= 2;
    return v;
  }
  std::uint32_t u32() {
    if (!take(4)) return 0;
    const std::uint32_t v =
        static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
        (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
    p += 4, n -= 4;
    return v;
  }
  std::uint64_t u64() {
    const std::uint64_t lo = u32();
    const std::uint64_t hi = u32();
    return lo | (hi << 32);
  }
  XlsbCursor rest() const { return {p, n}; }
  void set_rest(XlsbCursor c) {
    p = c.data();
    n = c.size();
  }
  // Truncation first, then leftovers.
  Result<void> done() const {
    if (short_read) return std::unexpected(xlsb_invalid(kXlsbTruncated));
    if (n != 0) return std::unexpected(xlsb_invalid(kXlsbTrailingBytes));
    return {};
  }
};

#define XLSB_TRY(expr)                                                           \
  do {                                                                           \
    if (auto ok_ = (expr); !ok_) return std::unexpected(std::move(ok_.error())); \
  } while (0)

class SheetReader {
 public:
  SheetReader(std::uint64_t shared_strings, const XlsbFormulaContext* context,
              const ReadLimits& limits, XlsbReadTally& tally, ReaderNotices& notices,
              const XlsbRowSink& sink)
      : shared_strings_(shared_strings),
        limits_(limits),
        tally_(tally),
        notices_(notices),
        sink_(sink),
        env_{context, limits.xlsb_max_formula_text_bytes, &tally, &notices} {}

  Result<XlsbWorksheetRead> run(XlsbRecordStream& stream) {
    auto first = xlsb_next_record(stream, notices_);
    if (!first) return std::unexpected(std::move(first.error()));
    if (!first->has_value() || (*first)->id != id::BeginSheet || !(*first)->payload.empty())
      return std::unexpected(xlsb_invalid("missing part begin record"));
    bool meta_pending_next = false;
    for (;;) {
      auto next = xlsb_next_record(stream, notices_);
      if (!next) return std::unexpected(std::move(next.error()));
      if (!next->has_value()) return std::unexpected(xlsb_invalid("missing worksheet end record"));
      const XlsbRecord& r = **next;
      // Cell metadata reaches the next cell across value-metadata records only.
      meta_pending_ = meta_pending_next;
      meta_pending_next = r.id == id::ValueMeta ? meta_pending_ : false;
      if (expect_formula_record_) {
        expect_formula_record_ = false;
        std::optional<XlsxFormula> formula;
        const bool consumed =
            xlsb_anchor_record(tables_, r, anchor_row_, anchor_col_, env_, formula);
        XlsxCell* anchor = anchor_cell();
        if (consumed) {
          if (anchor) {
            if (!formula) anchor->cell_metadata.reset();
            anchor->formula = std::move(formula);
          }
          continue;
        }
        if (anchor) anchor->cell_metadata.reset();
      }
      if (r.id == id::EndSheet) {
        if (!seen_sheet_data_ || in_sheet_data_)
          return std::unexpected(xlsb_invalid("incomplete worksheet data"));
        XLSB_TRY(xlsb_expect_part_end(stream, r.payload, notices_));
        return std::move(out_);
      }
      XLSB_TRY(dispatch(r));
      if (r.id == id::CellMeta) meta_pending_next = cell_meta_ > 0;
    }
  }

 private:
  XlsxCell* anchor_cell() {
    if (!current_row_ || current_row_->cells.empty()) return nullptr;
    XlsxCell& last = current_row_->cells.back();
    if (last.row != anchor_row_ || last.col != anchor_col_) return nullptr;
    return &last;
  }

  Result<void> flush_row() {
    if (!current_row_) return {};
    XlsxRow row = std::move(*current_row_);
    current_row_.reset();
    return sink_(std::move(row));
  }

  Result<void> dispatch(const XlsbRecord& r) {
    switch (r.id) {
      case id::RowHdr:
        return row_header(r);
      case id::CellBlank:
      case id::CellRk:
      case id::CellError:
      case id::CellBool:
      case id::CellReal:
      case id::CellSt:
      case id::CellIsst:
      case id::FmlaString:
      case id::FmlaNum:
      case id::FmlaBool:
      case id::FmlaError:
      case id::CellRString:
        return cell(r);
      case id::CellMeta: {
        Fields f(r.payload);
        cell_meta_ = static_cast<std::int32_t>(f.u32());
        return f.done();
      }
      case id::ColInfo:
        return column(r);
      case id::BeginSheetData:
        if (seen_sheet_data_) return std::unexpected(xlsb_invalid("duplicate worksheet data"));
        if (!r.payload.empty()) return std::unexpected(xlsb_invalid(kXlsbTrailingBytes));
        seen_sheet_data_ = in_sheet_data_ = true;
        return {};
      case id::EndSheetData:
        if (!in_sheet_data_) return std::unexpected(xlsb_invalid("unexpected worksheet data end"));
        if (!r.payload.empty()) return std::unexpected(xlsb_invalid(kXlsbTrailingBytes));
        XLSB_TRY(flush_row());
        in_sheet_data_ = false;
        return {};
      case id::MergeCell:
        return merge(r);
      case id::WsFmtInfo:
        return sheet_format(r);
      case id::ListPart: {
        if (in_sheet_data_)
          return std::unexpected(xlsb_invalid("table part inside worksheet data"));
        XlsbCursor c = r.payload;
        auto rid = xlsb_read_wide_string_nonnull(c, kXlsbNameUnits);
        if (!rid) return std::unexpected(std::move(rid.error()));
        XLSB_TRY(xlsb_expect_consumed(c));
        auto& rids = out_.worksheet.elements.table_part_rids;
        if (rids.size() >= kXlsbMaxTablesOnSheet)
          return std::unexpected(xlsb_too_large(
              fmt::format("XLSB exceeds {} tables on a sheet", kXlsbMaxTablesOnSheet)));
        rids.push_back(std::move(*rid));
        return {};
      }
      default:
        return {};
    }
  }

  Result<void> row_header(const XlsbRecord& r) {
    if (!in_sheet_data_) return std::unexpected(xlsb_invalid("row outside worksheet data"));
    Fields f(r.payload);
    const std::uint32_t index = f.u32();
    if (f.short_read) return f.done();
    if (index > 1'048'575 || (current_row_ && current_row_->index >= index) ||
        (last_row_ && *last_row_ >= index))
      return std::unexpected(xlsb_invalid("row is out of bounds or unordered"));
    const std::uint32_t style = f.u32();
    const std::uint16_t twips = f.u16();
    const std::uint8_t b10 = f.u8();
    const std::uint8_t b11 = f.u8();
    const std::uint8_t b12 = f.u8();
    const std::uint32_t spans = f.u32();
    if (f.short_read) return f.done();
    if (spans > kXlsbMaxRowSpans) return std::unexpected(xlsb_invalid("too many row spans"));
    if (!f.take(std::size_t{spans} * 8)) return f.done();
    f.p += std::size_t{spans} * 8;
    f.n -= std::size_t{spans} * 8;
    XLSB_TRY(f.done());

    XlsxRow row;
    row.index = index;
    const bool custom = b11 & 0x20;
    const bool keep = twips <= 8192 && (custom || (format_seen_ && twips != default_row_twips_));
    if (keep) row.height = twips / 20.0;
    row.custom_height = custom && keep;
    row.hidden = b11 & 0x10;
    row.collapsed = b11 & 0x08;
    row.outline_level = b11 & 0x07;
    if (b11 & 0x40) row.style = style;
    if (b10 & 1) row.other_attributes.emplace_back("thickTop", "1");
    if (b10 & 2) row.other_attributes.emplace_back("thickBot", "1");
    if (b12 & 1) row.other_attributes.emplace_back("ph", "1");
    // The previous row's width is a good first guess; it comes from cells read, not from a count.
    if (current_row_) row.cells.reserve(std::min<std::size_t>(current_row_->cells.size(), 16'384));
    XLSB_TRY(flush_row());
    last_row_ = index;
    current_row_ = std::move(row);
    ++out_.tally.rows_read;
    row_has_cell_ = false;
    return {};
  }

  Result<void> cell(const XlsbRecord& r) {
    if (!in_sheet_data_) return std::unexpected(xlsb_invalid("cell outside worksheet data"));
    if (!current_row_) return std::unexpected(xlsb_invalid("cell before row header"));
    Fields f(r.payload);
    const std::uint32_t col = f.u32();
    if (f.short_read) return f.done();
    if (col > 16'383 || (row_has_cell_ && last_col_ >= col))
      return std::unexpected(xlsb_invalid("column is out of bounds or unordered"));
    const std::uint32_t style_word = f.u32();
    if (f.short_read) return f.done();
    // Built in place: a cell is large, and most rows hold many.
    std::vector<XlsxCell>& cells = current_row_->cells;
    XlsxCell& cell = cells.emplace_back();
    Result<void> ok = fill_cell(r, f, cell, col, style_word);
    if (!ok) {
      cells.pop_back();
      return ok;
    }
    row_has_cell_ = true;
    last_col_ = col;
    return {};
  }

  Result<void> fill_cell(const XlsbRecord& r, Fields& f, XlsxCell& cell, std::uint32_t col,
                         std::uint32_t style_word) {
    cell.row = current_row_->index;
    cell.col = col;
    cell.style = style_word & 0xFFFFFF;
    cell.show_phonetic = (style_word >> 24) & 1;
    bool blank = false;
    switch (r.id) {
      case id::CellBlank:
        blank = true;
        break;
      case id::CellRk: {
        const std::uint32_t rk = f.u32();
        if (f.short_read) return f.done();
        double v = (rk & 2) ? static_cast<double>(static_cast<std::int32_t>(rk) >> 2)
                            : std::bit_cast<double>(std::uint64_t{rk & 0xFFFFFFFCu} << 32);
        if (rk & 1) v /= 100.0;
        if (!std::isfinite(v)) return std::unexpected(xlsb_invalid("nonfinite RK number"));
        cell.value.value = XlsxCellValue::Number{v == 0 ? 0.0 : v};
        break;
      }
      case id::CellReal:
      case id::FmlaNum: {
        const std::uint64_t bits = f.u64();
        if (f.short_read) return f.done();
        if ((bits & 0x7FF0000000000000ULL) == 0x7FF0000000000000ULL)
          return std::unexpected(xlsb_invalid("nonfinite numeric value"));
        const double v = std::bit_cast<double>(bits);
        cell.value.value = XlsxCellValue::Number{v == 0 ? 0.0 : v};
        break;
      }
      case id::CellError:
      case id::FmlaError: {
        const std::uint8_t b = f.u8();
        if (f.short_read) return f.done();
        auto code = xlsb_error_code_kind(b);
        if (!code) return std::unexpected(std::move(code.error()));
        cell.value.value = XlsxCellValue::Error{*code};
        break;
      }
      case id::CellBool:
      case id::FmlaBool: {
        const std::uint8_t b = f.u8();
        if (f.short_read) return f.done();
        if (b > 1) return std::unexpected(xlsb_invalid("invalid boolean value"));
        cell.value.value = XlsxCellValue::Bool{b == 1};
        break;
      }
      case id::CellSt:
      case id::FmlaString: {
        XlsbCursor c = f.rest();
        auto s = xlsb_read_wide_string_nonnull(c, kXlsbTextUnits);
        if (!s) return std::unexpected(std::move(s.error()));
        f.set_rest(c);
        XLSB_TRY(xlsb_count_text(tally_, s->size(), limits_));
        cell.value.value = XlsxCellValue::Text{base::SharedText(*s)};
        break;
      }
      case id::CellIsst: {
        const std::uint32_t index = f.u32();
        if (f.short_read) return f.done();
        if (index >= shared_strings_)
          return std::unexpected(xlsb_invalid("shared-string index is out of bounds"));
        cell.value.value = XlsxCellValue::SharedString{index};
        break;
      }
      case id::CellRString: {
        XlsbCursor c = f.rest();
        auto s = xlsb_read_rich_string(c);
        if (!s) return std::unexpected(std::move(s.error()));
        f.set_rest(c);
        XLSB_TRY(xlsb_count_text(tally_, s->size(), limits_));
        cell.value.value = XlsxCellValue::RichText{
            base::Arc<XlsxRichText>::make(xlsb_plain_rich_text(std::move(*s)))};
        break;
      }
      default:
        break;
    }
    bool is_formula = r.id >= id::FmlaString && r.id <= id::FmlaError;
    bool awaiting = false;
    if (is_formula) {
      f.u16();  // formula flags
      const std::uint32_t len = f.u32();
      if (f.short_read) return f.done();
      if (len == 0 || len > 16'384)
        return std::unexpected(xlsb_invalid("invalid formula token length"));
      if (!f.take(len)) return f.done();
      const XlsbBytes tokens(f.p, len);
      f.p += len, f.n -= len;
      const std::uint32_t extra_len = f.u32();
      if (!f.take(extra_len)) return f.done();
      const XlsbBytes extra(f.p, extra_len);
      f.p += extra_len, f.n -= extra_len;
      XLSB_TRY(f.done());
      XlsbCellFormula formula = xlsb_cell_formula(tables_, tokens, extra, cell.row, col, env_);
      cell.formula = std::move(formula.formula);
      awaiting = formula.expects_record;
      if (awaiting) {
        expect_formula_record_ = true;
        anchor_row_ = cell.row;
        anchor_col_ = col;
      }
    } else {
      XLSB_TRY(f.done());
    }
    if (!blank) XLSB_TRY(xlsb_count_cell(tally_, limits_));
    if (meta_pending_ && (!is_formula || cell.formula || awaiting))
      cell.cell_metadata = static_cast<std::uint32_t>(cell_meta_);
    return {};
  }

  Result<void> column(const XlsbRecord& r) {
    if (seen_sheet_data_) return std::unexpected(xlsb_invalid("column after worksheet data"));
    if (column_records_ >= kXlsbMaxColumnRecords)
      return std::unexpected(
          xlsb_too_large(fmt::format("XLSB exceeds {} column records", kXlsbMaxColumnRecords)));
    Fields f(r.payload);
    const std::uint32_t first = f.u32();
    const std::uint32_t last = f.u32();
    const std::uint32_t width = f.u32();
    const std::uint32_t style = f.u32();
    const std::uint16_t flags = f.u16();
    XLSB_TRY(f.done());
    ++column_records_;
    if (first > last || last >= 16'384) {
      notices_.push_warning_str("invalid XLSB column ranges were skipped");
      return {};
    }
    XlsxColumn c;
    c.first_col = first;
    c.last_col = last;
    c.width = width / 256.0;
    if (style != 0) c.style = style;
    c.hidden = flags & 1;
    c.custom_width = flags & 2;
    c.best_fit = flags & 4;
    c.outline_level = static_cast<std::uint8_t>((flags >> 8) & 7);
    c.collapsed = flags & 0x1000;
    out_.worksheet.cols.push_back(c);
    return {};
  }

  Result<void> merge(const XlsbRecord& r) {
    if (in_sheet_data_) return std::unexpected(xlsb_invalid("merge inside worksheet data"));
    Fields f(r.payload);
    const std::uint32_t r1 = f.u32(), r2 = f.u32(), c1 = f.u32(), c2 = f.u32();
    XLSB_TRY(f.done());
    if (c2 > 16'383 || r2 > 1'048'575 || r1 > r2 || c1 > c2) {
      notices_.push_warning_str("invalid XLSB merged ranges were skipped");
      return {};
    }
    if (out_.worksheet.merges.size() >= kXlsbMaxMerges)
      return std::unexpected(xlsb_too_large(fmt::format("XLSB exceeds {} merges", kXlsbMaxMerges)));
    out_.worksheet.merges.push_back({{r1, c1}, {r2, c2}});
    return {};
  }

  Result<void> sheet_format(const XlsbRecord& r) {
    if (seen_sheet_data_) return std::unexpected(xlsb_invalid("sheet format after worksheet data"));
    Fields f(r.payload);
    const std::uint32_t col_width = f.u32();
    const std::uint16_t base_width = f.u16();
    const std::uint16_t row_height = f.u16();
    const std::uint16_t flags = f.u16();
    const std::uint8_t outline_row = f.u8();
    const std::uint8_t outline_col = f.u8();
    XLSB_TRY(f.done());
    XlsxSheetFormat fmt;
    if (col_width != 0xFFFFFFFFu) fmt.default_col_width = col_width / 256.0;
    fmt.default_row_height = row_height / 20.0;
    if (base_width != 8) fmt.base_col_width = base_width;
    if (flags & 1) fmt.custom_height = true;
    if (flags & 2) fmt.zero_height = true;
    if (flags & 4) fmt.thick_top = true;
    if (flags & 8) fmt.thick_bottom = true;
    if (outline_row) fmt.outline_level_row = std::min<std::uint32_t>(outline_row, 7);
    if (outline_col) fmt.outline_level_col = std::min<std::uint32_t>(outline_col, 7);
    out_.worksheet.elements.format = std::move(fmt);
    format_seen_ = true;
    default_row_twips_ = row_height;
    return {};
  }

  std::uint64_t shared_strings_;
  const ReadLimits& limits_;
  XlsbReadTally& tally_;
  ReaderNotices& notices_;
  const XlsbRowSink& sink_;
  XlsbFormulaEnv env_;
  XlsbFormulaTables tables_;
  XlsbWorksheetRead out_;
  std::optional<XlsxRow> current_row_;
  std::optional<std::uint32_t> last_row_;
  bool seen_sheet_data_ = false;
  bool in_sheet_data_ = false;
  bool row_has_cell_ = false;
  std::uint32_t last_col_ = 0;
  std::int32_t cell_meta_ = 0;
  bool meta_pending_ = false;
  bool expect_formula_record_ = false;
  std::uint32_t anchor_row_ = 0;
  std::uint32_t anchor_col_ = 0;
  std::uint64_t column_records_ = 0;
  bool format_seen_ = false;
  std::uint16_t default_row_twips_ = 0;
};

}  // namespace

std::expected<XlsbWorksheetRead, XlsxError> xlsb_read_worksheet(
    XlsbBytes bytes, std::uint64_t shared_string_count, const XlsbFormulaContext* formula_context,
    const ReadLimits& limits, XlsbReadTally& tally, ReaderNotices& notices,
    const XlsbRowSink& sink) {
  XlsbRecordStream stream(bytes, limits, tally);
  return SheetReader(shared_string_count, formula_context, limits, tally, notices, sink)
      .run(stream);
}

}  // namespace vexil::xlsx

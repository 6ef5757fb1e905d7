#include "vexil/xlsx/xlsb/workbook.h"

#include <fmt/format.h>

#include "vexil/xlsx/xlsb/fields.h"

namespace vexil::xlsx {
namespace {

namespace id {
constexpr std::uint16_t Name = 39, BeginBook = 131, EndBook = 132, BeginBundleShs = 143,
                        EndBundleShs = 144, WbProp = 153, BundleSh = 156, SupBookSrc = 355,
                        SupSelf = 357, SupSame = 358, ExternSheet = 362, SupAddin = 667;
}

template <typename T>
using Result = std::expected<T, XlsxError>;

#define XLSB_TRY(var, expr) \
  auto var = (expr);        \
  if (!var) return std::unexpected(std::move(var.error()))

Result<void> empty_payload(const XlsbRecord& r) {
  if (!r.payload.empty()) return std::unexpected(xlsb_invalid(kXlsbTrailingBytes));
  return {};
}

class WorkbookReader {
 public:
  WorkbookReader(const opc::Relationships& rels, ReaderNotices& warnings)
      : rels_(rels), warnings_(warnings) {
    out_.formula_context.emplace();
  }

  Result<void> sheet(const XlsbRecord& r) {
    if (!list_open_) return std::unexpected(xlsb_invalid("worksheet outside the worksheet list"));
    if (sheet_records_ >= kXlsbMaxSheets)
      return std::unexpected(xlsb_too_large(fmt::format("XLSB exceeds {} sheets", kXlsbMaxSheets)));
    XlsbCursor c = r.payload;
    XLSB_TRY(state, xlsb_read_u32(c));
    if (*state > 2) return std::unexpected(xlsb_invalid("invalid sheet visibility"));
    XLSB_TRY(sheet_id, xlsb_read_u32(c));
    if (*sheet_id == 0 || *sheet_id > 65535)
      return std::unexpected(xlsb_invalid("invalid worksheet ID"));
    XLSB_TRY(rid, xlsb_read_wide_string(c, kXlsbNameUnits, true));
    XLSB_TRY(name, xlsb_read_wide_string_nonnull(c, kXlsbShortStringUnits));
    XLSB_TRY(done, xlsb_expect_consumed(c));
    ++sheet_records_;
    XlsbFormulaContext* ctx = out_.formula_context ? &*out_.formula_context : nullptr;
    if (!rid->has_value()) {
      if (*state != 2) return std::unexpected(xlsb_invalid("worksheet relationship is null"));
      warnings_.push_warning_str("XLSB module sheets were skipped");
      if (ctx) ctx->sheets.emplace_back();
      out_.sheet_positions.emplace_back();
      return {};
    }
    const opc::Relationship* rel = opc::opc_rel_by_id(rels_, **rid);
    if (!rel) return std::unexpected(xlsb_invalid("worksheet relationship is missing"));
    if (rel->external) return std::unexpected(xlsb_invalid("external sheet relationship"));
    const std::string_view type = rel->rel_type;
    const std::size_t slash = type.rfind('/');
    XlsxSheetKind kind =
        xlsx_sheet_kind_from_type(slash == std::string_view::npos ? type : type.substr(slash + 1));
    using T = XlsxSheetKind::Tag;
    if (kind.tag == T::Other)
      return std::unexpected(xlsb_invalid("unknown sheet relationship type"));
    if (ctx) {
      if (kind.tag == T::Worksheet || kind.tag == T::Macrosheet) {
        ctx->sheets.emplace_back(*name);
      } else {
        ctx->sheets.emplace_back();
      }
    }
    out_.sheet_positions.emplace_back(static_cast<std::uint32_t>(out_.workbook.sheets.size()));
    XlsxSheetEntry entry;
    entry.name = std::move(*name);
    entry.rid = std::move(**rid);
    entry.target = rel->resolved_target;
    entry.kind = std::move(kind);
    entry.sheet_id = *sheet_id;
    entry.state = static_cast<XlsxSheetState>(*state);
    out_.workbook.sheets.push_back(std::move(entry));
    return {};
  }

  void external_book(const XlsbRecord& r) {
    if (out_.workbook.external_references.size() < kXlsbMaxExternalReferences) {
      XlsbCursor c = r.payload;
      auto rid = xlsb_read_wide_string_nonnull(c, kXlsbNameUnits);
      if (rid && c.empty()) {
        out_.workbook.external_references.push_back(std::move(*rid));
      } else {
        warnings_.push_warning_str("XLSB: an external link reference could not be read");
        out_.workbook.external_references.emplace_back();
      }
    }
    context_record(r);
  }

  // A context record that fails drops the context; the workbook still opens.
  void context_record(const XlsbRecord& r) {
    if (!out_.formula_context) return;
    if (!context_record_ok(r, *out_.formula_context)) out_.formula_context.reset();
  }

  bool context_record_ok(const XlsbRecord& r, XlsbFormulaContext& ctx) {
    using L = XlsbSupportingLink::Kind;
    switch (r.id) {
      case id::SupSelf:
      case id::SupSame:
      case id::SupAddin:
      case id::SupBookSrc: {
        if (ctx.supporting_links.size() >= kXlsbMaxSupportingLinks) return false;
        if (r.id == id::SupBookSrc) {
          ctx.supporting_links.push_back(
              {L::External, static_cast<std::uint32_t>(ctx.external_books.size())});
          ctx.external_books.emplace_back();
          return true;
        }
        if (!r.payload.empty()) return false;
        ctx.supporting_links.push_back(
            {r.id == id::SupSelf ? L::Self : (r.id == id::SupSame ? L::Same : L::Addin), 0});
        return true;
      }
      case id::ExternSheet: {
        XlsbCursor c = r.payload;
        auto count = xlsb_read_u32(c);
        if (!count || *count > kXlsbMaxSheetLinks || !ctx.sheet_links.empty()) return false;
        if (c.size() != std::size_t{*count} * 12) return false;
        std::vector<XlsbSheetLink> links;
        for (std::uint32_t i = 0; i < *count; ++i) {
          const std::uint32_t link = *xlsb_read_u32(c);
          const std::int32_t first = *xlsb_read_i32(c);
          const std::int32_t last = *xlsb_read_i32(c);
          links.push_back({link, first, last});
        }
        ctx.sheet_links = std::move(links);
        return true;
      }
      case id::Name:
        return name(r, ctx);
      default:
        return true;
    }
  }

  bool name(const XlsbRecord& r, XlsbFormulaContext& ctx) {
    if (ctx.names.size() >= kXlsbMaxNames) return false;
    XlsbCursor c = r.payload;
    auto flags = xlsb_read_u32(c);
    if (!flags) return false;
    auto key = xlsb_read_u8(c);
    if (!key) return false;
    auto sheet = xlsb_read_u32(c);
    if (!sheet) return false;
    auto text = xlsb_read_wide_string_nonnull(c, kXlsbNameUnits);
    if (!text) return false;
    XlsbNameRecord rec;
    auto token_len = xlsb_read_u32(c);
    if (!token_len) return false;
    auto tokens = xlsb_take_bytes(c, *token_len);
    if (!tokens) return false;
    auto extra_len = xlsb_read_u32(c);
    if (!extra_len) return false;
    auto extra = xlsb_take_bytes(c, *extra_len);
    if (!extra) return false;
    auto comment = xlsb_read_wide_string(c, kXlsbNameUnits, true);
    if (!comment) return false;
    if ((*flags & 0x08) && (!(*flags & 0x04) || !c.empty())) {
      std::optional<std::string> strings[4];
      for (auto& s : strings) {
        auto v = xlsb_read_wide_string(c, kXlsbTextUnits, true);
        if (!v) return false;
        s = std::move(*v);
      }
      rec.description = std::move(strings[1]);
      rec.help = std::move(strings[2]);
    }
    if (!c.empty()) return false;
    rec.tokens.assign(tokens->begin(), tokens->end());
    rec.extra.assign(extra->begin(), extra->end());
    rec.comment = std::move(*comment);
    rec.name_index = static_cast<std::uint32_t>(ctx.names.size());
    rec.flags = *flags;
    rec.shortcut_key = *key;
    XlsbNameEntry entry;
    entry.text = (*flags & 0x20) ? "_xlnm." + *text : std::move(*text);
    if (*sheet != 0xFFFFFFFFu) entry.sheet = *sheet;
    entry.needs_no_formula = (*flags >> 17) & 1;
    ctx.names.push_back(std::move(entry));
    out_.name_records.push_back(std::move(rec));
    return true;
  }

  Result<XlsbWorkbookRead> run(XlsbRecordStream& stream) {
    XLSB_TRY(first, xlsb_next_record(stream, warnings_));
    if (!first->has_value() || (*first)->id != id::BeginBook || !(*first)->payload.empty())
      return std::unexpected(xlsb_invalid("missing part begin record"));
    for (;;) {
      XLSB_TRY(next, xlsb_next_record(stream, warnings_));
      if (!next->has_value()) return std::unexpected(xlsb_invalid("missing workbook end record"));
      const XlsbRecord& r = **next;
      switch (r.id) {
        case id::BeginBundleShs: {
          if (list_seen_) return std::unexpected(xlsb_invalid("duplicate worksheet list"));
          XLSB_TRY(ok, empty_payload(r));
          list_seen_ = list_open_ = true;
          break;
        }
        case id::EndBundleShs: {
          if (!list_open_) return std::unexpected(xlsb_invalid("unexpected worksheet list end"));
          XLSB_TRY(ok, empty_payload(r));
          list_open_ = false;
          break;
        }
        case id::BundleSh: {
          XLSB_TRY(ok, sheet(r));
          break;
        }
        case id::WbProp: {
          XlsbCursor c = r.payload;
          XLSB_TRY(flags, xlsb_read_u32(c));
          XLSB_TRY(theme, xlsb_read_u32(c));
          XLSB_TRY(code_name, xlsb_read_wide_string_nonnull(c, kXlsbShortStringUnits));
          XLSB_TRY(done, xlsb_expect_consumed(c));
          out_.workbook.date1904 = *flags & 1;
          break;
        }
        case id::SupBookSrc:
          external_book(r);
          break;
        case id::SupSelf:
        case id::SupSame:
        case id::SupAddin:
        case id::ExternSheet:
        case id::Name:
          context_record(r);
          break;
        case id::EndBook: {
          if (!list_seen_ || list_open_)
            return std::unexpected(xlsb_invalid("incomplete worksheet list"));
          XLSB_TRY(end, xlsb_expect_part_end(stream, r.payload, warnings_));
          if (out_.workbook.sheets.empty())
            return std::unexpected(xlsb_invalid("no supported worksheets"));
          return std::move(out_);
        }
        default:
          break;
      }
    }
  }

 private:
  const opc::Relationships& rels_;
  ReaderNotices& warnings_;
  XlsbWorkbookRead out_;
  bool list_seen_ = false;
  bool list_open_ = false;
  std::size_t sheet_records_ = 0;
};

}  // namespace

std::expected<XlsbWorkbookRead, XlsxError> xlsb_read_workbook(XlsbBytes bytes,
                                                              const opc::Relationships& rels,
                                                              const ReadLimits& limits,
                                                              XlsbReadTally& tally,
                                                              ReaderNotices& warnings) {
  XlsbRecordStream stream(bytes, limits, tally);
  return WorkbookReader(rels, warnings).run(stream);
}

}  // namespace vexil::xlsx

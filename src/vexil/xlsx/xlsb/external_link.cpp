#include "vexil/xlsx/xlsb/external_link.h"

#include <fmt/format.h>

#include <cmath>

#include "vexil/opc/read.h"
#include "vexil/sheetref/sheetref.h"
#include "vexil/xlsx/xlsb/fields.h"
#include "vexil/xlsx/xlsb/number_text.h"

namespace vexil::xlsx {
namespace {

namespace id {
constexpr std::uint16_t SupTabs = 359, BeginSupBook = 360, ExternTableStart = 363,
                        ExternTableEnd = 364, ExternRowHdr = 366, CellBlank = 367, CellReal = 368,
                        CellBool = 369, CellError = 370, CellString = 371, NameStart = 577,
                        NameFmla = 585, NameBits = 586, NameEnd = 587, EndSupBook = 588;
}

constexpr std::string_view kExternalLinkType = "application/vnd.ms-excel.externalLink";

#define XLSB_TRY(var, expr) \
  auto var = (expr);        \
  if (!var) return std::unexpected(std::move(var.error()))

struct OpenName {
  std::string text;
  std::optional<std::string> formula;
  std::optional<std::uint32_t> scope;
};

struct OpenCache {
  XlsxExternalSheetData data;
};

std::expected<XlsbExternalLink, XlsxError> read_link(XlsbRecordStream& stream,
                                                     const opc::Relationships& rels,
                                                     const ReadLimits& limits, XlsbReadTally& tally,
                                                     ReaderNotices& notices) {
  XLSB_TRY(first, xlsb_next_record(stream, notices));
  if (!first->has_value() || (*first)->id != id::BeginSupBook)
    return std::unexpected(xlsb_invalid("missing external link begin record"));
  XlsbCursor c = (*first)->payload;
  XLSB_TRY(kind, xlsb_read_u16(c));
  XLSB_TRY(rid, xlsb_read_wide_string(c, kXlsbTextUnits, true));
  XLSB_TRY(second, xlsb_read_wide_string(c, kXlsbTextUnits, true));
  XLSB_TRY(consumed, xlsb_expect_consumed(c));
  if (*kind > 2) return std::unexpected(xlsb_invalid("unknown external link type"));

  XlsbExternalLink link;
  XlsxExternalBookData book;
  if (*kind == 0 && rid->has_value())
    if (const opc::Relationship* rel = opc::opc_rel_by_id(rels, **rid))
      book.target = rel->target_as_written;
  std::optional<OpenName> name;
  std::optional<OpenCache> cache;
  std::size_t closed_names = 0;
  bool in_row = false;
  std::uint32_t row = 0;
  auto count_text = [&](std::size_t n) { return xlsb_count_text(tally, n, limits); };

  for (;;) {
    XLSB_TRY(next, xlsb_next_record(stream, notices));
    if (!next->has_value())
      return std::unexpected(xlsb_invalid("missing external link end record"));
    const XlsbRecord& r = **next;
    XlsbCursor p = r.payload;
    switch (r.id) {
      case id::SupTabs: {
        XLSB_TRY(count, xlsb_read_u32(p));
        if (*count > 65535 || !book.sheet_names.empty())
          return std::unexpected(xlsb_invalid("invalid external sheet list"));
        for (std::uint32_t i = 0; i < *count; ++i) {
          XLSB_TRY(s, xlsb_read_wide_string_nonnull(p, kXlsbShortStringUnits));
          XLSB_TRY(counted, count_text(s->size()));
          book.sheet_names.push_back(std::move(*s));
        }
        XLSB_TRY(done, xlsb_expect_consumed(p));
        break;
      }
      case id::NameStart: {
        if (name || closed_names >= 65535)
          return std::unexpected(xlsb_invalid("invalid external name"));
        XLSB_TRY(text, xlsb_read_wide_string_nonnull(p, kXlsbNameUnits));
        XLSB_TRY(done, xlsb_expect_consumed(p));
        XLSB_TRY(counted, count_text(text->size()));
        name = OpenName{std::move(*text), std::nullopt, std::nullopt};
        break;
      }
      case id::NameFmla: {
        if (!name) return std::unexpected(xlsb_invalid("external name formula outside a name"));
        XLSB_TRY(len, xlsb_read_u32(p));
        auto tokens = xlsb_take_bytes(p, *len);
        if (!tokens) return std::unexpected(xlsb_invalid(kXlsbTruncated));
        XLSB_TRY(done, xlsb_expect_consumed(p));
        XLSB_TRY(formula, xlsb_external_name_formula(*tokens, book.sheet_names));
        name->formula = std::move(*formula);
        break;
      }
      case id::NameBits: {
        if (!name) return std::unexpected(xlsb_invalid("external name properties outside a name"));
        XLSB_TRY(flags, xlsb_read_u16(p));
        XLSB_TRY(sheet, xlsb_read_u32(p));
        XLSB_TRY(ignored, xlsb_read_u8(p));
        XLSB_TRY(done, xlsb_expect_consumed(p));
        if (*kind == 0 && *sheet != 0) {
          if (*sheet > book.sheet_names.size())
            return std::unexpected(xlsb_invalid("external name scoped to a missing sheet"));
          name->scope = *sheet - 1;
        }
        break;
      }
      case id::NameEnd: {
        if (!name) return std::unexpected(xlsb_invalid("external name end without a name"));
        link.external_names.emplace_back(name->scope, name->text);
        if (*kind == 0)
          book.defined_names.push_back(
              {std::move(name->text), std::move(name->formula), name->scope});
        name.reset();
        ++closed_names;
        break;
      }
      case id::ExternTableStart: {
        if (cache) return std::unexpected(xlsb_invalid("nested external cell cache"));
        XLSB_TRY(sheet, xlsb_read_u32(p));
        XLSB_TRY(flags, xlsb_read_u8(p));
        XLSB_TRY(done, xlsb_expect_consumed(p));
        if (*sheet >= book.sheet_names.size())
          return std::unexpected(xlsb_invalid("external cell cache for a missing sheet"));
        cache = OpenCache{{*sheet, (*flags & 1) != 0, {}}};
        in_row = false;
        break;
      }
      case id::ExternTableEnd: {
        XLSB_TRY(done, xlsb_expect_consumed(p));
        if (!cache) return std::unexpected(xlsb_invalid("external cell cache end without a cache"));
        book.sheet_data_set.push_back(std::move(cache->data));
        cache.reset();
        break;
      }
      case id::ExternRowHdr: {
        XLSB_TRY(index, xlsb_read_u32(p));
        XLSB_TRY(done, xlsb_expect_consumed(p));
        in_row = true;
        row = *index;
        if (*index >= 1'048'576)
          return std::unexpected(xlsb_invalid("external cell outside the grid"));
        break;
      }
      case id::CellBlank:
      case id::CellReal:
      case id::CellBool:
      case id::CellError:
      case id::CellString: {
        if (!cache) return std::unexpected(xlsb_invalid("external cell outside its cache"));
        if (!in_row) return std::unexpected(xlsb_invalid("external cell outside a row"));
        XLSB_TRY(col, xlsb_read_u32(p));
        if (*col > 16383) return std::unexpected(xlsb_invalid("external cell outside the grid"));
        XlsxExternalValue value;
        if (r.id == id::CellReal) {
          XLSB_TRY(v, xlsb_read_f64(p));
          value.value = XlsxExternalValue::Number{*v == 0 ? 0.0 : *v};
        } else if (r.id == id::CellBool) {
          XLSB_TRY(v, xlsb_read_u8(p));
          value.value = XlsxExternalValue::Bool{*v != 0};
        } else if (r.id == id::CellError) {
          XLSB_TRY(v, xlsb_read_u8(p));
          XLSB_TRY(code, xlsb_error_code_kind(*v));
          value.value = XlsxExternalValue::Error{*code};
        } else if (r.id == id::CellString) {
          XLSB_TRY(s, xlsb_read_wide_string_nonnull(p, kXlsbTextUnits));
          XLSB_TRY(counted, count_text(s->size()));
          value.value = XlsxExternalValue::Text{base::SharedText(*s)};
        }
        XLSB_TRY(done, xlsb_expect_consumed(p));
        XLSB_TRY(counted, xlsb_count_cell(tally, limits));
        cache->data.cells.push_back({row, *col, std::move(value)});
        break;
      }
      case id::EndSupBook: {
        if (name || cache) return std::unexpected(xlsb_invalid("incomplete external link"));
        XLSB_TRY(end, xlsb_expect_part_end(stream, r.payload, notices));
        link.sheet_names = book.sheet_names;
        link.dde_or_ole = *kind != 0;
        if (*kind == 0) link.book = std::move(book);
        return link;
      }
      default:
        break;
    }
  }
}

std::string external_link_warning(std::string_view part, const XlsxError& error) {
  return fmt::format("skipped {}: {}; formulas through it keep their saved results", part,
                     format_xlsx_error(error));
}

// Reads one link part: its relationships, content type and records.
std::expected<std::optional<XlsbExternalLink>, XlsxError> read_link_part(XlsxPackageReader& reader,
                                                                         const std::string& part) {
  auto rels = opc::opc_read_part_rels(reader.package, part);
  if (!rels) return std::unexpected(xlsx_part_error_from_opc(std::move(rels.error())));
  if (auto ok = xlsx_check_content_type(*reader.content_types, part, kExternalLinkType); !ok)
    return std::unexpected(std::move(ok.error()));
  auto bytes = opc::opc_read_part(reader.package, part, reader.package.limits.max_part_bytes);
  if (!bytes) return std::unexpected(xlsx_part_error_from_opc(std::move(bytes.error())));
  if (!bytes->has_value()) return std::optional<XlsbExternalLink>{};
  auto link = xlsb_read_external_link(**bytes, *rels, reader.limits, reader.tally, reader.warnings);
  if (!link) return std::unexpected(std::move(link.error()));
  return std::optional<XlsbExternalLink>{std::move(*link)};
}

XlsxExternalLinkState state_of(const XlsbExternalLink& link) {
  XlsxExternalLinkState s;
  if (link.book) {
    s.kind = XlsxExternalLinkState::Kind::Book;
    s.book = link.book;
  } else {
    s.kind = XlsxExternalLinkState::Kind::NoBook;
  }
  return s;
}

}  // namespace

std::expected<XlsbExternalLink, XlsxError> xlsb_read_external_link(XlsbBytes bytes,
                                                                   const opc::Relationships& rels,
                                                                   const ReadLimits& limits,
                                                                   XlsbReadTally& tally,
                                                                   ReaderNotices& notices) {
  XlsbRecordStream stream(bytes, limits, tally);
  return read_link(stream, rels, limits, tally, notices);
}

std::string xlsb_quote_sheet_text(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') out.push_back('\'');
    out.push_back(c);
  }
  out.push_back('\'');
  return out;
}

std::string xlsb_external_ref_text(std::uint32_t row, std::uint16_t word) {
  std::string out;
  if (!(word & 0x4000)) out.push_back('$');
  sheetref::sheetref_write_column_letters(word & 0x3FFFu, out);
  if (!(word & 0x8000)) out.push_back('$');
  out += xlsb_decimal_text(std::uint64_t{row} + 1);
  return out;
}

std::expected<std::optional<std::string>, XlsxError> xlsb_external_name_formula(
    XlsbBytes tokens, const std::vector<std::string>& sheet_names) {
  if (tokens.empty()) return std::optional<std::string>{};
  const std::uint8_t kind = tokens[0];
  if (kind == 0x1C || kind == 0x3C || kind == 0x3D) return std::optional<std::string>{"#REF!"};
  XlsbCursor c = tokens.subspan(1);
  XLSB_TRY(first, xlsb_read_u16(c));
  XLSB_TRY(last, xlsb_read_u16(c));
  if (*first >= sheet_names.size() || *last >= sheet_names.size())
    return std::unexpected(xlsb_invalid("external name on a missing sheet"));
  std::string sheet = sheet_names[*first];
  if (*first != *last) sheet += ":" + sheet_names[*last];
  std::string reference;
  if (kind == 0x3A) {
    XLSB_TRY(row, xlsb_read_u16(c));
    XLSB_TRY(col, xlsb_read_u16(c));
    reference = xlsb_external_ref_text(*row, *col);
  } else if (kind == 0x3B) {
    XLSB_TRY(row1, xlsb_read_u16(c));
    XLSB_TRY(row2, xlsb_read_u16(c));
    XLSB_TRY(col1, xlsb_read_u16(c));
    XLSB_TRY(col2, xlsb_read_u16(c));
    reference = xlsb_external_ref_text(*row1, *col1) + ":" + xlsb_external_ref_text(*row2, *col2);
  } else {
    return std::unexpected(xlsb_invalid("unknown external name formula"));
  }
  XLSB_TRY(done, xlsb_expect_consumed(c));
  return std::optional<std::string>{"=" + xlsb_quote_sheet_text(sheet) + "!" + reference};
}

std::expected<void, XlsxError> xlsb_place_external_links(XlsxPackageReader& reader,
                                                         const XlsxWorkbook& workbook,
                                                         XlsbFormulaContext& context) {
  auto rels = xlsx_workbook_rels(reader);
  if (!rels) return std::unexpected(std::move(rels.error()));
  std::vector<std::optional<XlsbExternalLink>> slots;
  std::map<std::string, std::optional<XlsbExternalLink>> tried;
  for (const std::string& rid : workbook.external_references) {
    const opc::Relationship* rel = opc::opc_rel_by_id(*rels, rid);
    if (!rel || rel->external) {
      reader.warnings.push_warning(
          fmt::format("external link {}: the relationship is missing", rid));
      slots.emplace_back();
      continue;
    }
    const std::string& part = rel->resolved_target;
    if (auto it = tried.find(part); it != tried.end()) {
      slots.push_back(it->second);
      continue;
    }
    std::optional<XlsbExternalLink> outcome;
    auto link = read_link_part(reader, part);
    if (!link) {
      if (link.error().kind == XlsxError::Kind::TooLarge)
        return std::unexpected(std::move(link.error()));
      reader.warnings.push_warning(external_link_warning(part, link.error()));
    } else if (!link->has_value()) {
      const XlsxError missing = xlsx_invalid(fmt::format("missing part {}", part));
      reader.warnings.push_warning(external_link_warning(part, missing));
    } else {
      outcome = std::move(*link);
    }
    if (!reader.xlsb_external_links) reader.xlsb_external_links.emplace();
    (*reader.xlsb_external_links)[part] = outcome ? state_of(*outcome) : XlsxExternalLinkState{};
    tried.emplace(part, outcome);
    slots.push_back(std::move(outcome));
  }
  if (slots.size() != context.external_books.size()) {
    reader.warnings.push_warning_str(
        "XLSB: the external links could not be matched to their parts; formulas through them "
        "keep their saved results");
    return {};
  }
  for (std::size_t i = 0; i < slots.size(); ++i) {
    if (!slots[i]) continue;
    XlsbExternalBook& book = context.external_books[i];
    book.readable = true;
    book.sheet_names = slots[i]->sheet_names;
    book.dde_or_ole = slots[i]->dde_or_ole;
    book.names.clear();
    for (const auto& [scope, text] : slots[i]->external_names)
      book.names.push_back({scope.has_value(), scope.value_or(0), text});
  }
  return {};
}

std::expected<std::vector<XlsxExternalLinkSlot>, XlsxError> xlsx_read_external_links(
    XlsxPackageReader& reader, const XlsxWorkbook& workbook) {
  auto rels = xlsx_workbook_rels(reader);
  if (!rels) return std::unexpected(std::move(rels.error()));
  std::vector<XlsxExternalLinkSlot> out;
  for (const std::string& rid : workbook.external_references) {
    const opc::Relationship* rel = opc::opc_rel_by_id(*rels, rid);
    if (!rel || rel->external) {
      reader.warnings.push_warning(
          fmt::format("external link {}: the relationship is missing", rid));
      out.push_back({});
      continue;
    }
    const std::string part = rel->resolved_target;
    if (reader.xlsb_external_links) {
      if (auto it = reader.xlsb_external_links->find(part);
          it != reader.xlsb_external_links->end()) {
        out.push_back({part, it->second});
        continue;
      }
    }
    XlsxExternalLinkState state;
    auto link = read_link_part(reader, part);
    if (!link) {
      if (link.error().kind == XlsxError::Kind::TooLarge)
        return std::unexpected(std::move(link.error()));
      reader.warnings.push_warning(
          fmt::format("skipped {}: {}", part, format_xlsx_error(link.error())));
    } else if (link->has_value()) {
      state = state_of(**link);
    }
    if (!reader.xlsb_external_links) reader.xlsb_external_links.emplace();
    (*reader.xlsb_external_links)[part] = state;
    out.push_back({part, std::move(state)});
  }
  return out;
}

}  // namespace vexil::xlsx

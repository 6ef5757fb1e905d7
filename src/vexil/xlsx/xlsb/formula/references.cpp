#include "vexil/xlsx/xlsb/formula/references.h"

#include <fmt/format.h>

#include "base/unicode.h"
#include "vexil/sheetref/sheetref.h"
#include "vexil/xlsx/xlsb/number_text.h"

namespace vexil::xlsx {
namespace {

constexpr std::uint32_t kMaxRow = 1'048'575;
constexpr std::uint32_t kMaxCol = 16'383;
constexpr XlsbReason kOutsideGrid = "reference outside the grid";
constexpr XlsbReason kMissingSheetLink = "reference to a missing sheet link";
constexpr XlsbReason kMissingBookLink = "reference to a missing workbook link";
constexpr XlsbReason kUnreadableBook = "references to other workbooks whose link could not be read";
constexpr XlsbReason kMissingExternalSheets = "references to missing sheets of other workbooks";
constexpr XlsbReason kAddinLinks = "references through add-in or same-sheet links";

bool starts_with_xlpm(std::string_view text) {
  return text.size() >= 6 && base::ascii_eq_ignore_case(text.substr(0, 6), "_xlpm.");
}

}  // namespace

std::expected<XlsbSheetLinkTarget, XlsbReason> xlsb_resolve_sheet_link(
    const XlsbFormulaContext& context, std::uint16_t link) {
  if (link >= context.sheet_links.size()) return std::unexpected(kMissingSheetLink);
  const XlsbSheetLink& l = context.sheet_links[link];
  if (l.supporting_link >= context.supporting_links.size())
    return std::unexpected(kMissingBookLink);
  const XlsbSupportingLink& s = context.supporting_links[l.supporting_link];
  using K = XlsbSupportingLink::Kind;
  XlsbSheetLinkTarget out;
  switch (s.kind) {
    case K::Self: {
      if (l.first == -1 || l.last == -1) {
        out.deleted = true;
        return out;
      }
      const std::size_t count = context.sheets.size();
      if (l.first >= 0 && l.last >= 0 && static_cast<std::size_t>(l.last) < count &&
          l.first <= l.last) {
        const auto& first = context.sheets[static_cast<std::size_t>(l.first)];
        const auto& last = context.sheets[static_cast<std::size_t>(l.last)];
        if (!first || !last) return std::unexpected("references to sheets with no cells");
        if (l.first == l.last) {
          out.prefix.kind = XlsbSheetPrefix::Kind::Sheet;
          out.prefix.first = *first;
        } else {
          out.prefix.kind = XlsbSheetPrefix::Kind::SheetRange;
          out.prefix.first = *first;
          out.prefix.last = *last;
        }
        return out;
      }
      return std::unexpected("reference to a missing sheet");
    }
    case K::External: {
      if (s.book >= context.external_books.size() || !context.external_books[s.book].readable)
        return std::unexpected(kUnreadableBook);
      const XlsbExternalBook& book = context.external_books[s.book];
      if (book.dde_or_ole) return std::unexpected("references through DDE or OLE links");
      const std::size_t count = book.sheet_names.size();
      if (l.first < 0 || l.last < 0 || static_cast<std::size_t>(l.first) >= count ||
          static_cast<std::size_t>(l.last) >= count)
        return std::unexpected(kMissingExternalSheets);
      out.prefix.kind = XlsbSheetPrefix::Kind::External;
      out.prefix.book = s.book + 1;
      out.prefix.first = book.sheet_names[static_cast<std::size_t>(l.first)];
      if (l.first != l.last) out.prefix.last = book.sheet_names[static_cast<std::size_t>(l.last)];
      return out;
    }
    case K::Same:
    case K::Addin:
      break;
  }
  return std::unexpected(kAddinLinks);
}

std::expected<void, XlsbReason> xlsb_check_own_sheet_link(const XlsbFormulaContext& context,
                                                          std::uint16_t link) {
  if (link >= context.sheet_links.size()) return std::unexpected(kMissingSheetLink);
  const XlsbSheetLink& l = context.sheet_links[link];
  if (l.supporting_link >= context.supporting_links.size())
    return std::unexpected(kMissingBookLink);
  switch (context.supporting_links[l.supporting_link].kind) {
    case XlsbSupportingLink::Kind::Self:
      return {};
    case XlsbSupportingLink::Kind::External:
      return std::unexpected("references to other workbooks (external links)");
    default:
      return std::unexpected(kAddinLinks);
  }
}

std::expected<const XlsbNameEntry*, XlsbReason> xlsb_resolve_defined_name(
    const XlsbFormulaContext& context, std::uint32_t index, std::uint32_t origin_kind) {
  if (index == 0 || index > context.names.size())
    return std::unexpected("reference to a missing defined name");
  const XlsbNameEntry& e = context.names[index - 1];
  if (!e.formula_read && !starts_with_xlpm(e.text) && origin_kind != 2 && !e.needs_no_formula)
    return std::unexpected("defined names whose formula could not be read");
  return &e;
}

std::expected<std::string, XlsbReason> xlsb_external_name_text(const XlsbFormulaContext& context,
                                                               std::uint32_t book,
                                                               std::int32_t first,
                                                               std::int32_t last,
                                                               std::uint32_t index) {
  if (book >= context.external_books.size() || !context.external_books[book].readable)
    return std::unexpected(kUnreadableBook);
  const XlsbExternalBook& b = context.external_books[book];
  if (index == 0 || index > b.names.size())
    return std::unexpected("reference to a missing name in another workbook");
  if (first == -1 || last == -1)
    return std::unexpected("references to deleted sheets of other workbooks");
  const XlsbExternalName& name = b.names[index - 1];
  const std::uint32_t n = book + 1;
  if (b.dde_or_ole)
    return fmt::format("[{}]!{}", n, sheetref::sheetref_quote_sheet_name(name.text));
  std::uint64_t position = 0;
  if (first < 0) {
    if (!name.sheet_scoped) return fmt::format("[{}]!{}", n, name.text);
    position = name.sheet;
  } else {
    position = static_cast<std::uint64_t>(first);
  }
  if (position >= b.sheet_names.size()) return std::unexpected(kMissingExternalSheets);
  return fmt::format("{}!{}", xlsb_external_sheet_text(n, b.sheet_names[position], std::nullopt),
                     name.text);
}

std::expected<std::string, XlsbReason> xlsb_table_column_text(const XlsbTableInfo& table,
                                                              std::uint16_t position) {
  if (position >= table.columns.size())
    return std::unexpected("structured reference to a missing table column");
  std::string out;
  for (char c : table.columns[position]) {
    if (c == '#' || c == '\'' || c == '[' || c == ']') out.push_back('\'');
    out.push_back(c);
  }
  return out;
}

std::expected<XlsbCellPos, XlsbReason> xlsb_resolve_cell(std::uint32_t row,
                                                         std::uint16_t column_field,
                                                         const XlsbFormulaOrigin& origin) {
  XlsbCellPos p;
  const bool col_rel = column_field & 0x4000;
  const bool row_rel = column_field & 0x8000;
  p.row_abs = !row_rel;
  p.col_abs = !col_rel;
  const std::uint32_t col = column_field & 0x3FFF;
  switch (origin.kind) {
    case 1:
      if (row_rel) {
        p.row = (row + origin.base_row) & 0xFFFFF;
      } else {
        if (row > kMaxRow) return std::unexpected(kOutsideGrid);
        p.row = row;
      }
      p.col = col_rel ? ((std::uint32_t{column_field} + origin.base_col) & 0x3FFF) : col;
      return p;
    case 2:
      if (row_rel) {
        p.row = row & 0xFFFFF;
      } else {
        if (row > kMaxRow) return std::unexpected(kOutsideGrid);
        p.row = row;
      }
      p.col = col;
      return p;
    default:
      if (row > kMaxRow) return std::unexpected(kOutsideGrid);
      p.row = row;
      p.col = col;
      return p;
  }
}

std::expected<XlsbCellPos, XlsbReason> xlsb_resolve_area_corner(std::uint32_t row,
                                                                std::uint16_t column_field,
                                                                const XlsbFormulaOrigin& origin) {
  if (origin.kind == 2) return xlsb_resolve_cell(row, column_field, origin);
  if (row > kMaxRow) return std::unexpected(kOutsideGrid);
  return XlsbCellPos{row, static_cast<std::uint32_t>(column_field & 0x3FFF),
                     !(column_field & 0x8000), !(column_field & 0x4000)};
}

XlsbRefTarget xlsb_area_target(const XlsbCellPos& a, const XlsbCellPos& b) {
  XlsbRefTarget t;
  t.row1 = a.row;
  t.col1 = a.col;
  t.row2 = b.row;
  t.col2 = b.col;
  t.row1_abs = a.row_abs;
  t.col1_abs = a.col_abs;
  t.row2_abs = b.row_abs;
  t.col2_abs = b.col_abs;
  if (a.row == 0 && b.row == kMaxRow) {
    t.kind = XlsbRefTarget::Kind::Columns;
  } else if (a.col == 0 && b.col == kMaxCol) {
    t.kind = XlsbRefTarget::Kind::Rows;
  } else {
    t.kind = XlsbRefTarget::Kind::Area;
  }
  return t;
}

std::expected<std::string, XlsbReason> xlsb_structured_reference_text(
    const XlsbFormulaContext& context, std::uint16_t sheet_link, std::uint16_t flags,
    std::uint32_t table_id, std::uint16_t first_col, std::uint16_t last_col) {
  if (flags & 0x3000)
    return std::unexpected(
        "structured references to deleted tables or to tables in other workbooks");
  if (auto own = xlsb_check_own_sheet_link(context, sheet_link); !own)
    return std::unexpected(own.error());
  if (auto link = xlsb_resolve_sheet_link(context, sheet_link); !link)
    return std::unexpected(link.error());
  const auto it = context.tables.find(table_id);
  if (it == context.tables.end() || !it->second.name)
    return std::unexpected("structured references to tables the reader could not read");
  const XlsbTableInfo& table = it->second;

  std::string_view items[2];
  int item_count = 0;
  switch ((flags >> 2) & 0x1F) {
    case 0:
      break;
    case 1:
      items[item_count++] = "#All";
      break;
    case 2:
      items[item_count++] = "#Headers";
      break;
    case 4:
      items[item_count++] = "#Data";
      break;
    case 6:
      items[item_count++] = "#Headers";
      items[item_count++] = "#Data";
      break;
    case 8:
      items[item_count++] = "#Totals";
      break;
    case 12:
      items[item_count++] = "#Data";
      items[item_count++] = "#Totals";
      break;
    case 16:
      items[item_count++] = "#This Row";
      break;
    default:
      return std::unexpected("unknown structured reference rows");
  }
  std::string col1, col2;
  int col_count = 0;
  switch (flags & 3) {
    case 0:
      break;
    case 1: {
      auto c = xlsb_table_column_text(table, first_col);
      if (!c) return std::unexpected(c.error());
      col1 = std::move(*c);
      col_count = 1;
      break;
    }
    case 2: {
      if (last_col < first_col) return std::unexpected("invalid structured reference columns");
      auto a = xlsb_table_column_text(table, first_col);
      if (!a) return std::unexpected(a.error());
      auto b = xlsb_table_column_text(table, last_col);
      if (!b) return std::unexpected(b.error());
      col1 = std::move(*a);
      col2 = std::move(*b);
      col_count = 2;
      break;
    }
    default:
      return std::unexpected("invalid structured reference columns");
  }
  const std::string_view s = (flags & 0x80) ? " " : "";
  const std::string_view sep = (flags & 0x100) ? ", " : ",";
  std::string out = *table.name;
  if (item_count == 0 && col_count == 0) {
    out += "[]";
  } else if (item_count == 1 && col_count == 0) {
    fmt::format_to(std::back_inserter(out), "[{}{}{}]", s, items[0], s);
  } else if (item_count == 0 && col_count == 1) {
    fmt::format_to(std::back_inserter(out), "[{}{}{}]", s, col1, s);
  } else {
    out += "[";
    out += s;
    bool first = true;
    for (int i = 0; i < item_count; ++i) {
      if (!first) out += sep;
      first = false;
      fmt::format_to(std::back_inserter(out), "[{}]", items[i]);
    }
    if (col_count > 0) {
      if (!first) out += sep;
      if (col_count == 1) {
        fmt::format_to(std::back_inserter(out), "[{}]", col1);
      } else {
        fmt::format_to(std::back_inserter(out), "[{}]:[{}]", col1, col2);
      }
    }
    out += s;
    out += "]";
  }
  return out;
}

}  // namespace vexil::xlsx

#include "vexil/xls/globals.h"

#include <fmt/format.h>

#include <algorithm>

#include "base/utf8.h"
#include "vexil/sheetref/sheetref.h"
#include "vexil/xls/decryption.h"
#include "vexil/xls/formats.h"
#include "vexil/xls/formula_text.h"
#include "vexil/xls/pictures.h"
#include "vexil/xls/worksheet.h"

namespace vexil::xls {
namespace {

#define XLS_TRY(expr)                                              \
  do {                                                             \
    if (auto _r = (expr); !_r) return std::unexpected(_r.error()); \
  } while (0)

#define XLS_READ(var, expr)                              \
  auto var##_r = (expr);                                 \
  if (!var##_r) return std::unexpected(var##_r.error()); \
  const auto var = *var##_r

constexpr std::string_view kBuiltinNames[14] = {
    "Consolidate_Area", "Auto_Open",       "Auto_Close",   "Extract",        "Database",
    "Criteria",         "Print_Area",      "Print_Titles", "Recorder",       "Data_Form",
    "Auto_Activate",    "Auto_Deactivate", "Sheet_Title",  "_FilterDatabase"};

constexpr std::uint16_t kSheetWorksheet = 0x0010;

struct BoundSheet {
  std::string name;
  std::uint32_t offset = 0;
  std::uint8_t visibility = 0;
  std::uint8_t type = 0;
  std::optional<std::uint32_t> sheet;  // index among the read sheets
};

// Everything the globals substream yields.
struct Globals {
  std::vector<base::SharedText> sst;
  XlsNumberFormats formats;
  XlsFormatRecords format_records;
  std::vector<std::uint8_t> drawing_group;
  std::vector<BoundSheet> boundsheets;
  base::FlatSet<std::uint32_t> offsets;
  std::vector<XlsNameRecord> names;
  XlsFormulaContext context;
  std::optional<std::uint16_t> active_tab;
  bool date1904 = false;
  bool precision_as_displayed = false;
};

XlsStatus read_format(Globals& g, RecordCursor& c, XlsReadLimits& limits, XlsWarnings& warnings) {
  XLS_READ(index, c.u16());
  XLS_READ(count, c.u16());
  XLS_READ(option, c.u8());
  const bool high = (option & 1) != 0;
  const std::uint64_t available = high ? c.remaining() / 2 : c.remaining();
  std::uint32_t n = count;
  if (available < count) {
    warnings.push(XlsWarningKind::ShortNumberFormats);
    n = std::uint32_t(available);
  }
  auto text = cursor_read_chars(c, n, high);
  if (!text) return std::unexpected(text.error());
  XLS_TRY(count_text_bytes(limits, text->size()));
  g.formats[index] = std::move(*text);
  return {};
}

XlsStatus read_boundsheet(Globals& g, RecordCursor& c) {
  if (g.boundsheets.size() >= kMaxSheets) return std::unexpected(xls_too_large("too many sheets"));
  XLS_READ(offset, c.u32());
  if (!g.offsets.insert(offset).second)
    return std::unexpected(xls_invalid("two sheets point at the same substream"));
  XLS_READ(visibility, c.u8());
  XLS_READ(type, c.u8());
  auto name = read_short_xl_unicode_string(c);
  if (!name) return std::unexpected(name.error());
  BoundSheet b;
  b.name = *name;
  b.offset = offset;
  const std::uint8_t v = visibility & 3;
  b.visibility = v >= 2 ? 2 : v;
  b.type = type;
  g.context.sheet_names.push_back(std::move(*name));
  g.boundsheets.push_back(std::move(b));
  return {};
}

XlsStatus read_globals_record(Globals& g, const BiffRecord& record, XlsReadLimits& limits,
                              XlsWarnings& warnings) {
  RecordCursor c(record);
  switch (record.id) {
    case 0x000E: {
      XLS_READ(v, c.u16());
      g.precision_as_displayed = v == 0;
      return {};
    }
    case 0x0017: {
      XLS_READ(count, c.u16());
      const std::uint64_t n = std::min<std::uint64_t>(count, c.remaining() / 6);
      for (std::uint64_t i = 0; i < n; ++i) {
        XLS_READ(book, c.u16());
        XLS_READ(first, c.u16());
        XLS_READ(last, c.u16());
        g.context.xti.push_back({book, first, last});
      }
      return {};
    }
    case 0x0018: {
      if (g.names.size() >= kMaxNames) return {};
      auto name = xls_read_name_record(c);
      if (!name) return std::unexpected(name.error());
      g.context.defined_names.push_back(name->name);
      g.names.push_back(std::move(*name));
      return {};
    }
    case 0x0022: {
      XLS_READ(v, c.u16());
      g.date1904 = v == 1;
      return {};
    }
    case 0x0023: {
      XLS_TRY(c.u16());
      XLS_TRY(c.skip(4));
      auto name = read_short_xl_unicode_string(c);
      if (!name) return std::unexpected(name.error());
      if (!g.context.supbooks.empty() &&
          g.context.supbooks.back().extern_names.size() < kMaxExternNames)
        g.context.supbooks.back().extern_names.push_back(std::move(*name));
      return {};
    }
    case 0x0031:
      xls_read_font(g.format_records, c);
      return {};
    case 0x003D:
      if (!g.active_tab && record.size() >= 12) {
        XLS_TRY(c.skip(10));
        XLS_READ(tab, c.u16());
        g.active_tab = tab;
      }
      return {};
    case 0x0085:
      return read_boundsheet(g, c);
    case 0x0092:
      xls_read_palette(g.format_records, c);
      return {};
    case 0x00E0:
      xls_read_xf(g.format_records, c, kMaxXfs);
      return {};
    case 0x00EB:
      if (g.drawing_group.size() < kMaxDrawingBytes) {
        std::vector<std::uint8_t> body = c.rest();
        g.drawing_group.insert(g.drawing_group.end(), body.begin(), body.end());
      }
      return {};
    case 0x00FC: {
      auto sst = xls_read_sst(c, limits);
      if (!sst) return std::unexpected(sst.error());
      g.sst = std::move(*sst);
      return {};
    }
    case 0x01AE: {
      XLS_TRY(c.u16());
      XLS_READ(cch, c.u16());
      XlsSupBook book;
      book.is_self = cch == 0x0401;
      book.is_add_in = cch == 0x3A01;
      g.context.supbooks.push_back(std::move(book));
      return {};
    }
    case 0x0293:
      xls_read_style(g.format_records, c);
      return {};
    case 0x041E:
      return read_format(g, c, limits, warnings);
    default:
      return {};
  }
}

// The value records of the substream at `at` (its own level only), to size the cell list once.
// Blanks are left out: most carry the default format and store nothing.
struct SheetCounts {
  std::uint64_t cells = 0;
  std::uint64_t formulas = 0;
};
SheetCounts count_sheet_cells(std::span<const std::uint8_t> stream, std::size_t at) {
  std::uint64_t cells = 0, formulas = 0;
  std::uint32_t depth = 1;
  while (at < stream.size() && stream.size() - at >= 4) {
    const std::uint16_t id = std::uint16_t(stream[at] | stream[at + 1] << 8);
    const std::size_t size = std::size_t(stream[at + 2] | stream[at + 3] << 8);
    at += 4 + size;
    if (id == kRecBof) ++depth;
    if (id == kRecEof && --depth == 0) break;
    if (depth != 1) continue;
    formulas += id == 0x0006;
    switch (id) {
      case 0x0006:
      case 0x00D6:
      case 0x00FD:
      case 0x0203:
      case 0x0204:
      case 0x0205:
      case 0x027E:
        ++cells;
        break;
      case 0x00BD:
        cells += size >= 6 ? (size - 6) / 6 : 0;
        break;
      default:
        break;
    }
  }
  return {cells, formulas};
}

// Shared-reference cells, array ranges, pictures, comments and the sheet's warnings.
void complete_sheet(XlsSheetState& st, XlsReadLimits& limits, std::uint64_t& shared_token_bytes,
                    XlsWarnings& warnings, const XlsBlipList& blips) {
  st.finish_cells();
  XlsSheet& sheet = st.sheet;
  auto find = [&](std::uint32_t row, std::uint32_t col) -> XlsCell* {
    return const_cast<XlsCell*>(xls_find_cell(sheet, row, col));
  };
  auto find_or_make = [&](std::uint32_t row, std::uint32_t col) -> XlsCell& {
    auto it = std::lower_bound(sheet.cells.begin(), sheet.cells.end(), std::pair{row, col},
                               [](const XlsCell& c, std::pair<std::uint32_t, std::uint32_t> k) {
                                 return std::pair{c.row, c.col} < k;
                               });
    if (it != sheet.cells.end() && it->row == row && it->col == col) return *it;
    XlsCell cell;
    cell.row = row;
    cell.col = col;
    return *sheet.cells.insert(it, std::move(cell));
  };

  // The index noted when the cell was stored holds while the cells needed no sorting.
  auto cell_of = [&](const XlsSharedRef& ref) -> XlsCell& {
    if (ref.index < sheet.cells.size() && sheet.cells[ref.index].row == ref.row &&
        sheet.cells[ref.index].col == ref.col)
      return sheet.cells[ref.index];
    return find_or_make(ref.row, ref.col);
  };
  std::uint32_t expansions = 0;
  base::FlatSet<std::uint64_t> over_long;
  for (const XlsSharedRef& ref : st.shared_refs) {
    const std::uint64_t anchor = xls_cell_key(ref.base_row, ref.base_col);
    if (auto a = st.array_formulas.find(anchor); a != st.array_formulas.end()) {
      if (ref.row == ref.base_row && ref.col == ref.base_col)
        xls_set_cell_formula(st, cell_of(ref), a->second.tokens, a->second.extra,
                             XlsFormulaMode::Cell, a->second.range);
      continue;
    }
    auto shared = st.shared_formulas.find(anchor);
    if (shared == st.shared_formulas.end()) {
      st.add_failure("a shared formula that is missing from the file");
      continue;
    }
    if (limits.shared_formula_text_exhausted) {
      st.add_failure("more shared-formula text than the read allows");
      continue;
    }
    if (over_long.contains(anchor) || expansions >= kMaxSharedExpansions) continue;
    const std::uint64_t token_bytes = shared->second.tokens.size() + shared->second.extra.size();
    if (token_bytes > kMaxSharedTokenBytes - shared_token_bytes) {
      st.add_failure("more shared-formula text than the read allows");
      continue;
    }
    shared_token_bytes += token_bytes;
    XlsCell& cell = cell_of(ref);
    xls_set_cell_formula(st, cell, shared->second.tokens, shared->second.extra,
                         XlsFormulaMode::Shared, std::nullopt);
    ++expansions;
    if (!cell.formula) continue;
    const std::uint64_t bytes = cell.formula->size();
    if (limits.text_bytes_read > limits.max_text_bytes ||
        bytes > limits.max_text_bytes - limits.text_bytes_read) {
      cell.formula.reset();
      st.add_failure("more shared-formula text than the read allows");
      limits.shared_formula_text_exhausted = true;
      continue;
    }
    limits.text_bytes_read += bytes;
    if (bytes > kMaxSharedFormulaChars &&
        base::utf8_count_chars(cell.formula->view()) > kMaxSharedFormulaChars)
      over_long.insert(anchor);
  }
  if (expansions >= kMaxSharedExpansions)
    st.add_failure("more shared formulas than the expansion cap; some formulas kept their values");

  // Cells inside an array formula's range, other than its anchor, hold no value of their own.
  std::vector<std::size_t> doomed;  // marked after the loop, which needs the cells sorted
  for (const XlsSharedRef& ref : st.shared_refs) {
    if (st.array_formulas.empty()) break;
    if (ref.row == ref.base_row && ref.col == ref.base_col) continue;
    const XlsCell* anchor = find(ref.base_row, ref.base_col);
    if (!anchor) continue;
    auto range = xls_cell_array_range(sheet, *anchor);
    if (!range || ref.row < range->first_row || ref.row > range->last_row ||
        ref.col < range->first_col || ref.col > range->last_col)
      continue;
    XlsCell* cell = find(ref.row, ref.col);
    if (!cell) continue;
    cell->value = std::monostate{};
    cell->formula.reset();
    if (!cell->format) doomed.push_back(std::size_t(cell - sheet.cells.data()));
  }
  if (!doomed.empty()) {
    for (std::size_t i : doomed) sheet.cells[i].row = 0xFFFFFFFF;
    std::erase_if(sheet.cells, [](const XlsCell& c) { return c.row == 0xFFFFFFFF; });
  }

  bool skipped = false;
  for (const XlsPictureAnchor& a : xls_sheet_picture_anchors(st.drawing)) {
    if (a.blip == 0 || a.blip > blips.size() || !blips[a.blip - 1] ||
        sheet.pictures.size() >= kMaxPictures) {
      skipped = true;
      continue;
    }
    const XlsBlip& blip = *blips[a.blip - 1];
    sheet.pictures.push_back({a, blip.bytes, blip.mime});
  }
  if (skipped) warnings.push(XlsWarningKind::PicturesSkipped);
  st.drawing = {};

  for (XlsNoteRecord& note : st.notes) {
    auto text = st.note_texts.find(note.object_id);
    sheet.comments.push_back({std::move(note.author),
                              text == st.note_texts.end() ? std::string() : text->second, note.row,
                              note.col, note.shown});
  }
  if (st.outside_grid > 0)
    warnings.push(XlsWarning{XlsWarningKind::CellsOutsideGrid, st.outside_grid, {}});
  for (const std::string& phrase : st.formula_failures)
    warnings.push(XlsWarning{XlsWarningKind::FormulasNotTaken, 0, phrase});
}

// The AutoFilter range of a _FilterDatabase name: the reference itself, whatever sheet prefix
// its text would carry.
std::optional<XlsCellRange> filter_range(const XlsExpr& expr) {
  if (expr.nodes.empty()) return std::nullopt;
  const XlsExprNode& n = expr.root_node();
  if (n.kind != XlsExprKind::Ref) return std::nullopt;
  const XlsArea& a = n.ref.area;
  XlsCellRange r;
  switch (a.kind) {
    case XlsArea::Kind::Cell:
      r = {a.first_row, a.first_col, a.first_row, a.first_col};
      break;
    case XlsArea::Kind::Area:
      r = {std::min(a.first_row, a.last_row), std::min(a.first_col, a.last_col),
           std::max(a.first_row, a.last_row), std::max(a.first_col, a.last_col)};
      break;
    case XlsArea::Kind::Rows:
      r = {std::min(a.first_row, a.last_row), 0, std::max(a.first_row, a.last_row),
           sheetref::kGridCols - 1};
      break;
    case XlsArea::Kind::Cols:
      r = {0, std::min(a.first_col, a.last_col), sheetref::kGridRows - 1,
           std::max(a.first_col, a.last_col)};
      break;
  }
  return r;
}

void resolve_names(Globals& g, XlsWorkbook& wb, std::vector<bool>& autofilter_present,
                   XlsWarnings& warnings) {
  XlsExpr expr;
  for (const XlsNameRecord& name : g.names) {
    std::optional<std::uint32_t> scope;
    if (name.sheet_index != 0) {
      if (name.sheet_index > g.boundsheets.size()) continue;
      const BoundSheet& b = g.boundsheets[name.sheet_index - 1];
      if (!b.sheet) continue;
      scope = *b.sheet;
    }
    if (const char* reason = xls_decode_formula_into(expr, name.formula, name.extra, 0, 0,
                                                     XlsFormulaMode::Name, g.context)) {
      if (!name.formula.empty()) warnings.push(XlsWarning{XlsWarningKind::NamesSkipped, 0, reason});
      continue;
    }
    std::string text = xls_formula_text(expr);
    if (!name.builtin) {
      if (name.function_or_macro) {
        warnings.push(XlsWarningKind::MacroNamesSkipped);
        continue;
      }
      wb.defined_names.push_back({scope, name.name, std::move(text), name.hidden});
      continue;
    }
    if (!scope) continue;
    XlsSheet& sheet = wb.sheets[*scope];
    switch (name.builtin_code) {
      case 0x06:
        sheet.print_area = std::move(text);
        break;
      case 0x07:
        sheet.print_titles = std::move(text);
        break;
      case 0x0D:
        if (autofilter_present[*scope] && !sheet.autofilter) sheet.autofilter = filter_range(expr);
        break;
      default:
        break;
    }
  }
}

XlsResult<XlsWorkbook> read_stream(std::span<const std::uint8_t> stream, XlsReadLimits& limits,
                                   XlsWarnings& warnings) {
  std::size_t offset = 0;
  BiffRecord record;
  auto first = xls_next_record(stream, offset, record);
  if (!first) return std::unexpected(first.error());
  if (!*first) return std::unexpected(xls_invalid("empty Workbook stream"));
  auto bof = xls_check_bof(record);
  if (!bof) return std::unexpected(bof.error());
  if (bof->version == 0x0500) return std::unexpected(XlsError{XlsError::Kind::Biff5, {}});
  if (bof->version != 0x0600)
    return std::unexpected(
        xls_invalid("unsupported BIFF version (only 97-2003 binary (BIFF8) workbooks are read)"));
  if (bof->substream != 0x0005)
    return std::unexpected(
        xls_invalid("the Workbook stream does not start with the workbook globals"));

  Globals g;
  while (true) {
    auto more = xls_next_record(stream, offset, record);
    if (!more) return std::unexpected(more.error());
    if (!*more) break;
    XLS_TRY(count_record(limits));
    if (record.id == kRecEof) break;
    XLS_TRY(read_globals_record(g, record, limits, warnings));
  }

  std::vector<XlsNameFormula> name_formulas;
  name_formulas.reserve(g.names.size());
  for (const XlsNameRecord& n : g.names) name_formulas.push_back({n.formula, n.extra});
  g.context.skipped_names = xls_failed_name_flags(name_formulas, g.context);

  const XlsBlipList blips = xls_read_blip_store(g.drawing_group);
  g.drawing_group = {};

  XlsWorkbook wb;
  const std::vector<bool> default_flags = xls_build_cell_formats(g.format_records, g.formats, wb);
  const std::vector<std::uint8_t> default_style(default_flags.begin(), default_flags.end());
  if (g.format_records.short_record) warnings.push(XlsWarningKind::ShortFormatRecords);
  const XlsColourTable colours = xls_colour_table(g.format_records.palette);
  const XlsSheetGlobals sheet_globals{&g.sst, &g.context, &g.formats, &default_style, &colours};

  std::vector<bool> autofilter_present;
  std::uint64_t shared_token_bytes = 0;
  for (BoundSheet& b : g.boundsheets) {
    if (b.type != 0) {
      warnings.push(b.type == 2   ? XlsWarningKind::ChartSheetsSkipped
                    : b.type == 1 ? XlsWarningKind::MacroSheetsSkipped
                                  : XlsWarningKind::OtherSheetsSkipped);
      continue;
    }
    if (b.offset >= stream.size())
      return std::unexpected(
          xls_invalid(fmt::format("sheet '{}' points outside the Workbook stream", b.name)));
    std::size_t at = b.offset;
    auto has = xls_next_record(stream, at, record);
    if (!has) return std::unexpected(has.error());
    if (!*has) return std::unexpected(xls_invalid("missing sheet substream"));
    auto sheet_bof = xls_check_bof(record);
    if (!sheet_bof) return std::unexpected(sheet_bof.error());
    if (sheet_bof->version != 0x0600 || sheet_bof->substream != kSheetWorksheet) {
      warnings.push(XlsWarningKind::DialogSheetsSkipped);
      continue;
    }
    XlsSheetState st(sheet_globals);
    const std::uint64_t room =
        limits.max_cells > limits.cells_read ? limits.max_cells - limits.cells_read : 0;
    const SheetCounts counts = count_sheet_cells(stream, at);
    st.sheet.cells.reserve(std::size_t(std::min(counts.cells, room)));
    st.shared_refs.reserve(std::size_t(std::min(counts.formulas, room)));
    bool dialog = false;
    std::uint32_t depth = 1;
    while (true) {
      auto more = xls_next_record(stream, at, record);
      if (!more) return std::unexpected(more.error());
      if (!*more) break;
      XLS_TRY(count_record(limits));
      if (record.id == kRecEof) {
        if (--depth == 0) break;
        continue;
      }
      if (record.id == kRecBof) {
        ++depth;
        continue;
      }
      if (depth > 1) continue;
      if (record.id == 0x0081 && !record.first.empty() && (record.first[0] & 0x10)) {
        dialog = true;
        break;
      }
      XLS_TRY(xls_read_sheet_record(record, st, limits, warnings));
    }
    if (dialog) {
      warnings.push(XlsWarningKind::DialogSheetsSkipped);
      continue;
    }
    // Cells outside the grid were counted but not stored: give back what the estimate overshot.
    if (st.sheet.cells.capacity() > 2 * st.sheet.cells.size() + 1024)
      st.sheet.cells.shrink_to_fit();
    complete_sheet(st, limits, shared_token_bytes, warnings, blips);
    st.sheet.name = b.name;
    st.sheet.visibility = b.visibility;
    if (wb.sheets.empty()) wb.calc = st.sheet.calc;
    b.sheet = std::uint32_t(wb.sheets.size());
    autofilter_present.push_back(st.autofilter_present);
    wb.sheets.push_back(std::move(st.sheet));
  }
  if (wb.sheets.empty()) return std::unexpected(xls_invalid("the workbook has no worksheets"));
  if (g.active_tab && *g.active_tab < g.boundsheets.size())
    wb.active_sheet = g.boundsheets[*g.active_tab].sheet;

  resolve_names(g, wb, autofilter_present, warnings);
  wb.date1904 = g.date1904;
  wb.precision_as_displayed = g.precision_as_displayed;
  return wb;
}

}  // namespace

XlsResult<std::vector<base::SharedText>> xls_read_sst(RecordCursor& c, XlsReadLimits& limits) {
  XLS_TRY(c.u32());
  XLS_READ(unique, c.u32());
  if (unique > kMaxSharedStrings) return std::unexpected(xls_too_large("too many shared strings"));
  std::vector<base::SharedText> out;
  out.reserve(std::min<std::uint64_t>(unique, c.remaining() / 3));
  while (out.size() < unique && c.remaining() > 0) {
    auto s = read_rich_extended_string(c);
    if (!s) return std::unexpected(s.error());
    XLS_TRY(count_text_bytes(limits, s->size()));
    out.push_back(base::SharedText(*s));
  }
  return out;
}

XlsResult<XlsNameRecord> xls_read_name_record(RecordCursor& c) {
  XLS_READ(options, c.u16());
  XLS_TRY(c.u8());
  XLS_READ(cch, c.u8());
  XLS_READ(cce, c.u16());
  XLS_TRY(c.skip(2));
  XLS_READ(itab, c.u16());
  XLS_TRY(c.skip(4));
  XLS_READ(option, c.u8());
  auto chars = cursor_read_chars(c, cch, (option & 1) != 0);
  if (!chars) return std::unexpected(chars.error());
  XlsNameRecord n;
  n.builtin = (options & 0x0020) != 0;
  n.hidden = (options & 0x0001) != 0;
  n.function_or_macro = (options & 0x0002) != 0 || (options & 0x0008) != 0;
  n.sheet_index = itab;
  if (!chars->empty()) {
    std::size_t i = 0;
    const char32_t first = base::utf8_next(*chars, i);
    n.builtin_code = std::uint8_t(std::min<char32_t>(first, 255));
  }
  if (n.builtin && n.builtin_code < 14) {
    n.name = std::string(kBuiltinNames[n.builtin_code]);
  } else {
    n.name = std::move(*chars);
  }
  std::vector<std::uint8_t> rest = c.rest();
  const std::size_t split = std::min<std::size_t>(cce, rest.size());
  n.extra.assign(rest.begin() + std::ptrdiff_t(split), rest.end());
  rest.resize(split);
  n.formula = std::move(rest);
  return n;
}

XlsResult<XlsWorkbook> xls_read_workbook(std::span<const std::uint8_t> stream,
                                         std::optional<std::string_view> password,
                                         XlsReadLimits& limits, XlsWarnings& warnings) {
  if (!xls_find_filepass(stream)) return read_stream(stream, limits, warnings);
  std::vector<std::uint8_t> plain(stream.begin(), stream.end());
  auto done = xls_decrypt_workbook_stream(
      plain, password.value_or(std::string_view(limits.default_password)));
  if (!done) {
    const FilePassError& e = done.error();
    switch (e.kind) {
      case FilePassError::Kind::WrongPassword:
        return std::unexpected(
            XlsError{password ? XlsError::Kind::WrongPassword : XlsError::Kind::Encrypted, {}});
      case FilePassError::Kind::Unsupported:
        return std::unexpected(XlsError{XlsError::Kind::UnsupportedEncryption, e.text});
      case FilePassError::Kind::Damaged:
        return std::unexpected(
            xls_invalid(fmt::format("the encryption record is damaged: {}", e.text)));
    }
  }
  return read_stream(plain, limits, warnings);
}

XlsResult<XlsWorkbook> xls_read_workbook(std::span<const std::uint8_t> stream,
                                         std::optional<std::string_view> password,
                                         XlsReadLimits& limits) {
  XlsWarnings warnings;
  auto wb = xls_read_workbook(stream, password, limits, warnings);
  if (wb) wb->warnings = warnings.take();
  return wb;
}

}  // namespace vexil::xls

#include "vexil/xls/worksheet.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "vexil/xls/formula_text.h"
#include "vexil/xls/pictures.h"
#include "vexil/xls/validations.h"

namespace vexil::xls {
namespace {

XlsValue decode_number(double v) {
  if (!std::isfinite(v)) return XlsErrorValue::Num;
  if (v == 0) return 0.0;
  return v;
}

#define XLS_TRY(expr)                                              \
  do {                                                             \
    if (auto _r = (expr); !_r) return std::unexpected(_r.error()); \
  } while (0)

#define XLS_READ(var, expr)                              \
  auto var##_r = (expr);                                 \
  if (!var##_r) return std::unexpected(var##_r.error()); \
  const auto var = *var##_r

// Appends, or replaces the last cell when the key is the same; returns the cell's index.
std::size_t put_cell(XlsSheetState& st, XlsCell cell) {
  auto& cells = st.sheet.cells;
  if (!cells.empty()) {
    XlsCell& last = cells.back();
    if (last.row == cell.row && last.col == cell.col) {
      last = std::move(cell);
      return cells.size() - 1;
    }
    if (std::pair{cell.row, cell.col} < std::pair{last.row, last.col}) st.cells_sorted = false;
  }
  cells.push_back(std::move(cell));
  return cells.size() - 1;
}

XlsStatus store_formula(XlsSheetState& st, XlsReadLimits& limits, std::uint16_t row,
                        std::uint16_t col, std::uint16_t xf, const std::uint8_t* result,
                        Bytes tokens, Bytes extra) {
  XlsValue value;
  bool text_follows = false;
  if (result[6] != 0xFF || result[7] != 0xFF) {
    double d;
    std::memcpy(&d, result, 8);
    value = decode_number(d);
  } else {
    switch (result[0]) {
      case 0:
        text_follows = true;
        break;
      case 1:
        value = result[2] != 0;
        break;
      case 2:
        value = biff_error_kind(result[2]);
        break;
      case 3:
        value = base::SharedText();
        break;
      default:
        break;
    }
  }
  if (col >= kGridColumns) {
    ++st.outside_grid;
    return {};
  }
  XLS_TRY(count_cell(limits));
  XlsCell cell;
  cell.row = row;
  cell.col = col;
  cell.value = std::move(value);
  cell.format = xls_cell_format(st, xf);
  const std::size_t index = put_cell(st, std::move(cell));
  st.last_formula_cell = std::pair<std::uint32_t, std::uint32_t>{row, col};
  if (text_follows) st.pending_string = index;
  if (tokens.size() == 5 && tokens[0] == 0x01) {
    st.shared_refs.push_back({row, col, std::uint32_t(tokens[1] | tokens[2] << 8),
                              std::uint32_t(tokens[3] | tokens[4] << 8), index});
    return {};
  }
  xls_set_cell_formula(st, st.sheet.cells[index], tokens, extra, XlsFormulaMode::Cell,
                       std::nullopt);
  return {};
}

XlsStatus read_formula(XlsSheetState& st, RecordCursor& c, XlsReadLimits& limits) {
  XLS_READ(row, c.u16());
  XLS_READ(col, c.u16());
  XLS_READ(xf, c.u16());
  std::uint8_t result[8];
  for (auto& b : result) {
    XLS_READ(v, c.u8());
    b = v;
  }
  XLS_TRY(c.u16());
  XLS_TRY(c.skip(4));
  auto field = read_formula_view(c, st.formula_storage);
  if (!field) return std::unexpected(field.error());
  return store_formula(st, limits, row, col, xf, result, field->tokens, field->extra);
}

std::uint16_t at16(Bytes b, std::size_t at) { return std::uint16_t(b[at] | b[at + 1] << 8); }
std::uint32_t at32(Bytes b, std::size_t at) {
  return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
         std::uint32_t(b[at + 3]) << 24;
}

// The common cell records whole in one piece, read without the cursor; false to take the
// general path.
bool fast_cell(const BiffRecord& record, XlsSheetState& st, XlsReadLimits& limits,
               XlsStatus& status) {
  if (!record.more.empty()) return false;
  const Bytes b = record.first;
  switch (record.id) {
    case 0x0203: {
      if (b.size() < 14) return false;
      double d;
      std::memcpy(&d, b.data() + 6, 8);
      status = xls_store_cell(st, limits, at16(b, 0), at16(b, 2), at16(b, 4), decode_number(d));
      return true;
    }
    case 0x027E:
      if (b.size() < 10) return false;
      status = xls_store_cell(st, limits, at16(b, 0), at16(b, 2), at16(b, 4),
                              decode_number(xls_rk_number(at32(b, 6))));
      return true;
    case 0x00FD: {
      if (b.size() < 10) return false;
      const std::uint32_t index = at32(b, 6);
      const auto& sst = *st.globals.shared_strings;
      if (index >= sst.size()) return false;
      status = xls_store_cell(st, limits, at16(b, 0), at16(b, 2), at16(b, 4), sst[index]);
      return true;
    }
    case 0x0006: {
      if (b.size() < 22) return false;
      const std::size_t length = at16(b, 20);
      if (b.size() - 22 < length) return false;
      status = store_formula(st, limits, at16(b, 0), at16(b, 2), at16(b, 4), b.data() + 6,
                             b.subspan(22, length), b.subspan(22 + length));
      return true;
    }
    default:
      return false;
  }
}

XlsStatus read_rk_cells(XlsSheetState& st, RecordCursor& c, XlsReadLimits& limits, bool mulrk) {
  XLS_READ(row, c.u16());
  XLS_READ(first, c.u16());
  const std::uint64_t n = c.remaining();
  const std::uint64_t entries = mulrk ? (n >= 8 ? (n - 2) / 6 : 0) : (n >= 2 ? (n - 2) / 2 : 0);
  for (std::uint64_t i = 0; i < entries; ++i) {
    XLS_READ(xf, c.u16());
    const std::uint32_t col = std::uint32_t(std::min<std::uint64_t>(first + i, 65535));
    if (mulrk) {
      XLS_READ(rk, c.u32());
      XLS_TRY(xls_store_cell(st, limits, row, col, xf, decode_number(xls_rk_number(rk))));
    } else {
      XLS_TRY(xls_store_cell(st, limits, row, col, xf, XlsValue{}));
    }
  }
  return {};
}

XlsStatus read_merged(XlsSheetState& st, RecordCursor& c) {
  XLS_READ(count, c.u16());
  const std::uint64_t n = std::min<std::uint64_t>(count, c.remaining() / 8);
  for (std::uint64_t i = 0; i < n; ++i) {
    XLS_READ(r1, c.u16());
    XLS_READ(r2, c.u16());
    XLS_READ(c1, c.u16());
    XLS_READ(c2, c.u16());
    if (r1 > r2 || c1 > c2 || c2 >= kGridColumns) continue;
    if (st.sheet.merged.size() >= kMaxMergedRanges)
      return std::unexpected(xls_too_large("too many merged ranges"));
    if (r1 == r2 && c1 == c2) continue;
    st.sheet.merged.push_back({r1, c1, r2, c2});
  }
  return {};
}

// NOTE, OBJ and TXO: a short record is a warning, not a failure.
XlsResult<bool> read_note(XlsSheetState& st, RecordCursor& c, XlsReadLimits& limits) {
  auto row = c.u16();
  auto col = row ? c.u16() : row;
  auto flags = col ? c.u16() : col;
  auto id = flags ? c.u16() : flags;
  if (!id) return false;
  auto author = read_xl_unicode_string(c);
  std::string text = author ? std::move(*author) : std::string();
  XLS_TRY(count_text_bytes(limits, text.size()));
  if (*col >= kGridColumns) {
    ++st.outside_grid;
  } else if (st.notes.size() < kMaxNotes) {
    st.notes.push_back({std::move(text), *row, *col, *id, (*flags & 0x0002) != 0});
  }
  return true;
}

bool read_obj(XlsSheetState& st, RecordCursor& c, XlsWarnings& warnings) {
  auto ft = c.u16();
  auto cb = ft ? c.u16() : ft;
  auto type = cb ? c.u16() : cb;
  auto id = type ? c.u16() : type;
  if (!id) {
    st.pending_note.reset();
    return false;
  }
  if (*ft != 0x15) {
    st.pending_note.reset();
    return true;
  }
  if (*type == 0x19) {
    st.pending_note = *id;
  } else {
    st.pending_note.reset();
  }
  if (*type == 5) warnings.push(XlsWarningKind::ChartsNotRead);
  return true;
}

XlsResult<bool> read_txo(XlsSheetState& st, const BiffRecord& record, RecordCursor& c,
                         XlsReadLimits& limits) {
  if (!st.pending_note) return true;
  const std::uint16_t id = *st.pending_note;
  st.pending_note.reset();
  if (!c.skip(10)) return false;
  auto length = c.u16();
  if (!length) return false;
  std::string text = decode_string_pieces(std::span<const Bytes>(record.more), *length);
  XLS_TRY(count_text_bytes(limits, text.size()));
  st.note_texts[id] = std::move(text);
  return true;
}

XlsStatus read_record(const BiffRecord& record, XlsSheetState& st, XlsReadLimits& limits,
                      XlsWarnings& warnings) {
  if (XlsStatus status; fast_cell(record, st, limits, status)) return status;
  RecordCursor c(record);
  XlsSheet& sheet = st.sheet;
  switch (record.id) {
    case 0x0006:
      return read_formula(st, c, limits);
    case 0x000C: {
      XLS_READ(count, c.u16());
      sheet.calc.iteration_count = count;
      return {};
    }
    case 0x000D: {
      XLS_READ(mode, c.u16());
      sheet.calc.calc_mode = mode == 0        ? XlsCalcSettings::CalcMode::Manual
                             : mode == 0xFFFF ? XlsCalcSettings::CalcMode::AutomaticExceptTables
                                              : XlsCalcSettings::CalcMode::Automatic;
      return {};
    }
    case 0x0010: {
      XLS_READ(v, c.f64());
      sheet.calc.iteration_max_change = v;
      return {};
    }
    case 0x0011: {
      XLS_READ(v, c.u16());
      sheet.calc.iterate = v == 1;
      return {};
    }
    case 0x001C: {
      auto ok = read_note(st, c, limits);
      if (!ok) return std::unexpected(ok.error());
      if (!*ok) warnings.push(XlsWarningKind::ObjectsUnreadable);
      return {};
    }
    case 0x005D:
      if (!read_obj(st, c, warnings)) warnings.push(XlsWarningKind::ObjectsUnreadable);
      return {};
    case 0x007D: {
      XLS_READ(first, c.u16());
      XLS_READ(last, c.u16());
      XLS_READ(width, c.u16());
      XLS_READ(xf, c.u16());
      XLS_READ(flags, c.u16());
      XlsColumnInfo info;
      info.format = xls_cell_format(st, xf);
      info.size = width;
      info.custom_size = (flags & 0x0002) != 0;
      info.hidden = (flags & 0x0001) != 0;
      info.collapsed = (flags & 0x1000) != 0;
      info.outline_level = std::uint8_t((flags >> 8) & 0x7);
      for (std::uint32_t col = first; col <= std::min<std::uint32_t>(last, 255); ++col)
        st.columns[col] = info;
      return {};
    }
    case 0x009D:
      st.autofilter_present = true;
      return {};
    case 0x00B0:
      warnings.push(XlsWarningKind::PivotTablesNotRead);
      return {};
    case 0x00BD:
      return read_rk_cells(st, c, limits, true);
    case 0x00BE:
      return read_rk_cells(st, c, limits, false);
    case 0x00D6:
    case 0x0204: {
      XLS_READ(row, c.u16());
      XLS_READ(col, c.u16());
      XLS_READ(xf, c.u16());
      auto text = read_xl_unicode_string(c);
      if (!text) return std::unexpected(text.error());
      XLS_TRY(count_text_bytes(limits, text->size()));
      return xls_store_cell(st, limits, row, col, xf, base::SharedText(*text));
    }
    case 0x00E5:
      return read_merged(st, c);
    case 0x00EC:
      if (st.drawing.size() < kMaxDrawingBytes) {
        std::vector<std::uint8_t> body = c.rest();
        st.drawing.insert(st.drawing.end(), body.begin(), body.end());
      }
      return {};
    case 0x00FD: {
      XLS_READ(row, c.u16());
      XLS_READ(col, c.u16());
      XLS_READ(xf, c.u16());
      XLS_READ(index, c.u32());
      const auto& sst = *st.globals.shared_strings;
      if (index >= sst.size()) {
        warnings.push(XlsWarningKind::MissingSharedStrings);
        return {};
      }
      return xls_store_cell(st, limits, row, col, xf, sst[index]);
    }
    case 0x01B0:
      xls_read_condfmt(st, c, warnings);
      return {};
    case 0x01B1:
      xls_read_cf(st, c, warnings);
      return {};
    case 0x01B2:
      xls_read_dval(st, c);
      return {};
    case 0x01B6: {
      auto ok = read_txo(st, record, c, limits);
      if (!ok) return std::unexpected(ok.error());
      if (!*ok) warnings.push(XlsWarningKind::ObjectsUnreadable);
      return {};
    }
    case 0x01B8:
      warnings.push(XlsWarningKind::HyperlinksNotRead);
      return {};
    case 0x01BE:
      return xls_read_dv(st, c, limits, warnings);
    case 0x0201: {
      XLS_READ(row, c.u16());
      XLS_READ(col, c.u16());
      XLS_READ(xf, c.u16());
      return xls_store_cell(st, limits, row, col, xf, XlsValue{});
    }
    case 0x0203: {
      XLS_READ(row, c.u16());
      XLS_READ(col, c.u16());
      XLS_READ(xf, c.u16());
      XLS_READ(v, c.f64());
      return xls_store_cell(st, limits, row, col, xf, decode_number(v));
    }
    case 0x0205: {
      XLS_READ(row, c.u16());
      XLS_READ(col, c.u16());
      XLS_READ(xf, c.u16());
      XLS_READ(v, c.u8());
      XLS_READ(is_error, c.u8());
      return xls_store_cell(st, limits, row, col, xf,
                            is_error == 0 ? XlsValue(v != 0) : XlsValue(biff_error_kind(v)));
    }
    case 0x0207: {
      if (!st.pending_string) return {};
      const std::size_t index = *st.pending_string;
      st.pending_string.reset();
      auto text = read_xl_unicode_string(c);
      if (!text) return std::unexpected(text.error());
      XLS_TRY(count_text_bytes(limits, text->size()));
      st.sheet.cells[index].value = base::SharedText(*text);
      return {};
    }
    case 0x0208: {
      XLS_READ(row, c.u16());
      XLS_TRY(c.skip(4));
      XLS_READ(height, c.u16());
      XLS_TRY(c.skip(4));
      XLS_READ(flags, c.u32());
      XlsRowInfo info;
      if (flags & 0x80) info.format = xls_cell_format(st, std::uint16_t((flags >> 16) & 0x0FFF));
      info.size = height & 0x7FFF;
      info.custom_size = (flags & 0x40) != 0;
      info.hidden = (flags & 0x20) != 0;
      info.collapsed = (flags & 0x10) != 0;
      info.outline_level = std::uint8_t(flags & 0x7);
      if (st.rows.empty()) st.rows.resize(65536);
      st.rows[row] = info;
      return {};
    }
    case 0x0221: {
      XLS_READ(r1, c.u16());
      XLS_READ(r2, c.u16());
      XLS_READ(c1, c.u8());
      XLS_READ(c2, c.u8());
      XLS_TRY(c.skip(6));
      auto field = read_formula_and_extra(c);
      if (!field) return std::unexpected(field.error());
      if (!st.last_formula_cell) return {};
      XlsArrayFormula a;
      a.range = {r1, c1, std::max<std::uint32_t>(r1, r2), std::max<std::uint32_t>(c1, c2)};
      a.tokens = std::move(field->tokens);
      a.extra = std::move(field->extra);
      st.array_formulas[xls_cell_key(st.last_formula_cell->first, st.last_formula_cell->second)] =
          std::move(a);
      return {};
    }
    case 0x0225: {
      XLS_READ(flags, c.u16());
      XLS_READ(height, c.u16());
      if (height != 0 && (flags & 0x0002) == 0) sheet.default_row_height = height;
      return {};
    }
    case 0x0236:
      warnings.push(XlsWarningKind::DataTablesNotRead);
      return {};
    case 0x023E: {
      if (record.size() < 10) return {};
      XLS_READ(flags, c.u16());
      sheet.view = XlsViewFlags{(flags & 0x01) != 0, (flags & 0x02) != 0, (flags & 0x04) != 0,
                                (flags & 0x10) != 0, (flags & 0x40) != 0};
      return {};
    }
    case 0x027E: {
      XLS_READ(row, c.u16());
      XLS_READ(col, c.u16());
      XLS_READ(xf, c.u16());
      XLS_READ(rk, c.u32());
      return xls_store_cell(st, limits, row, col, xf, decode_number(xls_rk_number(rk)));
    }
    case 0x04BC: {
      XLS_TRY(c.skip(8));
      auto field = read_formula_and_extra(c);
      if (!field) return std::unexpected(field.error());
      if (!st.last_formula_cell) return {};
      st.shared_formulas[xls_cell_key(st.last_formula_cell->first, st.last_formula_cell->second)] =
          std::move(*field);
      return {};
    }
    case 0x0879:
      warnings.push(XlsWarningKind::NewerConditionalFormats);
      return {};
    default:
      return {};
  }
}

}  // namespace

double xls_rk_number(std::uint32_t rk) {
  double v;
  if (rk & 2) {
    v = double(std::int32_t(rk) >> 2);
  } else {
    v = std::bit_cast<double>(std::uint64_t(rk & 0xFFFFFFFCu) << 32);
  }
  if (rk & 1) v /= 100;
  return v;
}

void XlsSheetState::add_failure(std::string_view phrase) {
  if (failure_set.insert(std::string(phrase)).second) formula_failures.emplace_back(phrase);
}

void XlsSheetState::finish_cells() {
  auto& cells = sheet.cells;
  if (!cells_sorted) {
    // Sorting indices and moving each cell once keeps the cells themselves out of swaps.
    std::vector<std::uint32_t> order(cells.size());
    for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
      return std::pair{cells[a].row, cells[a].col} < std::pair{cells[b].row, cells[b].col};
    });
    std::vector<XlsCell> sorted;
    sorted.reserve(cells.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
      // Of equal keys the later record wins: keep the last of each run.
      if (i + 1 < order.size() && cells[order[i + 1]].row == cells[order[i]].row &&
          cells[order[i + 1]].col == cells[order[i]].col)
        continue;
      sorted.push_back(std::move(cells[order[i]]));
    }
    cells = std::move(sorted);
    cells_sorted = true;
  }
  pending_string.reset();
  sheet.columns.clear();
  for (std::uint32_t col = 0; col < kGridColumns; ++col)
    if (columns[col]) sheet.columns.emplace_back(col, *columns[col]);
  sheet.rows.clear();
  for (std::uint32_t row = 0; row < rows.size(); ++row)
    if (rows[row]) sheet.rows.emplace_back(row, *rows[row]);
  rows = {};
}

std::optional<std::uint16_t> xls_cell_format(const XlsSheetState& state, std::uint16_t xf) {
  const auto& flags = *state.globals.default_style;
  if (xf < flags.size() && !flags[xf]) return xf;
  return std::nullopt;
}

XlsStatus xls_store_cell(XlsSheetState& st, XlsReadLimits& limits, std::uint32_t row,
                         std::uint32_t col, std::uint16_t xf, XlsValue value) {
  if (col >= kGridColumns) {
    ++st.outside_grid;
    return {};
  }
  const auto format = xls_cell_format(st, xf);
  if (value.index() == 0 && !format) return {};
  XLS_TRY(count_cell(limits));
  XlsCell cell;
  cell.row = row;
  cell.col = col;
  cell.value = std::move(value);
  cell.format = format;
  put_cell(st, std::move(cell));
  return {};
}

void xls_set_cell_formula(XlsSheetState& st, XlsCell& cell, std::span<const std::uint8_t> tokens,
                          std::span<const std::uint8_t> extra, XlsFormulaMode mode,
                          std::optional<XlsCellRange> array_range) {
  if (const char* reason = xls_decode_formula_into(st.scratch, tokens, extra, cell.row, cell.col,
                                                   mode, *st.globals.context)) {
    st.add_failure(reason);
    return;
  }
  st.text_scratch.clear();
  xls_formula_to_text(st.text_scratch, st.scratch);
  cell.formula = base::SharedText(st.text_scratch);
  if (array_range) {
    cell.array = std::uint32_t(st.sheet.array_ranges.size());
    st.sheet.array_ranges.push_back(*array_range);
  }
}

std::optional<std::string> xls_formula_text_at(XlsSheetState& st,
                                               std::span<const std::uint8_t> tokens,
                                               std::uint32_t row, std::uint32_t col) {
  if (xls_decode_formula_into(st.scratch, tokens, {}, row, col, XlsFormulaMode::Cell,
                              *st.globals.context))
    return std::nullopt;
  return xls_formula_text(st.scratch);
}

XlsStatus xls_read_sheet_record(const BiffRecord& record, XlsSheetState& state,
                                XlsReadLimits& limits, XlsWarnings& warnings) {
  switch (record.id) {
    case 0x0207:
    case 0x0221:
    case 0x0236:
    case 0x04BC:
      break;
    default:
      state.pending_string.reset();
  }
  return read_record(record, state, limits, warnings);
}

}  // namespace vexil::xls

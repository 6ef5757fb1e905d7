#include "tabulorix/xlsx/write/worksheet_writer.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <limits>
#include <span>
#include <unordered_set>

#include "base/a1.h"
#include "base/utf8.h"
#include "tabulorix/core/references.h"
#include "tabulorix/xlsx/formula/package_formula.h"
#include "tabulorix/xlsx/read/part_xml.h"
#include "tabulorix/xlsx/write/comments_writer.h"
#include "tabulorix/xlsx/write/package_parts.h"
#include "tabulorix/xlsx/write/rules_writer.h"
#include "tabulorix/xlsx/write/sheet_elements.h"
#include "tabulorix/xlsx/write/styles_writer.h"
#include "tabulorix/xlsx/write/table_writer.h"
#include "vexil/xlsx/attrs.h"
#include "vexil/xlsx/escapes.h"
#include "vexil/xml/write.h"

namespace tabulorix::xlsx {
namespace {

using vexil::xml::xml_escape_attr_into;
using vexil::xml::xml_escape_text_into;

constexpr std::uint32_t kLastRow = 1'048'575;
constexpr std::uint32_t kColumns = 16'384;

void append_unsigned(std::string& out, std::uint64_t v) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

void write_cell_ref(std::string& out, std::uint32_t row, std::uint32_t col) {
  base::a1_write_column_letters(col, out);
  append_unsigned(out, std::uint64_t{row} + 1);
}

std::string cell_ref(std::uint32_t row, std::uint32_t col) {
  std::string out;
  write_cell_ref(out, row, col);
  return out;
}

std::string range_text(const core::RangeRef& r) {
  std::string out = cell_ref(r.start.row, r.start.col);
  if (r.start != r.end) out += ":" + cell_ref(r.end.row, r.end.col);
  return out;
}

// Errors the file format cannot name are written as #VALUE!; a circular reference holds 0.
std::string_view file_error_literal(core::ErrorKind kind) {
  switch (kind) {
    case core::ErrorKind::Null:
    case core::ErrorKind::Div0:
    case core::ErrorKind::Value:
    case core::ErrorKind::Ref:
    case core::ErrorKind::Name:
    case core::ErrorKind::Num:
    case core::ErrorKind::NA:
    case core::ErrorKind::GettingData:
      return core::error_literal(kind);
    default:
      return "#VALUE!";
  }
}

// How a cell's value is written: its `t` attribute and the text of its `v` element.
struct ValueOut {
  enum class What : std::uint8_t { None, Number, Literal, SharedIndex, SharedText, Text };
  std::string_view type;  // " t=\"…\"" or empty
  What what = What::None;
  double number = 0;
  std::string_view literal;  // also the text of Text
  std::uint32_t index = 0;
};

// `later`: a shared string is left unnumbered (SharedText) for the caller.
ValueOut value_out(const core::Value& value, bool formula, SharedStringTable& strings, bool later) {
  switch (value.kind()) {
    case core::ValueKind::Number:
      return {{}, ValueOut::What::Number, value.as_number(), {}, 0};
    case core::ValueKind::Bool:
      return {" t=\"b\"", ValueOut::What::Literal, 0, value.as_bool() ? "1" : "0", 0};
    case core::ValueKind::Error:
      if (value.as_error() == core::ErrorKind::Circ)
        return {{}, ValueOut::What::Literal, 0, "0", 0};
      return {" t=\"e\"", ValueOut::What::Literal, 0, file_error_literal(value.as_error()), 0};
    case core::ValueKind::Text:
      if (formula) return {" t=\"str\"", ValueOut::What::Text, 0, value.as_text(), 0};
      if (later) return {" t=\"s\"", ValueOut::What::SharedText, 0, value.as_text(), 0};
      return {" t=\"s\"",
              ValueOut::What::SharedIndex,
              0,
              {},
              intern_shared_string(strings, value.as_text())};
    case core::ValueKind::Array: {
      // An array stored in one cell shows its first element.
      if (const core::Value* first = value.as_array().at(0, 0))
        return value_out(*first, formula, strings, later);
      return {};
    }
    case core::ValueKind::Empty:
      break;
  }
  return {};
}

void append_value(std::string& out, const ValueOut& v) {
  out += "<v>";
  switch (v.what) {
    case ValueOut::What::Number:
      vexil::xlsx::xlsx_append_number_text(out, v.number);
      break;
    case ValueOut::What::Literal:
      out += v.literal;
      break;
    case ValueOut::What::SharedIndex:
      append_unsigned(out, v.index);
      break;
    case ValueOut::What::Text:
      xml_escape_text_into(out, vexil::xlsx::ooxml_encode_escapes(v.literal));
      break;
    case ValueOut::What::None:
    case ValueOut::What::SharedText:
      break;
  }
  out += "</v>";
}

// A cell the file would hold as an empty record is left out: readers drop it anyway.
std::uint32_t xf_index(const WorksheetWriteState& state, std::uint32_t style) {
  return style < state.xf_of_style.size() ? state.xf_of_style[style] : 0;
}

bool cell_is_written(const model::Cell& cell, const WorksheetWriteState& state) {
  if (cell.formula || cell.py || xf_index(state, cell.style) != 0) return true;
  const core::Value* v = &cell.value;
  while (v && v->is_array()) v = v->as_array().at(0, 0);
  return v && !v->is_empty();
}

// The package text of a formula; cells sharing one formula object convert it once.
const std::string& formula_text(const model::CellFormula& f, WorksheetWriteState& state) {
  if (state.last_formula != &f) {
    state.last_formula = &f;
    state.last_formula_text = cell_formula_to_ooxml(f);
    if (!state.last_formula_text.empty() && state.last_formula_text.front() == '=')
      state.last_formula_text.erase(0, 1);
  }
  return state.last_formula_text;
}

// A number that is known only once the blocks are joined in cell order: a shared string's
// index, or a Python cell's script number, to be put at `offset` of the block's text.
struct PendingNumber {
  std::size_t offset;
  std::string_view text;  // the shared string, or the script's code
  bool python = false;
};

void write_cell(std::string& out, const model::Sheet& sheet, std::uint32_t row, std::uint32_t col,
                const model::Cell& cell, WorksheetWriteState& state,
                std::vector<PendingNumber>& pending) {
  out += "<c r=\"";
  write_cell_ref(out, row, col);
  out += '"';
  const std::uint32_t style = xf_index(state, cell.style);
  if (style != 0) {
    out += " s=\"";
    append_unsigned(out, style);
    out += '"';
  }
  const model::CellFormula* f = cell.formula.get();
  const model::PyCode* py = f ? nullptr : cell.py.get();
  const ValueOut value = value_out(cell.value, f || py, state.shared_strings, true);
  out += value.type;
  if (py) {
    // The script goes to the Python part; the formula names it by its number there.
    const auto area = sheet.spill_areas.find({row, col});
    const bool spills = area != sheet.spill_areas.end() && area->second.start != area->second.end;
    if (spills) {
      out += " cm=\"1\"";
      state.uses_dynamic_arrays = true;
      state.full_calc_on_load = true;
    }
    if (cell.value.is_empty()) state.full_calc_on_load = true;
    out += '>';
    out += spills ? "<f t=\"array\" ref=\"" + range_text(area->second) + "\">" : std::string("<f>");
    out += "_xlfn._xlws.PY(";
    pending.push_back({out.size(), py->code, true});
    out += py->object ? ",1)</f>" : ",0)</f>";
    if (value.what != ValueOut::What::None) append_value(out, value);
    out += "</c>";
    return;
  }
  if (!f) {
    if (value.what == ValueOut::What::None) {
      out += "/>";
      return;
    }
    out += '>';
    if (value.what == ValueOut::What::SharedText) {
      out += "<v>";
      pending.push_back({out.size(), value.literal});
      out += "</v>";
    } else {
      append_value(out, value);
    }
    out += "</c>";
    return;
  }
  std::optional<core::RangeRef> range;  // of an array formula
  if (f->array) {
    range = f->array;
  } else if (f->dynamic) {
    range = core::RangeRef{{row, col}, {row, col}};
    if (const auto it = sheet.spill_areas.find({row, col}); it != sheet.spill_areas.end())
      range = it->second;
    out += " cm=\"1\"";
    state.uses_dynamic_arrays = true;
  }
  // The model keeps no cached values for the other cells of an array formula's range, so a
  // reader must calculate them on load.
  const bool spread = f->array || (f->dynamic && sheet.spill_areas.contains({row, col}));
  if (cell.value.is_empty() || (spread && range->start != range->end))
    state.full_calc_on_load = true;
  out += '>';
  out += range ? "<f t=\"array\" ref=\"" + range_text(*range) + "\">" : std::string("<f>");
  xml_escape_text_into(out, formula_text(*f, state));
  out += "</f>";
  if (value.what != ValueOut::What::None) append_value(out, value);
  out += "</c>";
}

std::string number_text(double x) { return xlsx_format_number(x); }

void write_row_start(std::string& out, std::uint32_t row, const model::LineInfo* info,
                     const WorksheetWriteState& state, bool empty) {
  out += "<row r=\"";
  append_unsigned(out, std::uint64_t{row} + 1);
  out += '"';
  if (info) {
    if (info->style && xf_index(state, *info->style) != 0)
      out += fmt::format(" s=\"{}\" customFormat=\"1\"", xf_index(state, *info->style));
    if (info->size) {
      const double points = std::round(std::max(0.0, double{*info->size}) * 0.75 * 100) / 100;
      out += " ht=\"" + number_text(points) + "\" customHeight=\"1\"";
    }
    if (info->hidden) out += " hidden=\"1\"";
    if (info->outline) out += fmt::format(" outlineLevel=\"{}\"", std::min<int>(info->outline, 7));
    if (info->collapsed) out += " collapsed=\"1\"";
  }
  out += empty ? "/>" : ">";
}

// Rules that cite other sheets, data bar twins and sparklines.
std::string extension_list(const model::Sheet& s, const std::string& x14_rules) {
  if (x14_rules.empty() && s.sparklines.empty()) return {};
  constexpr std::string_view kX14 =
      "xmlns:x14=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/main\"";
  std::string out = "<extLst>";
  if (!x14_rules.empty())
    out += fmt::format(
        "<ext uri=\"{{78C0D931-6437-407d-A8EE-F0AAD7539E65}}\" {}><x14:conditionalFormattings>{}"
        "</x14:conditionalFormattings></ext>",
        kX14, x14_rules);
  if (!s.sparklines.empty()) {
    out += fmt::format(
        "<ext uri=\"{{05C60535-1F16-4fd2-B633-F4F36F0B64E0}}\" {}><x14:sparklineGroups "
        "xmlns:xm=\"http://schemas.microsoft.com/office/excel/2006/main\">",
        kX14);
    for (const model::Sparkline& line : s.sparklines) {
      out += "<x14:sparklineGroup displayEmptyCellsAs=\"gap\"";
      if (line.kind == model::SparklineKind::Column) out += " type=\"column\"";
      if (line.kind == model::SparklineKind::WinLoss) out += " type=\"stacked\"";
      if (line.markers) out += " markers=\"1\"";
      out += "><x14:colorSeries";
      out += line.color.is_auto() ? std::string(" rgb=\"FF376092\"") : color_attrs(line.color);
      const std::string source = line.source.find('!') != std::string::npos
                                     ? line.source
                                     : core::quote_sheet_name(s.name) + "!" + line.source;
      out += "/><x14:sparklines><x14:sparkline><xm:f>";
      xml_escape_text_into(out, source);
      out += "</xm:f><xm:sqref>" + cell_ref(line.cell.row, line.cell.col) +
             "</xm:sqref></x14:sparkline></x14:sparklines></x14:sparklineGroup>";
    }
    out += "</x14:sparklineGroups></ext>";
  }
  return out + "</extLst>";
}

bool col_info_equal(const model::LineInfo& a, const model::LineInfo& b) {
  return a.hidden == b.hidden && a.outline == b.outline && a.collapsed == b.collapsed &&
         a.custom == b.custom && a.size == b.size && a.style == b.style;
}

std::string sheet_views(const model::Sheet& s, bool active_tab) {
  std::string out = "<sheetViews><sheetView";
  if (s.show_formulas) out += " showFormulas=\"1\"";
  if (!s.show_gridlines) out += " showGridLines=\"0\"";
  if (!s.show_headings) out += " showRowColHeaders=\"0\"";
  if (!s.show_zeros) out += " showZeros=\"0\"";
  if (s.right_to_left) out += " rightToLeft=\"1\"";
  if (active_tab) out += " tabSelected=\"1\"";
  if (!s.show_outline_symbols) out += " showOutlineSymbols=\"0\"";
  if (s.view == model::SheetViewMode::pageLayout) out += " view=\"pageLayout\"";
  if (s.view == model::SheetViewMode::pageBreakPreview) out += " view=\"pageBreakPreview\"";
  const bool frozen = s.freeze && (s.freeze->first != 0 || s.freeze->second != 0);
  if (!s.freeze && s.view_top_left != core::CellRef{})
    out += " topLeftCell=\"" + cell_ref(s.view_top_left.row, s.view_top_left.col) + "\"";
  if (s.zoom != 100 && s.zoom >= 10 && s.zoom <= 400)
    out += fmt::format(" zoomScale=\"{0}\" zoomScaleNormal=\"{0}\"", s.zoom);
  out += " workbookViewId=\"0\">";
  std::string_view pane;
  if (frozen) {
    const auto [r, c] = *s.freeze;
    out += "<pane";
    if (c > 0) out += fmt::format(" xSplit=\"{}\"", c);
    if (r > 0) out += fmt::format(" ySplit=\"{}\"", r);
    out += " topLeftCell=\"" +
           cell_ref(std::min(std::max(s.view_top_left.row, r), kLastRow),
                    std::min(std::max(s.view_top_left.col, c), kColumns - 1)) +
           "\"";
    pane = r == 0 ? "topRight" : c == 0 ? "bottomLeft" : "bottomRight";
    out += fmt::format(" activePane=\"{}\" state=\"frozen\"/>", pane);
  }
  out += "<selection";
  if (!pane.empty()) out += fmt::format(" pane=\"{}\"", pane);
  const std::string active = cell_ref(s.view_active.row, s.view_active.col);
  out += " activeCell=\"" + active + "\" sqref=\"" + active + "\"/></sheetView></sheetViews>";
  return out;
}

// A cell position that the store alone does not give: a table header text (it wins over what
// the store holds) or a value spilled by an array formula.
struct SheetExtra {
  core::CellRef at;
  const core::Value* value = nullptr;
  bool header = false;
};

struct RowsInput {
  const model::Sheet& sheet;
  const std::vector<std::uint32_t>& xf_of_style;
  const std::vector<SheetExtra>& extras;
};

// The printed rows of one block. A shared string's number is not known yet: its position in
// `text` and its text are kept, and the number is put in when the blocks are joined.
struct RowBlock {
  std::string text;
  std::vector<PendingNumber> pending;
  bool full_calc_on_load = false;
  bool uses_dynamic_arrays = false;
  std::uint32_t min_row = UINT32_MAX, max_row = 0, min_col = UINT32_MAX, max_col = 0;
};

void write_row_block(const RowsInput& in, std::uint32_t first, std::uint32_t last,
                     RowBlock& block) {
  const model::Sheet& s = in.sheet;
  WorksheetWriteState state;  // this block's own flags and formula cache
  state.xf_of_style = in.xf_of_style;
  std::string& data = block.text;
  auto row_record = s.rows.lower_bound(first);
  auto flush_records_before = [&](std::uint64_t row) {
    for (; row_record != s.rows.end() && row_record->first < row; ++row_record)
      if (row_record->first <= kLastRow)
        write_row_start(data, row_record->first, &row_record->second, state, true);
  };
  std::optional<std::uint32_t> open_row;
  const auto emit = [&](std::uint32_t r, std::uint32_t c, const model::Cell& cell) {
    if (r > kLastRow || c >= kColumns || !cell_is_written(cell, state)) return;
    if (open_row != r) {
      if (open_row) data += "</row>";
      flush_records_before(r);
      const model::LineInfo* info = nullptr;
      if (row_record != s.rows.end() && row_record->first == r) {
        info = &row_record->second;
        ++row_record;
      }
      write_row_start(data, r, info, state, false);
      open_row = r;
    }
    block.min_row = std::min(block.min_row, r);
    block.max_row = std::max(block.max_row, r);
    block.min_col = std::min(block.min_col, c);
    block.max_col = std::max(block.max_col, c);
    write_cell(data, s, r, c, cell, state, block.pending);
  };
  const auto by_position = [](const SheetExtra& e, const core::CellRef& at) { return e.at < at; };
  auto extra =
      std::lower_bound(in.extras.begin(), in.extras.end(), core::CellRef{first, 0}, by_position);
  const auto extras_end = std::lower_bound(
      in.extras.begin(), in.extras.end(),
      last == kLastRow ? core::CellRef{UINT32_MAX, UINT32_MAX} : core::CellRef{last + 1, 0},
      by_position);
  const auto emit_extra = [&](const SheetExtra& e, const model::Cell* stored) {
    if (!e.header && stored && model::cell_has_content(*stored)) {
      emit(e.at.row, e.at.col, *stored);
      return;
    }
    model::Cell cell;
    if (stored) cell.style = stored->style;
    cell.value = *e.value;
    emit(e.at.row, e.at.col, cell);
  };
  model::walk_cells_in(s.cells, {{first, 0}, {last, kColumns - 1}},
                       [&](std::uint32_t r, std::uint32_t c, const model::Cell& cell) {
                         const core::CellRef at{r, c};
                         for (; extra != extras_end && extra->at < at; ++extra)
                           emit_extra(*extra, nullptr);
                         if (extra != extras_end && extra->at == at) {
                           emit_extra(*extra, &cell);
                           ++extra;
                         } else {
                           emit(r, c, cell);
                         }
                         return true;
                       });
  for (; extra != extras_end; ++extra) emit_extra(*extra, nullptr);
  if (open_row) data += "</row>";
  flush_records_before(last == kLastRow ? std::uint64_t{UINT32_MAX} + 1 : std::uint64_t{last} + 1);
  block.full_calc_on_load = state.full_calc_on_load;
  block.uses_dynamic_arrays = state.uses_dynamic_arrays;
}

}  // namespace

std::uint32_t intern_shared_string(SharedStringTable& table, std::string_view text) {
  ++table.count;
  if (const auto it = table.index.find(text); it != table.index.end()) return it->second;
  const auto id = static_cast<std::uint32_t>(table.texts.size());
  table.index.emplace(table.texts.emplace_back(text), id);
  return id;
}

namespace {

void write_text_element(std::string& out, std::string_view text) {
  const std::string t = vexil::xlsx::ooxml_encode_escapes(text);
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n'; };
  const bool keep_space =
      !t.empty() && (space(t.front()) || space(t.back()) || t.find('\n') != std::string::npos);
  out += keep_space ? "<t xml:space=\"preserve\">" : "<t>";
  xml_escape_text_into(out, t);
  out += "</t>";
}

// The furigana runs kept for a text, and their display settings.
void write_phonetic(std::string& out, std::string_view text, const model::PhoneticString& p) {
  const auto length = static_cast<std::uint32_t>(
      std::min<std::size_t>(base::utf16_length(text), std::numeric_limits<std::uint32_t>::max()));
  for (const model::PhoneticRun& run : p.runs) {
    const std::uint32_t end = std::min(run.end, length);
    if (run.start >= end || run.text.empty()) continue;
    out += fmt::format("<rPh sb=\"{}\" eb=\"{}\">", run.start, end);
    write_text_element(out, run.text);
    out += "</rPh>";
  }
  if (!p.props) return;
  out += fmt::format("<phoneticPr fontId=\"{}\"", p.props->font_id);
  static constexpr std::string_view kKinds[] = {"Hiragana", "noConversion", "halfwidthKatakana",
                                                "fullwidthKatakana"};
  static constexpr std::string_view kAlignments[] = {"left", "center", "noControl", "distributed"};
  const auto one_of = [](const std::optional<std::string>& v, const auto& list) {
    return v && std::find(std::begin(list), std::end(list), *v) != std::end(list);
  };
  if (one_of(p.props->kind, kKinds)) out += " type=\"" + *p.props->kind + "\"";
  if (one_of(p.props->alignment, kAlignments)) out += " alignment=\"" + *p.props->alignment + "\"";
  out += "/>";
}

}  // namespace

std::string write_shared_strings_part(const SharedStringTable& table,
                                      std::span<const model::PhoneticString> phonetics) {
  // A text kept twice takes its later runs.
  base::FlatMap<std::string_view, const model::PhoneticString*> phonetic_of;
  for (const model::PhoneticString& p : phonetics) phonetic_of[p.text] = &p;
  std::string out(kXmlDeclaration);
  out += fmt::format(
      "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" count=\"{}\" "
      "uniqueCount=\"{}\">",
      table.count, table.texts.size());
  for (const std::string& text : table.texts) {
    out += "<si>";
    write_text_element(out, text);
    if (!phonetic_of.empty())
      if (const auto it = phonetic_of.find(text); it != phonetic_of.end())
        write_phonetic(out, text, *it->second);
    out += "</si>";
  }
  out += "</sst>";
  return out;
}

double column_width_chars(double pixels_in) {
  float pf = std::round(static_cast<float>(std::max(pixels_in, 0.0)));
  pf = std::min(pf, 1790.0f);
  const double p = pf;
  const double n = p > 12 ? std::trunc((p - 5) / 7 * 100 + 0.5) / 100 : p / 12;
  double w = std::trunc((n * 7 + 5) / 7 * 256) / 256;
  bool stands;
  if (w > 0 && std::isfinite(w)) {
    const float q = static_cast<float>(std::trunc((std::min(w, 255.0) * 256 + 18) / 256 * 7));
    stands = q == pf;
  } else {
    stands = p == 0;
  }
  if (!stands) w = std::max(0.0, std::ceil(p * 256 / 7 - 18)) / 256;
  return w;
}

std::string write_worksheet(const model::Workbook& workbook, std::size_t index, bool active_tab,
                            WorksheetWriteState& state, RelationshipList& relationships) {
  if (index >= workbook.sheets.size()) return {};
  const model::Sheet& s = *workbook.sheets[index];
  if (state.xf_of_style.empty()) state.xf_of_style = style_xf_map(workbook.styles);
  const std::vector<model::Table> tables = tables_to_write(s);
  std::vector<std::vector<std::string>> column_names;
  for (const model::Table& t : tables) column_names.push_back(table_column_names(t));

  // Table header texts and values spilled by array formulas join the stored cells in cell
  // order; a header text wins over both.
  std::vector<core::Value> header_values;
  std::vector<SheetExtra> extras;
  {
    std::vector<std::pair<core::CellRef, std::size_t>> headers;
    for (std::size_t t = 0; t < tables.size(); ++t) {
      const model::Table& table = tables[t];
      if (!table.header_row) continue;
      for (std::size_t i = 0; i < column_names[t].size(); ++i) {
        const std::uint64_t col = std::uint64_t{table.range.start.col} + i;
        if (col >= kColumns) break;
        headers.push_back(
            {{table.range.start.row, static_cast<std::uint32_t>(col)}, header_values.size()});
        header_values.push_back(core::Value::text(column_names[t][i]));
      }
    }
    std::stable_sort(headers.begin(), headers.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    auto h = headers.begin();
    auto sv = s.spill_values.begin();
    while (h != headers.end() || sv != s.spill_values.end()) {
      const bool header_first =
          sv == s.spill_values.end() || (h != headers.end() && !(sv->first < h->first));
      if (header_first) {
        const bool both = sv != s.spill_values.end() && sv->first == h->first;
        if (extras.empty() || extras.back().at != h->first)
          extras.push_back({h->first, &header_values[h->second], true});
        ++h;
        if (both) ++sv;
      } else {
        extras.push_back({sv->first, &sv->second, false});
        ++sv;
      }
    }
  }

  // sheetData first: the dimension is known only once it is printed. Rows are printed in
  // blocks, on the pool's threads when it has some; shared strings are numbered afterwards in
  // cell order, so the numbers do not depend on which block finished first.
  std::uint32_t last_row = 0;
  if (const auto extent = model::cell_store_extent(s.cells)) last_row = extent->end.row;
  if (!s.rows.empty()) last_row = std::max(last_row, std::prev(s.rows.end())->first);
  if (!extras.empty()) last_row = std::max(last_row, extras.back().at.row);
  last_row = std::min(last_row, kLastRow);
  const std::uint32_t per_block = std::max<std::uint32_t>(state.rows_per_block, 1);
  const std::size_t block_count = last_row / per_block + 1;
  std::vector<RowBlock> blocks(block_count);
  const RowsInput input{s, state.xf_of_style, extras};
  std::atomic<std::size_t> blocks_left = block_count;
  for (std::size_t b = 0; b < block_count; ++b) {
    const auto first = static_cast<std::uint32_t>(b * per_block);
    // The last block runs to the end of the grid.
    const std::uint32_t last = b + 1 == block_count ? kLastRow : first + (per_block - 1);
    auto job = [&, b, first, last] {
      write_row_block(input, first, last, blocks[b]);
      --blocks_left;
    };
    if (state.pool)
      state.pool->submit(job, true);
    else
      job();
  }
  if (state.pool) state.pool->help_until([&] { return blocks_left.load() == 0; });

  std::size_t data_size = 0;
  std::uint32_t min_row = UINT32_MAX, max_row = 0, min_col = UINT32_MAX, max_col = 0;
  for (const RowBlock& block : blocks) {
    data_size += block.text.size() + block.pending.size() * 6;
    state.full_calc_on_load = state.full_calc_on_load || block.full_calc_on_load;
    state.uses_dynamic_arrays = state.uses_dynamic_arrays || block.uses_dynamic_arrays;
    if (block.min_row != UINT32_MAX) {
      min_row = std::min(min_row, block.min_row);
      max_row = std::max(max_row, block.max_row);
      min_col = std::min(min_col, block.min_col);
      max_col = std::max(max_col, block.max_col);
    }
  }

  std::string out(kXmlDeclaration);
  out +=
      "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">";
  const bool fit = s.print.fit_to.has_value();
  if (!s.summary_below || !s.summary_right || s.tab_color || fit) {
    out += "<sheetPr>";
    if (s.tab_color) out += "<tabColor" + color_attrs(*s.tab_color) + "/>";
    if (!s.summary_below || !s.summary_right) {
      out += "<outlinePr";
      if (!s.summary_below) out += " summaryBelow=\"0\"";
      if (!s.summary_right) out += " summaryRight=\"0\"";
      out += "/>";
    }
    if (fit) out += "<pageSetUpPr fitToPage=\"1\"/>";
    out += "</sheetPr>";
  }
  out += "<dimension ref=\"";
  out += min_row == UINT32_MAX ? std::string("A1")
                               : range_text({{min_row, min_col}, {max_row, max_col}});
  out += "\"/>";
  out += sheet_views(s, active_tab);

  std::uint8_t outline_rows = 0, outline_cols = 0;
  for (const auto& [r, info] : s.rows) outline_rows = std::max(outline_rows, info.outline);
  for (const auto& [c, info] : s.cols) outline_cols = std::max(outline_cols, info.outline);
  out += "<sheetFormatPr";
  if (std::fabs(s.default_col_width - 64.0f) > 0.01f)
    out += " defaultColWidth=\"" + number_text(column_width_chars(s.default_col_width)) + "\"";
  out += " defaultRowHeight=\"" +
         number_text(std::round(std::max(0.0, double{s.default_row_height}) * 0.75 * 100) / 100) +
         "\"";
  if (std::fabs(s.default_row_height - 20.0f) > 0.01f) out += " customHeight=\"1\"";
  if (outline_rows) out += fmt::format(" outlineLevelRow=\"{}\"", std::min<int>(outline_rows, 7));
  if (outline_cols) out += fmt::format(" outlineLevelCol=\"{}\"", std::min<int>(outline_cols, 7));
  out += "/>";

  std::string cols;
  for (auto it = s.cols.begin(); it != s.cols.end();) {
    if (it->first >= kColumns) break;
    const std::uint32_t first = it->first;
    const model::LineInfo& info = it->second;
    std::uint32_t last = first;
    auto next = std::next(it);
    while (next != s.cols.end() && next->first == last + 1 && next->first < kColumns &&
           col_info_equal(next->second, info)) {
      last = next->first;
      ++next;
    }
    cols += fmt::format("<col min=\"{}\" max=\"{}\" width=\"{}\"", first + 1, last + 1,
                        number_text(column_width_chars(info.size.value_or(s.default_col_width))));
    if (info.style) cols += fmt::format(" style=\"{}\"", xf_index(state, *info.style));
    if (info.hidden) cols += " hidden=\"1\"";
    if (info.size) cols += " customWidth=\"1\"";
    if (info.outline) cols += fmt::format(" outlineLevel=\"{}\"", std::min<int>(info.outline, 7));
    if (info.collapsed) cols += " collapsed=\"1\"";
    cols += "/>";
    it = next;
  }
  if (!cols.empty()) out += "<cols>" + cols + "</cols>";
  const std::string head = std::move(out);
  out = std::string();  // the elements after sheetData
  out += write_protection_elements(s, state.notices);
  if (s.autofilter) {
    // A filter over a table belongs to the table.
    const core::RangeRef& f = s.autofilter->range;
    const auto overlaps = [&](const model::Table& t) {
      const core::RangeRef& r = t.range;
      return std::min(r.start.row, r.end.row) <= std::max(f.start.row, f.end.row) &&
             std::min(f.start.row, f.end.row) <= std::max(r.start.row, r.end.row) &&
             std::min(r.start.col, r.end.col) <= std::max(f.start.col, f.end.col) &&
             std::min(f.start.col, f.end.col) <= std::max(r.start.col, r.end.col);
    };
    if (std::none_of(s.tables.begin(), s.tables.end(), overlaps))
      out += write_autofilter(f, s.autofilter->criteria, state.dxfs);
  }
  out += write_merge_cells(s);
  RuleWriteContext rules{state.dxfs, state.number_formats, state.x14_rule_count};
  std::string x14_rules;
  out += write_sheet_rules(s, rules, x14_rules);
  out += write_hyperlinks(s, relationships);
  out += write_page_setup_elements(s);
  out += state.drawing_element;
  if (!s.comments.empty() && state.parts) {
    // Shape ids come in blocks of 1024 numbered across the save, after those of kept drawings.
    const std::uint64_t id_blocks = s.comments.size() / 1024 + 1;
    const std::uint64_t first = std::min<std::uint64_t>(
        std::uint64_t{state.vml_block_count} + 1 + state.vml_shape_base, UINT32_MAX);
    state.vml_block_count = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(std::uint64_t{state.vml_block_count} + id_blocks, UINT32_MAX));
    std::string idmap = std::to_string(first);
    for (std::uint64_t b = 1; b < id_blocks; ++b) idmap += "," + std::to_string(first + b);
    const std::uint32_t n = ++state.comments_part_count;
    const ThreadIds threads = thread_ids_of_sheet(s, index);
    add_package_part(*state.parts, fmt::format("xl/comments{}.xml", n),
                     write_comments_part(s, threads),
                     "application/vnd.openxmlformats-officedocument.spreadsheetml.comments+xml");
    if (!threads.empty()) {
      add_package_part(*state.parts, fmt::format("xl/threadedComments/threadedComment{}.xml", n),
                       write_threaded_comments_part(s, threads, state.persons),
                       "application/vnd.ms-excel.threadedcomments+xml");
      add_relationship(relationships,
                       "http://schemas.microsoft.com/office/2017/10/relationships/threadedComment",
                       fmt::format("../threadedComments/threadedComment{}.xml", n));
    }
    add_relationship(relationships, "comments", fmt::format("../comments{}.xml", n));
    const std::uint32_t v = ++state.vml_part_count;
    add_default_content_type(*state.parts, "vml",
                             "application/vnd.openxmlformats-officedocument.vmlDrawing");
    add_package_part(*state.parts, fmt::format("xl/drawings/vmlDrawing{}.vml", v),
                     write_note_vml(s, idmap, first * 1024, {}), "");
    out += "<legacyDrawing r:id=\"" +
           add_relationship(relationships, "vmlDrawing",
                            fmt::format("../drawings/vmlDrawing{}.vml", v)) +
           "\"/>";
  }
  if (!tables.empty()) {
    std::unordered_set<std::string> used_names;
    std::string table_parts;
    for (std::size_t t = 0; t < tables.size(); ++t) {
      const std::uint32_t n = ++state.table_part_count;
      const std::uint32_t id = ++state.table_id_count;
      const std::string name = unique_table_name(tables[t].name, used_names, id);
      if (state.parts)
        add_package_part(*state.parts, fmt::format("xl/tables/table{}.xml", n),
                         write_table_part(tables[t], column_names[t], name, id, state.dxfs),
                         "application/vnd.openxmlformats-officedocument.spreadsheetml.table+xml");
      table_parts +=
          "<tablePart r:id=\"" +
          add_relationship(relationships, "table", fmt::format("../tables/table{}.xml", n)) +
          "\"/>";
    }
    out += fmt::format("<tableParts count=\"{}\">{}</tableParts>", tables.size(), table_parts);
  }
  out += extension_list(s, x14_rules);
  out += "</worksheet>";
  // The blocks go straight into the part, each shared string numbered on the way.
  std::string part;
  part.reserve(head.size() + data_size + out.size() + 32);
  part += head;
  const std::size_t data_at = part.size() + 11;
  part += "<sheetData>";
  for (RowBlock& block : blocks) {
    std::size_t at = 0;
    for (const PendingNumber& n : block.pending) {
      part.append(block.text, at, n.offset - at);
      if (n.python) {
        append_unsigned(part, state.python_cells.size());
        state.python_cells.emplace_back(n.text);
      } else {
        append_unsigned(part, intern_shared_string(state.shared_strings, n.text));
      }
      at = n.offset;
    }
    part.append(block.text, at);
    std::string().swap(block.text);
  }
  if (part.size() == data_at) {
    part.resize(data_at - 11);
    part += "<sheetData/>";
  } else {
    part += "</sheetData>";
  }
  part += out;
  return part;
}

}  // namespace tabulorix::xlsx

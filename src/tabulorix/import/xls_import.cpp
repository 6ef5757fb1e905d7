#include "tabulorix/import/xls_import.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "tabulorix/core/value.h"
#include "tabulorix/model/cell_formula.h"
#include "tabulorix/model/cell_store.h"
#include "tabulorix/model/sheet.h"
#include "tabulorix/xlsx/read/select.h"
#include "tabulorix/xlsx/read/workbook_part.h"
#include "vexil/xls/globals.h"

namespace tabulorix::import {
namespace {

namespace xls = vexil::xls;

constexpr std::string_view kFormulaNotice =
    "Some formulas use syntax Tabulorix can't parse yet; their saved results were kept as values.";
constexpr std::string_view kRulesNotice =
    "Some conditional formatting in .xls files was not imported.";
constexpr std::string_view kValidationNotice =
    "Some data validation rules in .xls files could not be read and were skipped.";
constexpr std::string_view kPasswordText =
    "this .xls workbook is password-protected (encrypted). Tabulorix can't open encrypted .xls "
    "files; remove the password in the program that made the file and try again.";
constexpr std::string_view kBiff5Text =
    "BIFF5 workbooks (5.0/95) are not supported; save the file as .xlsx in the program that made "
    "it and try again.";
constexpr std::string_view kNameTakenText = "That name is already taken. Try a different one.";

XlsxError xls_failure(XlsxError::Kind kind, std::string_view detail) {
  return XlsxError{kind, fmt::format("XLS: {}", detail)};
}

XlsxError error_from_reader(const xls::XlsError& e) {
  using K = xls::XlsError::Kind;
  switch (e.kind) {
    case K::Invalid:
      return xls_failure(XlsxError::Kind::Invalid, e.text);
    case K::TooLarge:
      return xls_failure(XlsxError::Kind::TooLarge, e.text);
    case K::Encrypted:
      return xls_failure(XlsxError::Kind::Invalid, kPasswordText);
    case K::Biff5:
      return xls_failure(XlsxError::Kind::Invalid, kBiff5Text);
    case K::WrongPassword:
    case K::UnsupportedEncryption:
      break;
  }
  return xls_failure(XlsxError::Kind::Invalid, xls::format_xls_error(e));
}

model::Color colour(const std::optional<std::uint32_t>& rgb) {
  return rgb ? model::Color::from_rgb(*rgb) : model::Color::automatic();
}

model::PatternType pattern_of(std::uint8_t code) {
  using P = model::PatternType;
  static constexpr std::array<P, 19> kPatterns = {
      P::None,           P::Solid,           P::Gray50,        P::Gray75,    P::Gray25,
      P::DarkHorizontal, P::DarkVertical,    P::DarkDown,      P::DarkUp,    P::DarkGrid,
      P::DarkTrellis,    P::LightHorizontal, P::LightVertical, P::LightDown, P::LightUp,
      P::LightGrid,      P::LightTrellis,    P::Gray125,       P::Gray0625};
  return code < kPatterns.size() ? kPatterns[code] : P::None;
}

model::BorderLine border_of(const xls::XlsBorderLine& line) {
  using B = model::BorderStyle;
  static constexpr std::array<B, 14> kStyles = {B::None,
                                                B::Thin,
                                                B::Medium,
                                                B::Dashed,
                                                B::Dotted,
                                                B::Thick,
                                                B::Double,
                                                B::Hair,
                                                B::MediumDashed,
                                                B::DashDot,
                                                B::MediumDashDot,
                                                B::DashDotDot,
                                                B::MediumDashDotDot,
                                                B::SlantDashDot};
  return {line.style < kStyles.size() ? kStyles[line.style] : B::None, colour(line.rgb)};
}

bool ascii_iequal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

core::RangeRef ordered(const xls::XlsCellRange& r) {
  return core::RangeRef{{std::min(r.first_row, r.last_row), std::min(r.first_col, r.last_col)},
                        {std::max(r.first_row, r.last_row), std::max(r.first_col, r.last_col)}};
}

core::Value value_of(const xls::XlsValue& v) {
  switch (xls::xls_value_tag(v)) {
    case xls::XlsValueTag::Empty:
      return {};
    case xls::XlsValueTag::Number: {
      const double x = std::get<double>(v);
      if (!std::isfinite(x)) return core::Value::error(core::ErrorKind::Num);
      return core::Value::number(x == 0 ? 0.0 : x);
    }
    case xls::XlsValueTag::Text:
      return core::Value::text(std::get<base::SharedText>(v));
    case xls::XlsValueTag::Bool:
      return core::Value::boolean(std::get<bool>(v));
    case xls::XlsValueTag::Error: {
      const auto kind =
          core::parse_error_literal(xls::xls_error_literal(std::get<xls::XlsErrorValue>(v)));
      return core::Value::error(kind.value_or(core::ErrorKind::NA));
    }
  }
  return {};
}

model::SheetVisibility visibility_of(std::uint8_t v) {
  switch (v) {
    case 1:
      return model::SheetVisibility::Hidden;
    case 2:
      return model::SheetVisibility::VeryHidden;
    default:
      return model::SheetVisibility::Visible;
  }
}

struct ImportState {
  std::vector<std::uint32_t> xf_styles;
  bool formula_failed = false;
  ReaderNotices notices;

  std::uint32_t style_of(std::optional<std::uint16_t> xf) const {
    return xf && *xf < xf_styles.size() ? xf_styles[*xf] : 0;
  }
};

// The line's record; none when it only repeats the sheet's defaults.
std::optional<model::LineInfo> line_info(const xls::XlsColumnInfo& info, float size,
                                         bool size_differs, bool custom_size, bool row,
                                         const ImportState& state) {
  const std::uint32_t style = state.style_of(info.format);
  if (!size_differs && !custom_size && !info.hidden && !info.collapsed && info.outline_level == 0 &&
      style == 0)
    return std::nullopt;
  model::LineInfo line;
  if (size_differs || custom_size) line.size = size;
  line.hidden = info.hidden;
  line.collapsed = info.collapsed;
  line.outline = std::min<std::uint8_t>(info.outline_level, 7);
  if (style != 0) line.style = style;
  line.custom = row && info.custom_size;
  return line;
}

model::Sheet build_sheet(xls::XlsSheet& source, ImportState& state) {
  std::vector<model::Validation> validations;
  bool validation_lost = false;
  for (const xls::XlsDataValidation& dv : source.validations) {
    auto v = xls_validation_to_model(dv);
    if (!v) {
      validation_lost = true;
      continue;
    }
    validations.push_back(std::move(*v));
  }
  if (!source.conditional_formats.empty()) state.notices.push_warning(std::string(kRulesNotice));
  if (validation_lost) state.notices.push_warning(std::string(kValidationNotice));

  model::Sheet sheet = model::new_sheet(source.name);
  sheet.visibility = visibility_of(source.visibility);

  for (const xls::XlsCell& c : source.cells) {
    model::Cell cell;
    cell.value = value_of(c.value);
    cell.style = state.style_of(c.format);
    if (c.formula) {
      model::CellFormula f = model::formula_from_text(c.formula->view());
      if (f.tree) {
        if (auto range = xls::xls_cell_array_range(source, c)) f.array = ordered(*range);
        cell.formula = model::share_formula(std::move(f));
      } else {
        state.formula_failed = true;
      }
    }
    if (!model::cell_is_blank(cell))
      model::cell_store_set(sheet.cells, c.row, c.col, std::move(cell));
  }
  // The reader's copy goes as soon as the cells are in the model.
  source.cells = {};

  for (const xls::XlsCellRange& m : source.merged) sheet.merges.push_back(ordered(m));

  if (source.default_row_height)
    sheet.default_row_height = xls_row_height_px(*source.default_row_height);

  for (const auto& [col, info] : source.columns) {
    const float width = xls_column_width_px(info.size);
    if (auto line = line_info(info, width, width != sheet.default_col_width, info.custom_size,
                              false, state))
      sheet.cols.set(col, *line);
  }
  for (const auto& [row, info] : source.rows) {
    const float height = xls_row_height_px(info.size);
    const bool differs = std::fabs(height - sheet.default_row_height) > 0.5f;
    if (auto line = line_info(info, height, differs, info.custom_size, true, state))
      sheet.rows.set(row, *line);
  }

  if (source.view) {
    sheet.show_formulas = source.view->show_formulas;
    sheet.show_gridlines = source.view->show_gridlines;
    sheet.show_headings = source.view->show_headers;
    sheet.show_zeros = source.view->show_zeros;
    sheet.right_to_left = source.view->right_to_left;
  }
  sheet.validations = std::move(validations);
  if (source.print_area) sheet.print.print_area = xlsx::parse_print_area(*source.print_area);
  if (source.print_titles) {
    const xlsx::PrintTitles titles = xlsx::parse_print_titles(*source.print_titles);
    sheet.print.title_rows = titles.rows;
    sheet.print.title_cols = titles.cols;
  }
  return sheet;
}

model::CalcSettings calc_of(const xls::XlsWorkbook& book) {
  model::CalcSettings calc;
  using M = xls::XlsCalcSettings::CalcMode;
  if (book.calc.calc_mode == M::Manual)
    calc.mode = model::CalcMode::Manual;
  else if (book.calc.calc_mode == M::AutomaticExceptTables)
    calc.mode = model::CalcMode::AutomaticExceptTables;
  calc.iterative = book.calc.iterate.value_or(false);
  if (book.calc.iteration_count)
    calc.max_iterations = std::clamp<std::uint32_t>(*book.calc.iteration_count, 1, 32767);
  if (book.calc.iteration_max_change && std::isfinite(*book.calc.iteration_max_change))
    calc.max_change = std::fabs(*book.calc.iteration_max_change);
  calc.precision_as_displayed = book.precision_as_displayed;
  calc.r1c1 = false;
  return calc;
}

}  // namespace

float xls_column_width_px(std::uint16_t width) {
  if (width == 0) return 0;
  const double chars = std::min(width / 256.0, 255.0);
  return static_cast<float>(std::trunc(((chars * 256 + 18) / 256) * 7));
}

float xls_row_height_px(double twips) {
  const double points = twips / 20;
  if (!std::isfinite(points) || points == 0) return 0;
  return static_cast<float>(std::min(points, 409.5) * 4 / 3);
}

model::Font xls_font_to_model(const xls::XlsFont& font) {
  model::Font f;
  f.name = font.name.value_or("Calibri");
  f.size = font.size.value_or(11.0f);
  f.color = colour(font.color);
  f.bold = font.bold;
  f.italic = font.italic;
  static constexpr std::array<model::Underline, 5> kUnderlines = {
      model::Underline::None, model::Underline::Single, model::Underline::Double,
      model::Underline::SingleAccounting, model::Underline::DoubleAccounting};
  f.underline =
      font.underline < kUnderlines.size() ? kUnderlines[font.underline] : model::Underline::None;
  f.strike = font.strike;
  f.vert = font.vert == 1   ? model::VertAlign::Superscript
           : font.vert == 2 ? model::VertAlign::Subscript
                            : model::VertAlign::Baseline;
  f.charset = font.charset;
  f.family = font.family;
  f.minor = true;
  return f;
}

model::Style xls_xf_to_style(const xls::XlsCellStyle& xf) {
  model::Style s;
  s.font = xls_font_to_model(xf.font);
  s.num_fmt = ascii_iequal(xf.number_format, "General") ? model::general_format_text()
                                                        : base::SharedText(xf.number_format);
  s.fill.pattern = pattern_of(xf.fill_pattern);
  if (s.fill.pattern != model::PatternType::None) {
    s.fill.fg = colour(xf.foreground);
    if (s.fill.pattern != model::PatternType::Solid) s.fill.bg = colour(xf.background);
  }
  s.borders.left = border_of(xf.left);
  s.borders.right = border_of(xf.right);
  s.borders.top = border_of(xf.top);
  s.borders.bottom = border_of(xf.bottom);
  s.borders.diag_down = border_of(xf.diagonal_down);
  s.borders.diag_up = border_of(xf.diagonal_up);
  s.align.h =
      xf.horizontal <= 7 ? static_cast<model::HAlign>(xf.horizontal) : model::HAlign::General;
  s.align.v = xf.vertical <= 4 ? static_cast<model::VAlign>(xf.vertical) : model::VAlign::Bottom;
  s.align.wrap = xf.wrap;
  s.align.shrink = xf.shrink;
  s.align.indent = xf.indent;
  s.align.rotation = xf.rotation;
  s.protection.locked = xf.locked;
  s.protection.hidden = xf.hidden;
  return s;
}

std::optional<model::Validation> xls_validation_to_model(const xls::XlsDataValidation& dv) {
  if (dv.ranges.empty()) return std::nullopt;
  model::Validation v;
  for (const xls::XlsCellRange& r : dv.ranges) v.ranges.push_back(ordered(r));
  v.kind = dv.type <= 7 ? static_cast<model::ValidationKind>(dv.type) : model::ValidationKind::Any;
  v.op = dv.op <= 7 ? static_cast<model::CompareOp>(dv.op) : model::CompareOp::Between;
  v.f1 = dv.formula1;
  if (v.kind == model::ValidationKind::List && !v.f1.empty() && v.f1.front() != '"')
    v.f1.insert(v.f1.begin(), '=');
  v.f2 = dv.formula2;
  v.allow_blank = dv.allow_blank;
  v.in_cell_dropdown = dv.show_dropdown;
  v.input_title = dv.prompt_title;
  v.input_message = dv.prompt;
  v.show_input = dv.show_input_message;
  v.error_title = dv.error_title;
  v.error_message = dv.error;
  v.error_style = dv.error_style <= 2 ? static_cast<model::ErrorStyle>(dv.error_style)
                                      : model::ErrorStyle::Stop;
  v.show_error = dv.show_error_message;
  return v;
}

std::string xls_warning_text(const xls::XlsWarning& warning) {
  using K = xls::XlsWarningKind;
  switch (warning.kind) {
    case K::ShortFormatRecords:
      return "Some cell formatting records were shorter than expected; the formatting present was "
             "kept.";
    case K::ShortNumberFormats:
      return "Some number formats were shorter than their declared length; the characters present "
             "were kept.";
    case K::ChartSheetsSkipped:
      return "Chart sheets in .xls files are not imported yet and were skipped.";
    case K::MacroSheetsSkipped:
      return "XLM (4.0) macro sheets were skipped.";
    case K::OtherSheetsSkipped:
      return "Macro modules and other non-worksheet sheets were skipped.";
    case K::DialogSheetsSkipped:
      return "Dialog sheets and unreadable sheets were skipped.";
    case K::MissingSharedStrings:
      return "Some cells refer to missing shared strings and were left empty.";
    case K::DataTablesNotRead:
      return "What-if data tables are not supported; their values were kept.";
    case K::ObjectsUnreadable:
      return "Some comments or drawing objects in .xls files could not be read and were skipped.";
    case K::ChartsNotRead:
      return "Charts in .xls files are not imported yet.";
    case K::PicturesSkipped:
      return "Some pictures in .xls files were skipped.";
    case K::ConditionalFormatsLost:
    case K::NewerConditionalFormats:
      return std::string(kRulesNotice);
    case K::ValidationsUnreadable:
      return std::string(kValidationNotice);
    case K::ValidationsIgnored:
      return "Some data validation records in .xls files were ignored, as other spreadsheet "
             "programs ignore them: they have no DVal record before them, or come after the number "
             "of rules it gives.";
    case K::HyperlinksNotRead:
      return "Hyperlinks in .xls files are not imported yet.";
    case K::PivotTablesNotRead:
      return "PivotTables in .xls files are not imported yet; their values were kept.";
    case K::CellsOutsideGrid:
      return fmt::format("{} cells outside the grid were skipped.", warning.count);
    case K::FormulasNotTaken:
      return fmt::format("Some formulas use {}; their saved results were kept as values.",
                         warning.text);
    case K::NamesSkipped:
      return fmt::format("Some defined names use {} and were skipped.", warning.text);
    case K::MacroNamesSkipped:
      return "Macro names were skipped.";
  }
  return {};
}

std::expected<WorkbookRead, XlsxError> import_xls(std::span<const std::uint8_t> bytes,
                                                  xls::XlsReadLimits limits,
                                                  const xlsx::ArrayFunctionRegistry& registry) {
  auto stream = xls::xls_open(bytes);
  if (!stream) return std::unexpected(error_from_reader(stream.error()));
  auto book = xls::xls_read_workbook(*stream, std::nullopt, limits);
  if (!book) return std::unexpected(error_from_reader(book.error()));
  stream->clear();
  stream->shrink_to_fit();
  return import_xls_workbook(std::move(*book), registry);
}

std::expected<WorkbookRead, XlsxError> import_xls_workbook(
    xls::XlsWorkbook book, const xlsx::ArrayFunctionRegistry& registry) {
  ImportState state;
  for (const xls::XlsWarning& w : book.warnings) state.notices.push_warning(xls_warning_text(w));

  // Names are checked before any sheet is built, so a refusal costs no cell conversion.
  for (std::size_t i = 0; i < book.sheets.size(); ++i) {
    const std::string& name = book.sheets[i].name;
    if (auto problem = model::validate_sheet_name({}, name, std::nullopt))
      return std::unexpected(xls_failure(XlsxError::Kind::Invalid, *problem));
    for (std::size_t j = 0; j < i; ++j)
      if (ascii_iequal(book.sheets[j].name, name))
        return std::unexpected(xls_failure(XlsxError::Kind::Invalid, kNameTakenText));
  }

  WorkbookRead read{model::new_workbook(), {}};
  model::Workbook& wb = read.workbook;
  wb.sheets.clear();
  wb.date_system = book.date1904 ? model::DateSystem::D1904 : model::DateSystem::D1900;

  if (book.default_font) {
    model::Style base;
    base.font = xls_font_to_model(*book.default_font);
    wb.styles = model::style_table_from_styles({std::move(base)});
  }
  state.xf_styles.reserve(book.cell_styles.size());
  for (const xls::XlsCellStyle& xf : book.cell_styles)
    state.xf_styles.push_back(model::intern_style(wb.styles, xls_xf_to_style(xf)));
  wb.cell_styles.clear();
  for (const xls::XlsNamedStyle& named : book.named_styles)
    wb.cell_styles.emplace_back(named.name, xls_xf_to_style(named.style));

  for (xls::XlsSheet& source : book.sheets)
    wb.sheets.push_back(base::Arc<model::Sheet>::make(build_sheet(source, state)));
  if (state.formula_failed) state.notices.push_warning(std::string(kFormulaNotice));

  wb.calc = calc_of(book);
  for (xls::XlsDefinedName& name : book.defined_names) {
    model::DefinedName d;
    d.name = std::move(name.name);
    if (name.scope) d.scope = *name.scope;
    d.formula = std::move(name.formula);
    d.hidden = name.hidden;
    wb.names.push_back(std::move(d));
  }

  std::vector<xlsx::ArrayFormulaCells> formula_cells;
  for (auto& [index, positions] : xlsx::sheet_formula_cells(wb.sheets, 0)) {
    xlsx::ArrayFormulaCells list{index, {}};
    list.cells.reserve(positions.size());
    for (const auto& [row, col] : positions) list.cells.push_back(core::CellRef{row, col});
    formula_cells.push_back(std::move(list));
  }
  xlsx::array_formula_on_read(wb, formula_cells, registry);

  auto visible = [&](std::size_t i) {
    return wb.sheets[i]->visibility == model::SheetVisibility::Visible;
  };
  wb.active_sheet = 0;
  if (book.active_sheet && *book.active_sheet < wb.sheets.size() && visible(*book.active_sheet)) {
    wb.active_sheet = *book.active_sheet;
  } else {
    for (std::size_t i = 0; i < wb.sheets.size(); ++i)
      if (visible(i)) {
        wb.active_sheet = static_cast<std::uint32_t>(i);
        break;
      }
  }

  // The summary leads whatever the list holds, even a full one.
  read.notices.reserve(state.notices.size() + 1);
  read.notices.emplace_back(kXlsSummaryNotice);
  for (const std::string& n : state.notices.items()) read.notices.push_back(n);
  return read;
}

}  // namespace tabulorix::import

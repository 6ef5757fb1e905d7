#include "tabulorix/xlsx/read/cells.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

#include "base/decimal.h"
#include "tabulorix/core/date.h"
#include "tabulorix/formula/ref_adjust.h"
#include "tabulorix/formula/tree_walk.h"
#include "tabulorix/model/cell_formula.h"
#include "tabulorix/model/cell_store.h"
#include "tabulorix/model/sheet_access.h"
#include "tabulorix/xlsx/formula/package_formula.h"

namespace tabulorix::xlsx {
namespace {

using vexil::xlsx::XlsxCell;
using vexil::xlsx::XlsxCellValue;
using vexil::xlsx::XlsxFormulaKind;
using vexil::xlsx::XlsxRow;

constexpr double kMaxRowHeightPoints = 409.5;
constexpr float kNewSheetRowHeight = 20;  // the sheet's own default is applied later
constexpr std::uint8_t kMaxOutlineLevel = 7;
// The file error codes that keep their kind; the later ones (#BLOCKED! ...) read as #VALUE!.
constexpr std::uint8_t kKeptErrorCodes = 10;
constexpr std::size_t kMaxUnparsedSharedFormulaChars = 8192;
constexpr std::uint64_t kFreeExpansionBytes = 4096;
constexpr std::uint64_t kMaxPythonSpillCells = 1'000'000;

constexpr std::string_view kMissingSharedString = "some cells refer to missing shared strings";
constexpr std::string_view kBadDate = "some date cells could not be read";
constexpr std::string_view kEarlyDate =
    "some date cells lie before the first date of the workbook's date system; they were kept as "
    "text";
constexpr std::string_view kBadNumber = "some numeric cells could not be read";
constexpr std::string_view kFormulaPicture =
    "formula-generated cell pictures were imported as static pictures; their formulas were not "
    "retained";
constexpr std::string_view kMissingMetadata =
    "some cells have unsupported or missing value metadata; kept their scalar fallback (cell "
    "pictures may be missing)";
constexpr std::string_view kLongSharedFormula =
    "a shared formula is longer than 8192 characters; kept the cached values of the cells that "
    "share it";
constexpr std::string_view kSharedFormulaBudget =
    "shared formulas expand to too much data; kept the cached values of the remaining cells that "
    "share them";
constexpr std::string_view kMissingMaster =
    "a shared formula refers to a missing master cell; kept the cached value";
constexpr std::string_view kDataTable = "what-if data tables are not supported; kept their values";

std::size_t utf8_chars(std::string_view text) {
  std::size_t n = 0;
  for (const char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

std::uint32_t model_style(const XlsxReadContext& context, std::uint32_t file_style) {
  if (file_style == 0 || file_style >= context.style_index_map.size()) return 0;
  return context.style_index_map[file_style];
}

constexpr std::size_t kMaxSharedTextBytes = 64;
constexpr std::size_t kMaxSharedTexts = 65'536;

// The text, shared with earlier cells of the sheet that hold the same short text.
base::SharedText shared_text(SheetCellReader& reader, const base::SharedText& text) {
  const std::string_view view = text.view();
  if (view.size() > kMaxSharedTextBytes) return text;
  if (const auto it = reader.texts.find(view); it != reader.texts.end()) return it->second;
  if (reader.texts.size() < kMaxSharedTexts) reader.texts.try_emplace(view, text);
  return text;
}

core::Value cell_value(const XlsxReadContext& context, SheetCellReader& reader,
                       const XlsxCellValue& value) {
  vexil::xlsx::ReaderNotices& notices = reader.notices;
  using V = XlsxCellValue;
  return std::visit(
      [&](const auto& v) -> core::Value {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, V::Number>) {
          return core::Value::number(v.value + 0.0);
        } else if constexpr (std::is_same_v<T, V::SharedString>) {
          if (v.index < context.shared_strings.size())
            return core::Value::text(context.shared_strings[v.index]);
          notices.push_warning_str(kMissingSharedString);
          return {};
        } else if constexpr (std::is_same_v<T, V::Text>) {
          return core::Value::text(shared_text(reader, v.text));
        } else if constexpr (std::is_same_v<T, V::RichText>) {
          return core::Value::text(shared_text(reader, v.rich->text));
        } else if constexpr (std::is_same_v<T, V::Bool>) {
          return core::Value::boolean(v.value);
        } else if constexpr (std::is_same_v<T, V::Error>) {
          const std::uint8_t code = v.code < kKeptErrorCodes ? v.code : 2;
          return core::Value::error(static_cast<core::ErrorKind>(code));
        } else if constexpr (std::is_same_v<T, V::Date>) {
          const IsoDate date = read_iso_datetime(v.text, context.date1904);
          if (date.kind == IsoDate::Kind::BeforeDateSystem) {
            notices.push_warning_str(kEarlyDate);
            return core::Value::text(base::SharedText(v.text));
          }
          if (date.kind == IsoDate::Kind::Malformed) {
            notices.push_warning_str(kBadDate);
            return {};
          }
          if (!std::isfinite(date.serial)) return core::Value::error(core::ErrorKind::Num);
          return core::Value::number(date.serial + 0.0);
        } else if constexpr (std::is_same_v<T, V::Unparsed>) {
          notices.push_warning_str(kBadNumber);
          return {};
        } else {
          return {};
        }
      },
      value.value);
}

std::pair<std::uint64_t, std::uint64_t> range_key(const core::RangeRef& r) {
  return {(std::uint64_t{r.start.row} << 32) | r.start.col,
          (std::uint64_t{r.end.row} << 32) | r.end.col};
}

std::uint64_t range_cells(const core::RangeRef& r) {
  return (std::uint64_t{r.end.row} - r.start.row + 1) *
         (std::uint64_t{r.end.col} - r.start.col + 1);
}

bool contains(const core::RangeRef& r, std::uint32_t row, std::uint32_t col) {
  return r.start.row <= row && row <= r.end.row && r.start.col <= col && col <= r.end.col;
}

// Counts a search of the list against the sheet's budget before it runs; false once the budget
// is spent, the search that spends it included.
bool begin_search(ArrayRangeList& arrays) {
  if (arrays.search_counter > ArrayRangeList::kMaxSearchSteps) return false;
  arrays.search_counter += arrays.ranges.size();
  return arrays.search_counter <= ArrayRangeList::kMaxSearchSteps;
}

void add_array_range(ArrayRangeList& arrays, const core::RangeRef& range) {
  const std::uint64_t cells = range_cells(range);
  if (cells < 2 || arrays.ranges.size() >= ArrayRangeList::kMaxRanges ||
      arrays.cells + cells > ArrayRangeList::kMaxCells)
    return;
  if (!arrays.members.insert(range_key(range)).second) return;
  arrays.ranges.push_back(range);
  arrays.cells += cells;
}

std::uint64_t node_count(const formula::FormulaExpr& tree) {
  std::uint64_t n = 0;
  formula::visit_formula_tree(tree, [&](const formula::FormulaExpr&) { ++n; });
  return n;
}

std::string_view without_equals(std::string_view text) {
  if (!text.empty() && text.front() == '=') text.remove_prefix(1);
  return text;
}

struct CellFormulaResult {
  base::Arc<model::CellFormula> formula;
  bool dynamic = false;
  bool value_kept_by_limits = false;
};

CellFormulaResult read_formula(XlsxReadContext& context, SheetCellReader& reader,
                               const XlsxCell& cell) {
  CellFormulaResult out;
  const vexil::xlsx::XlsxFormula& f = *cell.formula;
  std::optional<std::string> unwrapped;
  if (context.function_known)
    unwrapped = unwrap_dummy_functions(
        f.text, [&](std::string_view name) { return context.function_known(name); });
  if (unwrapped) out.dynamic = true;
  const std::string_view text = without_equals(unwrapped ? std::string_view(*unwrapped) : f.text);
  const std::uint32_t cm = cell.cell_metadata.value_or(0);

  switch (f.kind) {
    case XlsxFormulaKind::Normal:
      if (!text.empty()) out.formula = model::share_formula(cell_formula_from_ooxml(text));
      break;
    case XlsxFormulaKind::Shared: {
      if (!f.shared_index) break;
      if (!text.empty()) {
        model::CellFormula master_formula = cell_formula_from_ooxml(text);
        SharedFormulaMaster master;
        master.text = master_formula.text;
        master.row = cell.row;
        master.col = cell.col;
        master.tree = master_formula.tree;
        master.dynamic = out.dynamic;
        const std::uint64_t nodes = master.tree ? node_count(*master.tree) : 0;
        master.cost = 2 * std::uint64_t{master.text.size()} + 96 * nodes + 64;
        if (!master.tree) {
          master.too_long = utf8_chars(master.text) > kMaxUnparsedSharedFormulaChars;
          master.unparsed = model::share_formula(master_formula);
        }
        reader.shared.insert_or_assign(*f.shared_index, std::move(master));
        out.formula = model::share_formula(std::move(master_formula));
        break;
      }
      const auto it = reader.shared.find(*f.shared_index);
      if (it == reader.shared.end()) {
        reader.notices.push_warning_str(kMissingMaster);
        break;
      }
      const SharedFormulaMaster& master = it->second;
      if (master.too_long) {
        reader.notices.push_warning_str(kLongSharedFormula);
        out.value_kept_by_limits = true;
        break;
      }
      const std::uint64_t charge =
          master.cost > kFreeExpansionBytes ? master.cost - kFreeExpansionBytes : 0;
      if (context.shared_formula_bytes + charge > context.limits.shared_formula_bytes) {
        reader.notices.push_warning_str(kSharedFormulaBudget);
        out.value_kept_by_limits = true;
        break;
      }
      context.shared_formula_bytes += charge;
      out.dynamic = out.dynamic || master.dynamic;
      if (!master.tree) {
        out.formula = master.unparsed;
      } else {
        const std::int64_t dr = std::int64_t{cell.row} - master.row;
        const std::int64_t dc = std::int64_t{cell.col} - master.col;
        out.formula = model::share_formula(model::formula_from_tree(
            formula::shift_formula_references(formula::clone_formula_tree(*master.tree), dr, dc)));
      }
      break;
    }
    case XlsxFormulaKind::Array: {
      if (text.empty()) break;
      model::CellFormula array_formula = cell_formula_from_ooxml(text);
      core::RangeRef range{{cell.row, cell.col}, {cell.row, cell.col}};
      if (f.range) {
        range.start = {std::min(f.range->start.row, f.range->end.row),
                       std::min(f.range->start.col, f.range->end.col)};
        range.end = {std::max(f.range->start.row, f.range->end.row),
                     std::max(f.range->start.col, f.range->end.col)};
      }
      add_array_range(reader.arrays, range);
      if (cm == 0) array_formula.array = range;
      out.formula = model::share_formula(std::move(array_formula));
      break;
    }
    case XlsxFormulaKind::DataTable:
      reader.notices.push_warning_str(kDataTable);
      break;
  }
  if (cm != 0) out.dynamic = true;
  if (out.formula && out.formula->dynamic != out.dynamic) {
    model::CellFormula copy = *out.formula;
    copy.dynamic = out.dynamic;
    out.formula = model::share_formula(std::move(copy));
  }
  return out;
}

void read_cell(XlsxReadContext& context, SheetCellReader& reader, XlsxCell& cell,
               model::Sheet& sheet) {
  const std::uint32_t row = cell.row;
  const std::uint32_t col = cell.col;
  const std::uint32_t style = model_style(context, cell.style);
  core::Value value = cell_value(context, reader, cell.value);

  if (cell.value_metadata && *cell.value_metadata != 0) {
    const std::uint64_t index = std::uint64_t{*cell.value_metadata} - 1;
    if (index < context.cell_pictures.size() && context.cell_pictures[index]) {
      if (cell.formula) reader.notices.push_warning_str(kFormulaPicture);
      model::place_cell_picture(sheet, row, col, context.cell_pictures[index]);
      model::set_cell_style(sheet, row, col, style);
      return;
    }
    reader.notices.push_warning_str(kMissingMetadata);
  }

  CellFormulaResult read;
  if (cell.formula) read = read_formula(context, reader, cell);
  base::Arc<model::CellFormula> formula = std::move(read.formula);
  base::Arc<model::PyCode> py;
  ArrayRangeList& arrays = reader.arrays;

  if (formula) {
    PythonCellResult outcome =
        python_cell_from_formula(context.python, *formula, cell.formula->text);
    if (outcome.kind == PythonCellResult::Kind::Dropped) {
      formula = {};
      if (begin_search(arrays)) {
        for (std::size_t i = arrays.ranges.size(); i-- > 0;) {
          if (arrays.ranges[i].start == core::CellRef{row, col}) {
            arrays.members.erase(range_key(arrays.ranges[i]));
            arrays.cells -= range_cells(arrays.ranges[i]);
            arrays.ranges.erase(arrays.ranges.begin() + static_cast<std::ptrdiff_t>(i));
            break;
          }
        }
      }
    } else if (outcome.kind == PythonCellResult::Kind::Code) {
      formula = {};
      py = std::move(outcome.py);
      if (begin_search(arrays)) {
        for (const core::RangeRef& r : arrays.ranges) {
          const std::uint64_t n = range_cells(r);
          if (r.start == core::CellRef{row, col} && n >= 2 && n <= kMaxPythonSpillCells) {
            sheet.spill_areas.insert_or_assign(r.start, r);
            break;
          }
        }
      }
    }
  }

  if (formula && !formula->dynamic && !formula->array && formula->tree)
    reader.formula_cells.push_back({row, col});

  if (!formula && !py && !read.value_kept_by_limits && !arrays.ranges.empty() &&
      begin_search(arrays)) {
    for (const core::RangeRef& r : arrays.ranges) {
      if (!contains(r, row, col) || r.start == core::CellRef{row, col}) continue;
      const model::Cell* anchor = model::cell_store_get(sheet.cells, r.start.row, r.start.col);
      if (!anchor || !anchor->py) {
        value = {};
      } else if (range_cells(r) <= kMaxPythonSpillCells) {
        if (!value.is_empty()) sheet.spill_values.insert_or_assign({row, col}, std::move(value));
        sheet.spill_areas.insert_or_assign(r.start, r);
        value = {};
      }
      break;
    }
  }

  if (formula && cell.cell_metadata.value_or(0) != 0 && !formula->array && !arrays.ranges.empty() &&
      arrays.ranges.back().start == core::CellRef{row, col})
    sheet.spill_areas.insert_or_assign({row, col}, arrays.ranges.back());

  model::Cell stored{std::move(value), std::move(formula), style, std::move(py)};
  if (!model::cell_is_blank(stored))
    model::cell_store_set(sheet.cells, row, col, std::move(stored));
}

std::optional<std::int64_t> parse_int(std::string_view text) {
  std::int64_t v = 0;
  if (text.empty() || text.front() == '+' || text.front() == '-') return std::nullopt;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return v;
}

IsoDate parse_date_part(std::string_view text, bool date1904) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  const std::size_t first = text.find('-');
  if (first == std::string_view::npos) return {};
  const std::size_t second = text.find('-', first + 1);
  if (second == std::string_view::npos) return {};
  const auto year = parse_int(text.substr(0, first));
  const auto month = parse_int(text.substr(first + 1, second - first - 1));
  const auto day = parse_int(text.substr(second + 1));
  if (!year || !month || !day) return {};
  if (*month < 1 || *month > 12 || *day < 1 || *day > 31) return {};
  // The year is taken as written: small years are not the DATE function's offsets from 1900.
  if (negative || *year < (date1904 ? 1904 : 1900)) return {IsoDate::Kind::BeforeDateSystem, 0};
  const auto serial = core::date_serial(date1904, *year, *month, *day);
  if (!serial) return {};
  return {IsoDate::Kind::Serial, static_cast<double>(*serial)};
}

std::optional<double> parse_time_component(std::string_view text) {
  bool digits = false;
  bool point = false;
  for (const char c : text) {
    if (c >= '0' && c <= '9') {
      digits = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return std::nullopt;
    }
  }
  if (!digits) return std::nullopt;
  const auto v = base::parse_decimal(text);
  if (!v) return std::nullopt;
  return *v;
}

std::optional<double> parse_time_part(std::string_view text) {
  if (const std::size_t plus = text.find('+'); plus != std::string_view::npos)
    text = text.substr(0, plus);
  double parts[3] = {0, 0, 0};
  for (int k = 0; k < 3; ++k) {
    const std::size_t colon = k < 2 ? text.find(':') : std::string_view::npos;
    const auto v = parse_time_component(text.substr(0, colon));
    if (!v) return std::nullopt;
    parts[k] = *v;
    if (colon == std::string_view::npos) break;
    text.remove_prefix(colon + 1);
  }
  const auto [h, m, s] = parts;
  if (!(h >= 0 && h < 24 && m >= 0 && m < 60 && s >= 0 && s < 61)) return std::nullopt;
  return (h * 3600 + m * 60 + s) / 86400;
}

}  // namespace

XlsxReadError too_many_workbook_cells(std::uint64_t limit) {
  return XlsxReadError{XlsxReadError::Kind::TooLarge,
                       "the workbook has more than " + std::to_string(limit) + " cells"};
}

void read_row_attributes(const XlsxReadContext& context, const XlsxRow& row, model::Sheet& sheet) {
  model::LineInfo info;
  bool set = false;
  if (row.height || row.custom_height) {
    const double h = row.height.value_or(0);
    const bool counts = row.height && std::isfinite(h) && h > 0;
    const float pixels = counts ? static_cast<float>(4 * std::min(h, kMaxRowHeightPoints) / 3) : 0;
    if (row.custom_height) {
      info.custom = true;
      info.size = pixels;
      set = true;
    } else if (counts && std::fabs(pixels - kNewSheetRowHeight) > 0.5f) {
      info.size = pixels;
      set = true;
    }
  }
  if (row.style) {
    const std::uint32_t style = model_style(context, *row.style);
    info.style = style;
    set = true;
  }
  info.hidden = row.hidden;
  info.collapsed = row.collapsed;
  info.outline = std::min(row.outline_level, kMaxOutlineLevel);
  set = set || info.hidden || info.collapsed || info.outline != 0;
  if (set) sheet.rows.set(row.index, info);
}

std::expected<void, XlsxReadError> read_row_cells(XlsxReadContext& context, SheetCellReader& reader,
                                                  XlsxRow& row, model::Sheet& sheet) {
  for (XlsxCell& cell : row.cells) {
    if (++context.workbook_cells > context.limits.workbook_cells)
      return std::unexpected(too_many_workbook_cells(context.limits.workbook_cells));
    read_cell(context, reader, cell, sheet);
  }
  return {};
}

std::optional<double> parse_iso_datetime(std::string_view text, bool date1904) {
  const IsoDate date = read_iso_datetime(text, date1904);
  if (date.kind != IsoDate::Kind::Serial) return std::nullopt;
  return date.serial;
}

IsoDate read_iso_datetime(std::string_view text, bool date1904) {
  while (!text.empty() && text.back() == 'Z') text.remove_suffix(1);
  if (text.empty()) return {IsoDate::Kind::Serial, 0.0};
  std::optional<std::string_view> date;
  std::optional<std::string_view> time;
  if (const std::size_t t = text.find('T'); t != std::string_view::npos) {
    if (t > 0) date = text.substr(0, t);
    time = text.substr(t + 1);
  } else if (text.find(':') != std::string_view::npos) {
    time = text;
  } else {
    date = text;
  }
  double serial = 0;
  IsoDate::Kind kind = IsoDate::Kind::Serial;
  if (date) {
    const IsoDate d = parse_date_part(*date, date1904);
    if (d.kind == IsoDate::Kind::Malformed) return {};
    kind = d.kind;
    serial = d.serial;
  }
  if (time) {
    const auto fraction = parse_time_part(*time);
    if (!fraction) return {};
    serial += *fraction;
  }
  return {kind, kind == IsoDate::Kind::Serial ? serial : 0.0};
}

void clear_spills_over_limit(std::uint64_t search_counter, model::Sheet& sheet) {
  if (search_counter <= ArrayRangeList::kMaxSearchSteps) return;
  std::vector<core::CellRef> anchors;
  for (const auto& [anchor, range] : sheet.spill_areas) anchors.push_back(anchor);
  for (const core::CellRef& a : anchors) model::clear_spill_at(sheet, a.row, a.col);
}

}  // namespace tabulorix::xlsx

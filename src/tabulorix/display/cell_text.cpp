#include "tabulorix/display/cell_text.h"

#include <charconv>
#include <cmath>
#include <mutex>
#include <string>
#include <unordered_map>

#include "base/hash.h"
#include "tabulorix/core/date.h"
#include "tabulorix/core/input.h"
#include "tabulorix/model/cell_store.h"
#include "tabulorix/model/sheet_access.h"
#include "tabulorix/numfmt/format_value.h"

namespace tabulorix::display {

namespace {

struct FormatCache {
  std::mutex lock;
  std::unordered_map<std::string, numfmt::SharedNumberFormat> entries;
};

FormatCache& format_cache() {
  static FormatCache* cache = new FormatCache();  // lives for the process; never destroyed
  return *cache;
}

bool date1904(const model::Workbook& workbook) {
  return workbook.date_system == model::DateSystem::D1904;
}

// The fill position becomes one space so the text keeps the place where the fill would go.
std::string formatted_text(const model::Workbook& workbook, const core::Value& value,
                           std::string_view code, bool full) {
  numfmt::SharedNumberFormat format = number_format_cache(code);
  numfmt::FormattedText out = numfmt::format_cell_value(value, format, date1904(workbook), full);
  if (out.fill_char && out.fill_at <= out.text.size() &&
      (out.fill_at == out.text.size() ||
       (static_cast<unsigned char>(out.text[out.fill_at]) & 0xC0) != 0x80))
    out.text.insert(out.fill_at, 1, ' ');
  return std::move(out.text);
}

const model::Cell* stored_cell(const model::Sheet& sheet, std::uint32_t row, std::uint32_t col) {
  return model::cell_store_get(sheet.cells, row, col);
}

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool needs_apostrophe(const model::Workbook& workbook, std::string_view text) {
  if (text.empty()) return false;
  const char c1 = text[0];
  if (c1 == '\'' || c1 == '=') return true;
  if ((c1 == '+' || c1 == '-') && text.size() > 1 && (is_ascii_letter(text[1]) || text[1] == '('))
    return true;
  core::Value back = core::value_from_input_text(text, date1904(workbook)).value;
  return !(back.is_text() && back.as_text() == text);
}

bool reads_back_as(const model::Workbook& workbook, std::string_view text, double x) {
  core::Value back = core::value_from_input_text(text, date1904(workbook)).value;
  return back.is_number() && std::fabs(back.as_number() - x) <= 1e-9;
}

std::string two_digits(std::uint32_t n) {
  std::string s = std::to_string(n);
  return n < 10 ? "0" + s : s;
}

}  // namespace

numfmt::SharedNumberFormat number_format_cache(std::string_view code) {
  if (code.size() > kMaxCachedFormatCodeBytes) return numfmt::parse_number_format("General");
  FormatCache& cache = format_cache();
  {
    std::lock_guard guard(cache.lock);
    auto it = cache.entries.find(std::string(code));
    if (it != cache.entries.end()) return it->second;
  }
  numfmt::SharedNumberFormat parsed = numfmt::parse_number_format(code);
  std::lock_guard guard(cache.lock);
  // Emptied before it would pass the limit, so it never holds more than the limit.
  if (cache.entries.size() >= kNumberFormatCacheEntries) cache.entries.clear();
  cache.entries.insert_or_assign(std::string(code), parsed);
  return parsed;
}

std::size_t number_format_cache_size() {
  FormatCache& cache = format_cache();
  std::lock_guard guard(cache.lock);
  return cache.entries.size();
}

std::string format_value_cached(const model::Workbook& workbook, const core::Value& value,
                                std::string_view code) {
  return formatted_text(workbook, value, code, false);
}

const model::Style& effective_cell_style(const model::Workbook& workbook, const model::Sheet& sheet,
                                         std::uint32_t row, std::uint32_t col) {
  const auto& styles = workbook.styles.styles();
  if (styles.empty()) return model::default_style();
  std::uint32_t index = model::cell_style_index(sheet, row, col);
  return index < styles.size() ? styles[index] : styles[0];
}

bool is_formula_hidden(const model::Workbook& workbook, const model::Sheet& sheet,
                       std::uint32_t row, std::uint32_t col) {
  if (!sheet.protection) return false;
  const model::Cell* cell = stored_cell(sheet, row, col);
  if (!cell || (!cell->formula && !cell->py))
    if (auto merge = model::merge_at_cell(sheet, row, col)) {
      row = merge->start.row;
      col = merge->start.col;
    }
  return effective_cell_style(workbook, sheet, row, col).protection.hidden;
}

std::string cell_display_text(const model::Workbook& workbook, const model::Sheet& sheet,
                              std::uint32_t row, std::uint32_t col) {
  if (sheet.show_formulas) {
    const model::Cell* cell = stored_cell(sheet, row, col);
    if (cell && cell->formula && !is_formula_hidden(workbook, sheet, row, col))
      return "=" + cell->formula->text;
  }
  return formatted_text(workbook, model::cell_value(sheet, row, col),
                        effective_cell_style(workbook, sheet, row, col).num_fmt.view(), false);
}

std::string cell_export_text(const model::Workbook& workbook, const model::Sheet& sheet,
                             std::uint32_t row, std::uint32_t col) {
  return formatted_text(workbook, model::cell_value(sheet, row, col),
                        effective_cell_style(workbook, sheet, row, col).num_fmt.view(), true);
}

std::string cell_edit_text(const model::Workbook& workbook, const model::Sheet& sheet,
                           std::uint32_t row, std::uint32_t col) {
  const model::Cell* cell = stored_cell(sheet, row, col);
  if (!cell || sheet.cell_pictures.count(core::CellRef{row, col}) != 0) return {};
  std::string base = model::cell_source_text(*cell);
  if (cell->formula || cell->py) return base;
  const std::string_view code = effective_cell_style(workbook, sheet, row, col).num_fmt.view();
  if (cell->value.is_text()) {
    if (code != "@" && needs_apostrophe(workbook, cell->value.as_text())) return "'" + base;
    return base;
  }
  if (!cell->value.is_number()) return base;
  const double x = cell->value.as_number();
  numfmt::SharedNumberFormat format = number_format_cache(code);
  if (numfmt::number_format_datetime_parts(*format, x).first == 2) return base;
  std::string shown = formatted_text(workbook, cell->value, code, true);
  if (reads_back_as(workbook, shown, x)) return shown;
  auto parts = core::serial_to_date_parts(date1904(workbook), x);
  if (!parts) return base;
  std::string time =
      two_digits(parts->hour) + ":" + two_digits(parts->minute) + ":" + two_digits(parts->second);
  std::string year = std::to_string(parts->year);
  if (parts->year >= 0 && parts->year < 1000) year.insert(0, 4 - year.size(), '0');
  std::string date = year + "-" + two_digits(parts->month) + "-" + two_digits(parts->day);
  std::string candidate = x < 1 ? time : (x != std::floor(x) ? date + " " + time : date);
  return reads_back_as(workbook, candidate, x) ? candidate : base;
}

std::string format_f32_short(float x) {
  if (!std::isfinite(x)) return "0";
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, 2);
  std::string s(buf, res.ptr);
  if (s.find('.') != std::string::npos) {
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
  }
  return s;
}

std::string range_to_tsv(const model::Workbook& workbook, std::size_t sheet_index,
                         const core::RangeRef& range) {
  if (sheet_index >= workbook.sheets.size()) return {};
  const model::Sheet& sheet = *workbook.sheets[sheet_index];
  core::RangeRef r = range;
  const std::uint64_t rows = std::uint64_t(r.end.row) - r.start.row + 1;
  const std::uint64_t cols = std::uint64_t(r.end.col) - r.start.col + 1;
  if (rows * cols > kMaxTsvCells) {
    r.end.row =
        std::min<std::uint32_t>({r.end.row, r.start.row + (kTsvCutRows - 1), core::kLastRow});
    r.end.col =
        std::min<std::uint32_t>({r.end.col, r.start.col + (kTsvCutCols - 1), core::kLastCol});
  }
  std::string out;
  for (std::uint32_t row = r.start.row;; ++row) {
    if (!model::row_hidden(sheet, row)) {
      for (std::uint32_t col = r.start.col;; ++col) {
        if (col != r.start.col) out += '\t';
        std::string text = cell_display_text(workbook, sheet, row, col);
        if (text.find_first_of("\t\n\r") != std::string::npos) {
          out += '"';
          for (char ch : text) {
            if (ch == '"') out += '"';
            out += ch;
          }
          out += '"';
        } else {
          out += text;
        }
        if (col == r.end.col) break;
      }
      out += '\n';
    }
    if (row == r.end.row) break;
  }
  return out;
}

SelectionStats selection_statistics(const model::Sheet& sheet,
                                    const std::vector<core::RangeRef>& ranges) {
  SelectionStats stats;
  auto used = model::sheet_used_range(sheet);
  if (!used) return stats;
  base::FlatSet<std::uint64_t> seen;
  bool have_extremes = false;
  auto count = [&](std::uint32_t row, std::uint32_t col, const core::Value& v) {
    if (model::row_hidden(sheet, row)) return;
    if (!seen.insert((std::uint64_t(row) << 32) | col).second) return;
    if (v.is_empty()) return;
    ++stats.count;
    if (!v.is_number()) return;
    const double x = v.as_number();
    ++stats.numeric;
    stats.sum += x;
    if (std::isnan(x)) return;
    if (!have_extremes) {
      stats.min = stats.max = x;
      have_extremes = true;
    } else {
      stats.min = std::min(stats.min, x);
      stats.max = std::max(stats.max, x);
    }
  };
  for (const core::RangeRef& range : ranges) {
    core::RangeRef cut{
        {std::max(range.start.row, used->start.row), std::max(range.start.col, used->start.col)},
        {std::min(range.end.row, used->end.row), std::min(range.end.col, used->end.col)}};
    if (cut.end.row < cut.start.row || cut.end.col < cut.start.col) continue;
    model::walk_cells_in(sheet.cells, cut,
                         [&](std::uint32_t row, std::uint32_t col, const model::Cell& cell) {
                           count(row, col, cell.value);
                           return true;
                         });
    model::spilled_values_in(sheet.spill_values, cut,
                             [&](const core::CellRef& at, const core::Value& v) {
                               count(at.row, at.col, v);
                               return true;
                             });
  }
  return stats;
}

}  // namespace tabulorix::display

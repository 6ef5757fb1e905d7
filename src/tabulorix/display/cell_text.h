#pragma once
// The texts of cells for people: what the grid shows, what an editor starts with, the plain
// export text, a range as tab-separated text and the status-bar statistics of a selection.
// Number-format codes are parsed once and shared through one process-wide cache.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tabulorix/core/references.h"
#include "tabulorix/core/value.h"
#include "tabulorix/model/workbook.h"
#include "tabulorix/numfmt/number_format.h"

namespace tabulorix::display {

// The cache holds at most this many codes and is emptied, not pruned, when full.
inline constexpr std::size_t kNumberFormatCacheEntries = 4'096;
// Longer codes are not cached and format as General.
inline constexpr std::size_t kMaxCachedFormatCodeBytes = 1'020;
// Copying a very large selection as text stays bounded: larger ranges are cut.
inline constexpr std::uint64_t kMaxTsvCells = 2'000'000;
inline constexpr std::uint32_t kTsvCutRows = 2'000;
inline constexpr std::uint32_t kTsvCutCols = 1'000;

// Thread-safe; one lock, parsing happens outside it.
numfmt::SharedNumberFormat number_format_cache(std::string_view code);
// The number of cached codes (tests and diagnostics).
std::size_t number_format_cache_size();

// Display mode: General numbers within 11 characters; a fill position becomes one space.
std::string format_value_cached(const model::Workbook& workbook, const core::Value& value,
                                std::string_view code);

// The style a cell shows (its own, its row's, its column's, else 0), style 0 for an index past the
// table and the default style for a workbook without styles.
const model::Style& effective_cell_style(const model::Workbook& workbook, const model::Sheet& sheet,
                                         std::uint32_t row, std::uint32_t col);

bool is_formula_hidden(const model::Workbook& workbook, const model::Sheet& sheet,
                       std::uint32_t row, std::uint32_t col);
std::string cell_display_text(const model::Workbook& workbook, const model::Sheet& sheet,
                              std::uint32_t row, std::uint32_t col);
// The value formatted for export: General numbers in full.
std::string cell_export_text(const model::Workbook& workbook, const model::Sheet& sheet,
                             std::uint32_t row, std::uint32_t col);
// A text that, typed back, gives the same cell.
std::string cell_edit_text(const model::Workbook& workbook, const model::Sheet& sheet,
                           std::uint32_t row, std::uint32_t col);

// Two decimals, trailing zeros and point dropped; "0" for a non-finite number.
std::string format_f32_short(float x);

// Rows end with LF; hidden rows are left out; cells with TAB, LF or CR are quoted.
std::string range_to_tsv(const model::Workbook& workbook, std::size_t sheet,
                         const core::RangeRef& range);

// The status-bar statistics of a selection: numbers only when `numeric` > 0; the average is
// sum / numeric.
struct SelectionStats {
  std::uint64_t count = 0;
  std::uint64_t numeric = 0;
  double sum = 0;
  double min = 0;
  double max = 0;
};

// Each stored or spilled cell counts once, whatever the overlaps; hidden rows are left out.
SelectionStats selection_statistics(const model::Sheet& sheet,
                                    const std::vector<core::RangeRef>& ranges);

}  // namespace tabulorix::display

#pragma once
// The passes a commit runs between the body and publication: table headers, protection,
// precision as displayed, form controls and row heights, called by the commit in a fixed order.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/hash.h"
#include "tabulorix/engine/command_types.h"
#include "tabulorix/model/workbook.h"

namespace tabulorix::engine {

struct EditContext;

// table_headers.cpp: header cells name their table columns (unique, ignoring case); structured
// references follow renamed columns.
void sync_table_headers(EditContext& context);
// protection.cpp: locked cells of protected sheets and parts of legacy array formulas.
std::optional<CommandError> check_locked_cells(
    const model::Workbook& old_workbook, const model::Workbook& new_workbook,
    const std::vector<std::pair<std::string, std::string>>& unlocked_edit_ranges);
std::optional<CommandError> check_array_parts(const model::Workbook& old_workbook,
                                              const model::Workbook& new_workbook);
void apply_precision_as_displayed(const model::Workbook& old_workbook, EditContext& context);
void sync_form_controls(model::Workbook& workbook);

// Width factor sums (text_width.h) of the words with other than ASCII letters met while
// refitting: such words are decoded and classified once. The sums hold for every font.
struct WordWidthCache {
  // Words beyond this many are measured each time, so a paste of unique words stays bounded.
  static constexpr std::size_t kMaxWords = 65'536;
  base::FlatMap<std::string, float> factors;
};

// One per run of rows on the same sheet; the work budget and the word widths carry over between
// sheets.
struct RowFitState {
  std::uint64_t sheet = 0;
  std::uint64_t budget = 0;
  std::vector<core::RangeRef> active = {};  // merged ranges that may cover the current row
  std::optional<std::vector<core::RangeRef>> sorted = {};  // multi-cell merges by first row
  std::size_t cursor = 0;
  bool first_row_done = false;
  WordWidthCache widths = {};
};

// Whether two row (or column) maps give any line from first to last a different style.
bool line_styles_differ(const model::LineMap& a, const model::LineMap& b, std::uint32_t first,
                        std::uint32_t last);
// Lines a wrapped text takes in a cell: words between white space, at least one line per
// paragraph; `available` is the cell's width in pixels less its padding. `widths`, when given,
// keeps the widths of words with other than ASCII characters; the count is the same either way.
std::uint32_t wrapped_line_count(std::string_view text, float available, float font_size, bool bold,
                                 WordWidthCache* widths = nullptr);
void refresh_row_heights(model::Workbook& workbook, std::uint64_t sheet, std::uint32_t row,
                         RowFitState& state);

}  // namespace tabulorix::engine

#pragma once
// The worksheet part: frame, views, columns and the cell data, printed row by row straight from
// the cell store.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/hash.h"
#include "tabulorix/model/workbook.h"
#include "tabulorix/xlsx/write/package_parts.h"

namespace tabulorix::xlsx {

// The shared strings of one save: each text stored once, in first-use order.
struct SharedStringTable {
  base::FlatMap<std::string, std::uint32_t> index;
  std::vector<std::string> texts;
  std::uint64_t count = 0;  // references, repeats included
};
std::uint32_t intern_shared_string(SharedStringTable& table, std::string_view text);
std::string write_shared_strings_part(const SharedStringTable& table);

// What the worksheets tell the rest of the package.
struct WorksheetWriteState {
  SharedStringTable shared_strings;
  std::vector<std::uint32_t> xf_of_style;  // style_xf_map of the workbook's styles
  bool uses_dynamic_arrays = false;
  bool full_calc_on_load = false;
  std::vector<std::string> notices;
  // The sheet's `<drawing>` element, set by the package writer before each sheet.
  std::string drawing_element;
};

// Column width in the file's character units for a width in pixels (max digit width 7).
double column_width_chars(double pixels);

// The part's text; the relationships it needs (external hyperlinks) go to `relationships`.
std::string write_worksheet(const model::Workbook& workbook, std::size_t index, bool active_tab,
                            WorksheetWriteState& state, RelationshipList& relationships);

}  // namespace tabulorix::xlsx

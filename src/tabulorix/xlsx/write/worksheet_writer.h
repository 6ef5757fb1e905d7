#pragma once
// The worksheet part: frame, views, columns and the cell data, printed row by row straight from
// the cell store.

#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/hash.h"
#include "tabulorix/model/workbook.h"
#include "tabulorix/xlsx/write/comments_writer.h"
#include "tabulorix/xlsx/write/package_parts.h"
#include "tabulorix/xlsx/write/styles_writer.h"

namespace tabulorix::xlsx {

// The shared strings of one save: each text stored once, in first-use order.
struct SharedStringTable {
  base::FlatMap<std::string_view, std::uint32_t> index;  // views into `texts`
  std::deque<std::string> texts;
  std::uint64_t count = 0;  // references, repeats included
};
std::uint32_t intern_shared_string(SharedStringTable& table, std::string_view text);
// The part, with the furigana runs the workbook keeps for a text.
std::string write_shared_strings_part(const SharedStringTable& table,
                                      std::span<const model::PhoneticString> phonetics = {});

// What the worksheets tell the rest of the package.
struct WorksheetWriteState {
  SharedStringTable shared_strings;
  std::vector<std::uint32_t> xf_of_style;  // style_xf_map of the workbook's styles
  bool uses_dynamic_arrays = false;
  bool full_calc_on_load = false;
  std::vector<std::string> notices;
  PackageParts* parts = nullptr;  // where a sheet's own parts (tables, …) go
  WorkPool* pool = nullptr;       // none: everything runs on the caller's thread
  std::uint32_t rows_per_block = 8192;
  DxfList dxfs;
  NumFmtRegistry number_formats;
  std::uint32_t table_part_count = 0;
  std::uint32_t table_id_count = 0;
  std::uint32_t x14_rule_count = 0;
  std::vector<std::string> python_cells;  // code of each Python cell, in cell order
  std::uint32_t comments_part_count = 0;
  std::uint32_t vml_part_count = 0;
  std::uint32_t vml_block_count = 0;
  std::uint64_t vml_shape_base = 0;  // largest shape-id block of the kept legacy drawings
  PersonList persons;
  const model::CellFormula* last_formula = nullptr;
  std::string last_formula_text;
  // The sheet's `<drawing>` element, set by the package writer before each sheet.
  std::string drawing_element;
};

// Column width in the file's character units for a width in pixels (max digit width 7).
double column_width_chars(double pixels);

// The part's text; the relationships it needs (external hyperlinks) go to `relationships`.
std::string write_worksheet(const model::Workbook& workbook, std::size_t index, bool active_tab,
                            WorksheetWriteState& state, RelationshipList& relationships);

}  // namespace tabulorix::xlsx

#pragma once
// One worksheet: its cell store and everything placed on it. Field order is the JSON key order.

#include <atomic>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/arc.h"
#include "tabulorix/core/references.h"
#include "tabulorix/core/value.h"
#include "tabulorix/model/cell_store.h"
#include "tabulorix/model/chunked_map.h"
#include "tabulorix/model/color.h"
#include "tabulorix/model/line_map.h"
#include "tabulorix/model/objects.h"
#include "tabulorix/model/passthrough.h"
#include "tabulorix/model/print_settings.h"

namespace tabulorix::model {

enum class SheetVisibility : std::uint8_t { Visible, Hidden, VeryHidden };
enum class SheetViewMode : std::uint8_t { normal, pageLayout, pageBreakPreview };

using CellMap = std::map<core::CellRef, base::Arc<CellPicture>>;
// Spill maps, ordered by (row, col); shared between sheet versions until one of them writes.
using SpillValueMap = ChunkedMap<core::CellRef, core::Value>;
using SpillAreaMap = ChunkedMap<core::CellRef, core::RangeRef>;

struct Sheet {
  std::string name;
  CellStore cells;
  CellMap cell_pictures;
  LineMap cols;
  LineMap rows;
  float default_col_width = 64;   // pixels at 100% zoom
  float default_row_height = 20;  // pixels at 100% zoom (15 points)
  std::vector<core::RangeRef> merges;
  std::optional<std::pair<std::uint32_t, std::uint32_t>> freeze;  // rows, columns frozen
  std::optional<Color> tab_color;
  SheetVisibility visibility = SheetVisibility::Visible;
  std::uint32_t sheet_id = 0;  // the id the file gave it; 0 when it gave none
  bool show_gridlines = true;
  bool show_headings = true;
  bool show_formulas = false;
  bool show_zeros = true;
  bool show_outline_symbols = true;
  bool summary_below = true;
  bool summary_right = true;
  bool right_to_left = false;
  std::uint16_t zoom = 100;
  std::vector<CondFormat> cond_formats;
  std::vector<Validation> validations;
  std::vector<Table> tables;
  std::optional<AutoFilter> autofilter;
  std::map<core::CellRef, Comment> comments;
  std::map<core::CellRef, Hyperlink> hyperlinks;
  std::vector<Chart> charts;
  std::vector<Image> images;
  std::vector<Shape> shapes;
  std::vector<Sparkline> sparklines;
  std::vector<Slicer> slicers;
  std::vector<FormControl> controls;
  std::vector<PivotTable> pivots;
  std::optional<SheetProtection> protection;
  std::vector<EditRange> edit_ranges;
  PrintSettings print;
  core::CellRef view_active;
  core::CellRef view_top_left;
  SheetViewMode view = SheetViewMode::normal;

  // Not stored in files.
  std::uint64_t id = 0;  // process-unique, kept by copy-on-write versions
  // Package content of the sheet the model does not represent; null when there is none.
  base::Arc<PassthroughContent> passthrough;
  SpillValueMap spill_values;  // values spilled into other cells
  SpillAreaMap spill_areas;    // anchor -> area it covers
};

// The next process-wide sheet id (starts at 1, never reused).
std::uint64_t next_sheet_id() noexcept;
// A sheet with every default and a fresh id; the name is used unchanged.
Sheet new_sheet(std::string_view name);
// The same, for callers that only want an empty sheet to fill (readers).
inline Sheet new_blank_sheet(std::string_view name) { return new_sheet(name); }

// ---- Geometry: sizes in pixels at 100% zoom, positions in double precision ----

float row_height(const Sheet& sheet, std::uint32_t row) noexcept;
float column_width(const Sheet& sheet, std::uint32_t col) noexcept;
bool row_hidden(const Sheet& sheet, std::uint32_t row) noexcept;
double row_offset(const Sheet& sheet, std::uint32_t row) noexcept;
double column_offset(const Sheet& sheet, std::uint32_t col) noexcept;
// The line containing a position (a position on a boundary belongs to the line starting there).
std::uint32_t line_at_offset(double position, float default_size, const LineMap& lines,
                             std::uint32_t count) noexcept;

// Precomputed positions of one direction of a sheet, for views placing many lines.
struct LineLayoutEntry {
  double start;
  std::uint32_t index;
  double size;
};
struct LineLayout {
  std::vector<LineLayoutEntry> entries;
  double default_size = 0;
  std::uint32_t count = 0;
};
LineLayout build_line_layout(const LineMap& lines, float default_size, std::uint32_t count);
double line_layout_offset(const LineLayout& layout, std::uint32_t index) noexcept;
std::uint32_t line_layout_index_at(const LineLayout& layout, double position) noexcept;
std::optional<std::uint32_t> line_layout_first_visible(const LineLayout& layout,
                                                       std::uint32_t index) noexcept;

}  // namespace tabulorix::model

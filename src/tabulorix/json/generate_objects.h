#pragma once
// Deterministic sheet-object records of the JSON workbook format, from a seed: page setups,
// protection with both hash kinds, notes and threads with and without boxes, hyperlinks,
// conditional formats of every rule variant, validations, tables and AutoFilters,
// slicers with no, empty and filled selections, sparklines, edit
// ranges, row and column records, pictures, shapes with every format option, form controls with
// both action kinds, charts with series and trendlines, and PivotTables with set and unset data
// indexes. They drive the round-trip checks and seed the fuzzer; every value is one the format
// carries exactly (floats that are 32-bit floats, finite numbers, parameters in their compact
// sorted form).

#include <cstdint>
#include <vector>

#include "tabulorix/model/line_map.h"
#include "tabulorix/model/print_settings.h"
#include "tabulorix/model/records/chart.h"
#include "tabulorix/model/records/comments.h"
#include "tabulorix/model/records/cond_format.h"
#include "tabulorix/model/records/drawing.h"
#include "tabulorix/model/records/form_control.h"
#include "tabulorix/model/records/pivot.h"
#include "tabulorix/model/records/protection.h"
#include "tabulorix/model/records/slicer.h"
#include "tabulorix/model/records/sparkline.h"
#include "tabulorix/model/records/tables.h"
#include "tabulorix/model/sheet.h"

namespace tabulorix::json {

model::PrintSettings generate_print_settings(std::uint64_t seed);
model::SheetProtection generate_sheet_protection(std::uint64_t seed);
std::vector<model::EditRange> generate_edit_ranges(std::uint64_t seed, std::size_t count);
std::vector<model::LineInfo> generate_line_infos(std::uint64_t seed, std::size_t count);
std::vector<model::Image> generate_images(std::uint64_t seed, std::size_t count);
std::vector<model::Shape> generate_shapes(std::uint64_t seed, std::size_t count);
std::vector<model::FormControl> generate_form_controls(std::uint64_t seed, std::size_t count);
std::vector<model::Chart> generate_charts(std::uint64_t seed, std::size_t count);
std::vector<model::PivotTable> generate_pivot_tables(std::uint64_t seed, std::size_t count);
std::vector<model::Comment> generate_comments(std::uint64_t seed, std::size_t count);
std::vector<model::Hyperlink> generate_hyperlinks(std::uint64_t seed, std::size_t count);
// Every rule variant in turn, then at random.
std::vector<model::CondFormat> generate_cond_formats(std::uint64_t seed, std::size_t count);
std::vector<model::Validation> generate_validations(std::uint64_t seed, std::size_t count);
// Tables with columns of every shape and criteria of every kind; AutoFilters likewise.
std::vector<model::Table> generate_tables(std::uint64_t seed, std::size_t count);
std::vector<model::AutoFilter> generate_auto_filters(std::uint64_t seed, std::size_t count);
std::vector<model::Slicer> generate_slicers(std::uint64_t seed, std::size_t count);
std::vector<model::Sparkline> generate_sparklines(std::uint64_t seed, std::size_t count);
// A whole sheet holding all of the above, with empty and filled lists in turn.
model::Sheet generate_sheet(std::uint64_t seed);

}  // namespace tabulorix::json

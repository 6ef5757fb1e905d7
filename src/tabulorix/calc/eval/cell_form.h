#pragma once
// CELL(info_type, [reference]): facts about one cell (position, contents, kind of value, number
// format, column width, protection, sheet and file), and the two conversions it reports with.
#include <cstdint>
#include <string>
#include <string_view>

#include "tabulorix/calc/eval/function_call.h"
#include "tabulorix/model/sheet.h"

namespace tabulorix::calc {

void eval_cell(EvalResult& out, EvalContext& ctx, SpecialArgs args);

// The short code CELL("format") reports for a number-format code: "G", "F2", "P0", "S2", "C2",
// "D1", "D9", ",0"...
std::string cell_format_code(std::string_view code);

// A column's width in characters as CELL("width") sees it, before rounding; `sheet` may be null
// (no sheet record: 8.43). Hidden columns are 0.
double column_width_in_characters(const model::Sheet* sheet, std::uint32_t col);

// CELL("filename") for a workbook saved at `path`: the directory joined with
// "[file name]sheet name".
std::string cell_filename_text(std::string_view path, std::string_view sheet_name);

}  // namespace tabulorix::calc

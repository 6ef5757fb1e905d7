#pragma once
// Reading entries of whole JSON texts. Each reads one top-level value from the start of the text
// (a byte-order mark is not skipped), allows only space, tab, line feed and carriage return after
// it, and returns the result or the first error with its line and column.

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/error.h"
#include "base/json/value.h"
#include "tabulorix/json/scenario.h"
#include "tabulorix/model/workbook.h"

namespace tabulorix::json {

// A JSON workbook file, as the open command hands it over (the file's bytes, unchanged): one
// `Workbook` record (workbook.h) and nothing but white space after it. The error is the reader's,
// with its position; the open (open_workbook_json) puts the format's lead-in before it.
std::expected<model::Workbook, base::json::JsonError> read_workbook_json(std::string_view bytes);

// A top-level array of any JSON values (the data import of texts that begin with "[").
std::expected<std::vector<base::json::Value>, base::json::JsonError> read_json_value_array(
    std::string_view bytes);

// A top-level array of `Scenario` records (the text of the scenario store).
std::expected<std::vector<Scenario>, base::json::JsonError> read_scenario_list_json(
    std::string_view text);

// One record of the workbook file standing alone in a text (fixtures, the developer tool, the
// fuzzer). `kind` names the record: "CellStore", "StyleTable", "Theme", "Style", "Font", "Cell",
// "Value", "Color", "FilterCriterion", "CellPicture", "PrintSettings", "SheetProtection",
// "PasswordHash", "EditRange", "LineInfo", "Anchor", "Image", "Shape", "ShapeFormat",
// "FormControl", "ControlAction", "Chart", "Series", "Trendline", "ChartDataTable", "PivotTable",
// "PivotField", "PivotDataCell", "PivotItemRef", the remark, rule and table records or "Sheet";
// any other kind is refused. "Macro", "NamedInput", "OutputRule" and "Step" are parsed into a
// value first and read from it, as stored macros are. The reader's result is summed up in one
// line ("3 cells in 2 bands, 1 outside the grid", "2 styles") or written back in the pretty form.
std::expected<std::string, base::json::JsonError> read_record_json(std::string_view kind,
                                                                   std::string_view text);
std::expected<std::string, base::json::JsonError> rewrite_record_json(std::string_view kind,
                                                                      std::string_view text);
// The record kind a fixture file name stands for by its prefix ("cells_" a CellStore, "styles_"
// a StyleTable, "print_" a PrintSettings, "pivot_" a PivotTable, …: the table in entries.cpp),
// or "".
std::string_view record_kind_of_file_name(std::string_view name);

}  // namespace tabulorix::json

#pragma once
// Legacy binary workbooks (.xls, BIFF8) into the model: values, formulas, cell formats and named
// styles, merges, column widths and row heights, validations, defined names, window flags, print
// areas and titles, visibility, calculation settings and the active sheet. What the reader
// reports as not supported becomes a notice; the summary notice goes first.

#include <cstdint>
#include <expected>
#include <span>
#include <string>

#include "tabulorix/import/csv_import.h"
#include "tabulorix/model/records/cond_format.h"
#include "tabulorix/model/style.h"
#include "tabulorix/xlsx/formula/array_walk.h"
#include "vexil/xls/stream.h"
#include "vexil/xls/workbook.h"

namespace tabulorix::import {

inline constexpr std::string_view kXlsSummaryNotice =
    "Imported from a 97-2003 (.xls) workbook: values, formulas, cell formatting, merged cells, "
    "column widths, row heights, defined names and data validation were read. Charts, pictures, "
    "comments and other features are not imported yet. Save as .xlsx; saving .xls is not "
    "supported.";

// No password is handed to the reader: a file encrypted with a password of its own is refused.
// Every error text begins "XLS: "; an error leaves no workbook behind.
std::expected<WorkbookRead, XlsxError> import_xls(std::span<const std::uint8_t> bytes,
                                                  vexil::xls::XlsReadLimits limits = {},
                                                  const xlsx::ArrayFunctionRegistry& registry = {});
// The mapping step on its own, over a workbook the reader has already read.
std::expected<WorkbookRead, XlsxError> import_xls_workbook(
    vexil::xls::XlsWorkbook book, const xlsx::ArrayFunctionRegistry& registry = {});

model::Font xls_font_to_model(const vexil::xls::XlsFont& font);
model::Style xls_xf_to_style(const vexil::xls::XlsCellStyle& xf);
// None for a validation without ranges.
std::optional<model::Validation> xls_validation_to_model(const vexil::xls::XlsDataValidation& dv);
std::string xls_warning_text(const vexil::xls::XlsWarning& warning);

// Column width in 1/256 of a character to pixels; row height in twips to pixels.
float xls_column_width_px(std::uint16_t width);
float xls_row_height_px(double twips);

}  // namespace tabulorix::import

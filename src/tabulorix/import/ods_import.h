#pragma once
// OpenDocument spreadsheets (.ods, .ots) into the model, data only: sheet names, cell values (a
// formula cell keeps its saved result), number formats for percentages, currencies, dates and
// times, and merged ranges. The first notice says what was left out.

#include <cstdint>
#include <expected>
#include <span>

#include "tabulorix/import/csv_import.h"

namespace tabulorix::import {

// Invalid (not a spreadsheet, encrypted), Xml (malformed content) or TooLarge; never a partial
// workbook.
std::expected<WorkbookRead, XlsxError> import_ods(std::span<const std::uint8_t> bytes);

}  // namespace tabulorix::import

#pragma once
// Delimited text (.csv, .tsv, .tab, .txt) into a one-sheet workbook. With typed values every
// field becomes what typing it into a cell gives, and slash or dash dates take the day-month
// order that a sample of their column shows, with a notice where it had to be assumed.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>

#include "tabulorix/model/workbook.h"
#include "tabulorix/xlsx/read/package_reader.h"

namespace tabulorix::import {

using xlsx::ReaderNotices;
using xlsx::WorkbookRead;
using XlsxError = xlsx::XlsxReadError;

struct CsvImportOptions {
  std::optional<std::uint64_t> cell_limit;  // the used range may cover at most this many cells
  bool date_1904 = false;
  bool typed_values = true;
  std::uint8_t delimiter = 0;  // 0: sniffed; a byte of 0x80 or more stands for U+0080..U+00FF
  std::uint8_t quote = 0;      // 0: the double quote
};

// The workbook with its notices, or Invalid / TooLarge.
std::expected<WorkbookRead, XlsxError> import_csv(std::span<const std::uint8_t> bytes,
                                                  const CsvImportOptions& options);
// import_csv without the notices, for the data-import command.
std::expected<model::Workbook, XlsxError> import_csv_data(std::span<const std::uint8_t> bytes,
                                                          const CsvImportOptions& options);

// The two readings of a slash or dash date ("1/2/2024 10:30") and its time of day.
struct DateFieldReading {
  bool is_date = false;               // false: no day-month date at all
  std::optional<double> day_first;    // the serial when that reading is valid
  std::optional<double> month_first;  // likewise
  std::optional<double> time;         // fraction of a day
};
DateFieldReading analyse_date_field(std::string_view field, bool date_1904);
// The date serial of a valid date in the workbook's date system (the 1900 system keeps its
// fictitious 29 February 1900), or none.
std::optional<double> valid_date_serial(bool date_1904, std::int64_t year, std::int64_t month,
                                        std::int64_t day);
// A non-empty run of ASCII digits that fits a signed 64-bit integer.
std::optional<std::int64_t> parse_digits(std::string_view text);

enum class ColumnDateOrder : std::uint8_t {
  None = 0,
  MonthFirst = 1,
  DayFirst = 2,
  AmbiguousMonthFirst = 3,
  Mixed = 4,
};

// The typed cell a field gives in a column of that order: the value and its number format.
// `fast` allows the one-scan path for plain numbers and plain text; the result is the same
// either way.
struct TypedField {
  core::Value value;
  std::optional<std::string_view> format;  // static text
};
TypedField type_csv_field(std::string_view field, ColumnDateOrder order, bool date_1904,
                          bool fast = true);

}  // namespace tabulorix::import

#pragma once
// A cell's value as one of five plain scalars: shared strings resolved, rich text flattened,
// ISO 8601 date texts turned into serial day numbers of the workbook's date system.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <variant>

#include "base/shared_text.h"
#include "vexil/xlsx/rich_text.h"
#include "vexil/xlsx/sheet_data.h"

namespace vexil::xlsx {

struct XlsxScalar {
  struct Empty {
    friend bool operator==(Empty, Empty) = default;
  };
  struct Number {
    double value;
    friend bool operator==(Number, Number) = default;
  };
  struct Text {
    base::SharedText text;
    friend bool operator==(const Text& a, const Text& b) { return a.text.view() == b.text.view(); }
  };
  struct Bool {
    bool value;
    friend bool operator==(Bool, Bool) = default;
  };
  struct Error {
    std::uint8_t code;  // file error code
    friend bool operator==(Error, Error) = default;
  };
  // The alternatives number like the model's value kinds.
  std::variant<Empty, Number, Text, Bool, Error> value;
  friend bool operator==(const XlsxScalar&, const XlsxScalar&) = default;
};

XlsxScalar xlsx_cell_scalar(const XlsxCellValue& value,
                            std::span<const XlsxRichText> shared_strings, bool date1904);
// The serial day number of a date, date-time or time text; nothing when it is none of these.
std::optional<double> xlsx_parse_iso_datetime(std::string_view text, bool date1904);
// Days from 1970-01-01 to the first day of the month (proleptic Gregorian).
std::int64_t days_to_month_start(std::int64_t year, std::int64_t month);

}  // namespace vexil::xlsx

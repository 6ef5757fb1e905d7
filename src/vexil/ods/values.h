#pragma once
// Cell values of an OpenDocument cell from its raw attributes: numbers, texts, booleans, and
// dates and times as day serials (day 1 is 1900-01-01, with the fictitious 1900-02-29 skipped).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "vexil/ods/content.h"

namespace vexil::ods {

struct OdsEmpty {
  friend bool operator==(const OdsEmpty&, const OdsEmpty&) = default;
};
// Empty, Number, Text or Bool.
using OdsValue = std::variant<OdsEmpty, double, std::string, bool>;

// None when the value cannot be represented or is missing (a formula without its cached value).
std::optional<OdsValue> ods_cell_value(const OdsCell& cell);

struct DateParse {
  enum class Tag : std::uint8_t { DateOnly = 0, DateTime = 1, Invalid = 2 };
  Tag tag = Tag::Invalid;
  double serial = 0;  // meaningless when Invalid
};
// "YYYY-MM-DD" or "YYYY-MM-DDThh:mm:ss[.fff]", years from 1900; no time zone.
DateParse ods_parse_date_value(std::string_view text);
// "-"? "P" [n "D"] ["T" [n "H"] [n "M"] [x "S"]] in days; none above 2,958,465 days.
std::optional<double> ods_parse_duration(std::string_view text);
// Digits, or digits "." digits; finite only.
std::optional<double> parse_plain_decimal(std::string_view text);

}  // namespace vexil::ods

#pragma once
// Typed input: the value a text typed into a cell stands for, and the number-format code its
// written form implies ("$1,234.50" is 1234.5 with a currency code). United States conventions
// only: "." decimal point, "," thousands, "$" currency, month-first dates, English month names.
//
// Implied format codes are static texts; the returned views stay valid for the whole process.
// Dates typed without a year fall in the current year: callers may pass it (tests pin it), and
// without one it is read from the UTC clock, only when such a date is met.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tabulorix/core/value.h"

namespace tabulorix::core {

struct TypedInput {
  Value value;
  std::optional<std::string_view> format;
};

struct ParsedNumber {
  double number = 0;
  std::optional<std::string_view> format;
};

// Empty text → Empty; a leading "'" → Text of the rest; then, on the trimmed text, TRUE/FALSE →
// Bool, an error literal → Error, a number → Number (a non-finite one → #NUM!); else Text as typed.
TypedInput value_from_input_text(std::string_view text, bool date1904,
                                 std::optional<std::int64_t> current_year = std::nullopt);

// Any numeric form: decorated numbers, negatives in parentheses, mixed fractions, times, dates and
// dates with times. The text is not trimmed (callers trim).
std::optional<ParsedNumber> parse_number_with_format(
    std::string_view text, bool date1904, std::optional<std::int64_t> current_year = std::nullopt);
// The trimmed text in the 1900 system, format dropped.
std::optional<double> text_to_number(std::string_view text,
                                     std::optional<std::int64_t> current_year = std::nullopt);
// The trimmed text as a decorated number, possibly in parentheses; no fractions, times or dates.
std::optional<double> parse_plain_number(std::string_view text);

// The steps, each usable alone.

// "(1,234)" → "1,234", "$(5.25)" → "$5.25", "(12%)" → "12%"; none when not parenthesized. The
// caller negates.
std::optional<std::string> rewrite_parenthesized_negative(std::string_view text);
// Sign, "$", grouping, "%", exponent: "-$1,234.50", "12%", "1e3".
std::optional<ParsedNumber> parse_decorated_number(std::string_view text);
// "1 1/2", "-2 3/4".
std::optional<double> parse_mixed_fraction(std::string_view text);

struct TimeOfDay {
  double value = 0;  // fraction of a day; 1 or more for 24 hours and beyond
  bool has_seconds = false;
  bool has_meridiem = false;
};
// "13:30", "1:30:15.5", "1:30 PM", "3pm", "25:00".
std::optional<TimeOfDay> parse_time_text(std::string_view text);
// Digits, or digits "." digits.
std::optional<double> parse_seconds_text(std::string_view text);

// "2024-03-15", "3/15/24", "15-Mar-2024", "March 15, 2024", "3/15", "Mar-24": the serial number
// with its implied format.
std::optional<ParsedNumber> parse_date_text(
    std::string_view text, bool date1904, std::optional<std::int64_t> current_year = std::nullopt);
// One or more ASCII digits that fit in 64 bits.
std::optional<std::int64_t> parse_date_number(std::string_view part);
// 1-12 for a prefix of at least three letters of an English month name, any ASCII case.
std::optional<int> parse_month_name(std::string_view part);

}  // namespace tabulorix::core

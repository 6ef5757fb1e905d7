#pragma once
// Values to text through a parsed number format: the display form of a cell (text, section colour,
// fill, number flag) and TEXT-style formatting from a code given at run time.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "tabulorix/core/value.h"
#include "tabulorix/numfmt/number_format.h"
#include "tabulorix/numfmt/render_number.h"

namespace tabulorix::numfmt {

// Width in characters of the General text of a cell.
inline constexpr unsigned kGeneralCellWidth = 11;
// Longest text TEXT-style formatting may produce, in UTF-16 code units.
inline constexpr std::size_t kMaxFormattedTextUnits = 32'767;

struct FormattedText {
  std::string text;
  std::optional<char32_t> fill_char;  // repeated at fill_at across the free width of the cell
  std::uint32_t fill_at = 0;          // byte offset into text; 0 without a fill
  std::uint8_t color = kNoColor;      // ColorKind byte of the section used; 255 for none
  std::uint8_t color_index = 0;       // 1..56 when color is Indexed
  bool is_number = false;             // made from a finite Number value
};

// Never fails. full_precision writes General numbers in full instead of within 11 characters.
FormattedText format_cell_value(const core::Value& value, const NumberFormat& format, bool date1904,
                                bool full_precision = false);
inline FormattedText format_cell_value(const core::Value& value, const SharedNumberFormat& format,
                                       bool date1904, bool full_precision = false) {
  return format_cell_value(value, *format, date1904, full_precision);
}

// TEXT-style formatting: the text, or the error kind the formula shows.
std::expected<std::string, core::ErrorKind> format_value(const core::Value& value,
                                                         std::string_view code, bool date1904);

// x finite. The flag is set when a date/time section cannot show x ("########").
std::pair<FormattedText, bool> format_number_value(const NumberFormat& format, double x,
                                                   bool date1904, bool full_precision);

// None when the result would exceed the TEXT length limit.
std::optional<std::string> format_text_value(const NumberFormat& format, std::string_view text);

RenderedSection render_text_section(const FormatSection& section, std::string_view text);
RenderedSection render_general_section(const FormatSection& section, std::string_view general_text);
std::optional<RenderedSection> render_text_section_within(const FormatSection& section,
                                                          std::string_view text, std::size_t limit);

// (date_part, time_part): date_part 2 when the section serving x is not a date/time section.
std::pair<std::uint8_t, std::uint8_t> number_format_datetime_parts(const NumberFormat& format,
                                                                   double x);

// Format Cells category: 0 General, 1 Number, 2 Currency, 3 Accounting, 4 Date, 5 Time,
// 6 Percentage, 7 Fraction, 8 Scientific, 9 Text, 10 Special, 11 Custom.
std::uint8_t number_format_category(const NumberFormat& format);

// The magnitude of x as the Number section shows it, scaling undone; none when not showable.
std::optional<double> section_rounded_value(const FormatSection& section, double x);

}  // namespace tabulorix::numfmt

#pragma once
// Parsed number-format codes. A code such as "#,##0.00;[Red](#,##0.00)" becomes a NumberFormat of
// up to four sections of tokens; parsing never fails (unusable codes are kept, flagged invalid and
// treated as General). A NumberFormat is immutable once built and shared by reference count.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/arc.h"

namespace tabulorix::numfmt {

// Stable tag numbers: stored formats and tests rely on them.
enum class FormatTokenKind : std::uint8_t {
  Literal = 0,
  Digit = 1,
  DecimalPoint = 2,
  Thousands = 3,
  Percent = 4,
  Exponent = 5,
  FractionSlash = 6,
  Denominator = 7,
  Fill = 8,
  TextPlaceholder = 9,
  GeneralPlaceholder = 10,
  DateTime = 11,
};

enum class DateTimePart : std::uint8_t {
  Year,
  Month,
  Minute,
  Day,
  Hour,
  Second,
  SubSecond,
  ElapsedHours,
  ElapsedMinutes,
  ElapsedSeconds,
  AmPm,
  AP,
};

struct FormatToken {
  FormatTokenKind kind = FormatTokenKind::Literal;
  std::string text;    // Literal text; Denominator digits
  char32_t ch = 0;     // Digit placeholder ('0', '#', '?'); Fill character
  bool upper = false;  // Exponent: 'E' rather than 'e'
  bool plus = false;   // Exponent: '+' rather than '-'
  DateTimePart part = DateTimePart::Year;
  std::uint8_t count = 0;  // DateTime run length, capped at 255
  char ap_a = 'A';         // AP: the two letters as written
  char ap_p = 'P';

  static FormatToken literal(std::string_view t) {
    FormatToken k;
    k.text = std::string(t);
    return k;
  }
  static FormatToken of(FormatTokenKind kind) {
    FormatToken k;
    k.kind = kind;
    return k;
  }
  static FormatToken digit(char c) {
    FormatToken k = of(FormatTokenKind::Digit);
    k.ch = static_cast<char32_t>(c);
    return k;
  }
  static FormatToken date_time(DateTimePart p, unsigned n) {
    FormatToken k = of(FormatTokenKind::DateTime);
    k.part = p;
    k.count = static_cast<std::uint8_t>(n > 255 ? 255 : n);
    return k;
  }
  bool is(FormatTokenKind k) const noexcept { return kind == k; }
  bool is_date_time(DateTimePart p) const noexcept {
    return kind == FormatTokenKind::DateTime && part == p;
  }
};

enum class SectionKind : std::uint8_t { Number = 0, DateTime = 1, Text = 2, General = 3 };

enum class ConditionOp : std::uint8_t { Eq = 0, Ne = 1, Lt = 2, Le = 3, Gt = 4, Ge = 5 };
inline constexpr std::uint8_t kNoCondition = 255;

struct SectionCondition {
  ConditionOp op = ConditionOp::Eq;
  double value = 0;  // always finite
  bool holds(double x) const noexcept;
};

enum class ColorKind : std::uint8_t {
  Black = 0,
  Blue = 1,
  Cyan = 2,
  Green = 3,
  Magenta = 4,
  Red = 5,
  White = 6,
  Yellow = 7,
  Indexed = 8,
};
inline constexpr std::uint8_t kNoColor = 255;

struct SectionColor {
  ColorKind kind = ColorKind::Black;
  std::uint8_t index = 0;  // 1..56 for Indexed
};

struct FormatSection {
  std::vector<FormatToken> tokens;
  std::optional<SectionCondition> condition;
  std::optional<SectionColor> color;
  SectionKind kind = SectionKind::Number;
  std::uint32_t thousands_scale = 0;
  std::uint32_t percent_count = 0;
  bool grouping = false;
  bool has_digits = false;
  bool has_text_placeholder = false;
  bool exponent = false;
  bool fraction = false;
  bool currency = false;
  bool fill = false;
  bool has_date = false;
  bool has_ampm = false;
  bool hijri = false;
  bool invalid = false;
  std::uint8_t subsecond_digits = 0;

  // The colour as the (kind byte, number byte) pair handed to whoever draws the text.
  std::pair<std::uint8_t, std::uint8_t> color_bytes() const noexcept {
    if (!color) return {kNoColor, 0};
    return {static_cast<std::uint8_t>(color->kind), color->index};
  }
};

struct NumberFormat {
  std::string code;  // exactly as given
  bool general = false;
  bool invalid = false;  // implies general
  std::vector<FormatSection> sections;
  std::uint8_t number_section_count = 0;
  std::optional<std::uint8_t> text_section;
};

using SharedNumberFormat = base::Arc<NumberFormat>;

// Codes of this many characters (Unicode scalar values) or more are treated as General.
inline constexpr std::size_t kMaxFormatCodeChars = 256;

// Never fails; see NumberFormat::general / invalid.
SharedNumberFormat parse_number_format(std::string_view code);

enum class SignMode : std::uint8_t { Signed, Magnitude };

// The section serving the number x, or none (the caller shows the General text).
std::optional<std::pair<std::size_t, SignMode>> select_number_section(const NumberFormat& format,
                                                                      double x);

bool format_token_eq(const FormatToken& a, const FormatToken& b) noexcept;

// Appends the code text of a token (its plain-text form); Fill, TextPlaceholder,
// GeneralPlaceholder and DateTime append nothing.
void format_token_text(const FormatToken& token, std::string& out);

// Appends literal text, extending a trailing Literal so that no two literals are adjacent.
void push_literal_text(std::vector<FormatToken>& tokens, std::string_view text);

// Steps of parse_number_format, exposed for tests and tools.
std::vector<std::string> split_format_sections(std::string_view code);
FormatSection build_format_section(std::string_view section_text);

}  // namespace tabulorix::numfmt

#pragma once
// Decimal arithmetic of number display: fifteen significant digits, rounding half up to a number
// of decimals, the width-limited General text and digit placement into placeholders. Everything
// works on decimal digits, never on the float's binary value.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tabulorix/numfmt/number_format.h"

namespace tabulorix::numfmt {

// d[0].d[1]...d[14] x 10^exponent; d[0] != 0 for a positive number, all zeros otherwise.
struct DecimalDigits {
  std::uint8_t d[15] = {};
  std::int32_t exponent = 0;
};

// The first n (1..800) significant digits of x (> 0, finite), correctly rounded, as digit values
// into `out` (which must hold n entries), and the decimal exponent.
std::int32_t exponential_digits(double x, unsigned n, std::span<std::uint8_t> out);

// x rounded to fifteen significant digits; an exact tie is cut toward zero. Zero, negative and
// non-finite inputs give zeros with exponent 0.
DecimalDigits significant_digits(double x);

// The value digits x 10^e rounded half up to `decimals` places: the integer text (no leading
// zeros, empty when zero) and the fraction text of exactly `decimals` digits.
void round_to_decimals(const DecimalDigits& digits, std::int32_t e, unsigned decimals,
                       std::string& integer, std::string& fraction);

// The same for a magnitude x at fifteen significant digits; zero, negative and non-finite x give an
// empty integer text and `decimals` zeros.
void fixed_point_digits(double x, unsigned decimals, std::string& integer, std::string& fraction);

// The General text of x in at most `width` characters, or none when no form fits.
std::optional<std::string> format_general_number(double x, unsigned width);

// x written in full without an exponent.
std::string plain_decimal_text(double x);

// An append-only text that stays on the stack for the short outputs of number rendering.
class ScratchText {
 public:
  ScratchText() = default;
  ScratchText(const ScratchText&) = delete;
  ScratchText& operator=(const ScratchText&) = delete;
  std::size_t size() const noexcept { return heap_ ? heap_->size() : n_; }
  std::string_view view() const noexcept {
    return heap_ ? std::string_view(*heap_) : std::string_view(buf_, n_);
  }
  std::string_view slice(std::size_t from, std::size_t to) const noexcept {
    return view().substr(from, to - from);
  }
  void push_back(char c) { append(std::string_view(&c, 1)); }
  void append(std::string_view s) {
    if (!heap_ && n_ + s.size() <= sizeof buf_) {
      s.copy(buf_ + n_, s.size());
      n_ += s.size();
      return;
    }
    if (!heap_) heap_.emplace(buf_, n_);
    heap_->append(s);
  }
  void append(std::size_t count, char c) {
    for (std::size_t i = 0; i < count; ++i) push_back(c);
  }

 private:
  char buf_[256];
  std::size_t n_ = 0;
  std::optional<std::string> heap_;
};

struct TextSpan {
  std::uint32_t start = 0;
  std::uint32_t end = 0;
};

// Places the integer digit text into the digit placeholders tokens[positions[...]] (left to right
// order), right to left, appending each placeholder's text to `out` and recording it in
// spans[token index] when spans covers that index.
void place_integer_digits(std::span<const FormatToken> tokens,
                          std::span<const std::uint32_t> positions, std::string_view digits,
                          bool grouping, bool force_zero, ScratchText& out,
                          std::span<TextSpan> spans);

// True when a or b holds a character other than '0'.
bool has_nonzero_digit(std::string_view a, std::string_view b) noexcept;

}  // namespace tabulorix::numfmt

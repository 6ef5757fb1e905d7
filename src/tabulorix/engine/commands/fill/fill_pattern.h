#pragma once
// Fill series and patterns: what a run of source cells continues as (numbers on their trend
// line, texts with a number, named lists, months, weekdays), and the value k steps on.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "tabulorix/core/value.h"
#include "tabulorix/model/cell.h"

namespace tabulorix::engine {

struct FillCopy {};
struct FillLinear {
  double last = 0;
  double first = 0;
  double step = 0;
};
struct FillTextNumber {
  std::string prefix;
  std::string suffix;
  std::int64_t last = 0;
  std::int64_t first = 0;
  std::int64_t step = 0;
  std::uint32_t width = 1;
};
struct FillList {
  std::vector<std::string> items;
  std::int64_t last = 0;
  std::int64_t first = 0;
  std::int64_t step = 0;
  bool upper = false;
  bool lower = false;
};
struct FillMonths {
  double last = 0;
  double first = 0;
  std::int64_t step = 0;
  bool date1904 = false;
};
struct FillWeekdays {
  double last = 0;
  double first = 0;
  std::int64_t step = 0;
  bool date1904 = false;
};
using FillPattern =
    std::variant<FillCopy, FillLinear, FillTextNumber, FillList, FillMonths, FillWeekdays>;

// Generated texts are capped so a zero-padded source cannot build text without bound.
inline constexpr std::size_t kMaxFillTextBytes = 32'767;
// The most new text one fill may generate.
inline constexpr std::uint64_t kMaxFillNewTextBytes = 268'435'456;

struct SplitText {
  std::string prefix;
  std::int64_t number = 0;
  std::string suffix;
  std::uint32_t width = 1;
};
std::optional<SplitText> split_trailing_number(std::string_view text);

// Source cells in lane order; a missing cell is Empty.
FillPattern detect_fill_pattern(std::span<const std::optional<model::Cell>> cells,
                                const std::vector<std::vector<std::string>>& custom_lists,
                                bool date1904, std::string_view number_format);

// The value k ≥ 1 steps past the last source value (forward) or before the first (backward);
// none keeps the source cell's own content.
std::optional<core::Value> fill_pattern_value(const FillPattern& pattern, std::int64_t k,
                                              bool forward);

std::optional<double> add_weekdays(bool date1904, double serial, std::int64_t n);

// 15 significant digits, halves away from zero; non-finite values pass through.
double round_fill_value(double v);

// Whether a number-format code reads as a date for fill purposes.
bool format_is_date_like(std::string_view code);

}  // namespace tabulorix::engine

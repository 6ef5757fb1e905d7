#pragma once
// Argument coercion and result helpers shared by every function implementation: how each kind
// of value becomes a number, an integer, a logical or a text; how argument lists become number
// lists; how a computed result is checked before it is stored. Text read as a number is trimmed
// and read in the 1900 date system whatever the workbook's system. Argument i is args[i]; an
// index at or beyond `count` means the argument is absent.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "base/decimal.h"
#include "tabulorix/core/value.h"
#include "tabulorix/functions/function_record.h"

namespace tabulorix::functions {

using core::ErrorKind;

// Longest text a cell may hold, in characters.
inline constexpr std::size_t kMaxTextResultChars = 32'767;

// An implementation's result before storing: a value or an error marker.
struct ErrorMarker {
  ErrorKind kind;
};
using ScalarResult = std::variant<core::Value, ErrorMarker>;

// Trimmed text read as a number in the 1900 system; #VALUE! when it does not read.
std::expected<double, ErrorKind> text_to_number_1900(std::string_view text);
// The value itself; an Array gives its first element, repeatedly, Empty when it has none.
const core::Value& scalar_of(const core::Value& value) noexcept;

std::expected<double, ErrorKind> arg_number(std::span<const FunctionArg> args, std::size_t count,
                                            std::size_t i);
// The default only when the argument is absent; an omitted argument in the list gives 0.
std::expected<double, ErrorKind> arg_number_or(std::span<const FunctionArg> args, std::size_t count,
                                               std::size_t i, double fallback);
// Truncated toward zero; a non-finite number or a magnitude above 2^53 gives #NUM!.
std::expected<std::int64_t, ErrorKind> arg_integer(std::span<const FunctionArg> args,
                                                   std::size_t count, std::size_t i);
std::expected<bool, ErrorKind> arg_bool(std::span<const FunctionArg> args, std::size_t count,
                                        std::size_t i);
std::expected<bool, ErrorKind> arg_bool_or(std::span<const FunctionArg> args, std::size_t count,
                                           std::size_t i, bool fallback);
std::expected<std::string, ErrorKind> arg_text(std::span<const FunctionArg> args, std::size_t count,
                                               std::size_t i);

// Numbers of all arguments for SUM-like functions (texts and logicals from cells skipped).
std::expected<std::vector<double>, ErrorKind> arg_numbers(std::span<const FunctionArg> args,
                                                          std::size_t count);
// Numbers of all arguments for the *A functions (texts from cells 0, logicals 1 or 0).
std::expected<std::vector<double>, ErrorKind> arg_numbers_a(std::span<const FunctionArg> args,
                                                            std::size_t count);
// Numbers of one value; an array gives its Number elements and stops at its first error.
std::expected<std::vector<double>, ErrorKind> value_numbers(const core::Value& value);
// Every argument's value, arrays expanded row by row.
std::vector<core::Value> flatten_args(std::span<const FunctionArg> args, std::size_t count);
// An Array value shared in place; any other value as a 1 × 1 array.
base::Arc<core::Array> arg_array(const FunctionArg& arg);

// Non-finite numbers #NUM!, -0 as 0, texts over 32,767 characters #VALUE!, markers as errors.
void store_result(core::Value& out, ScalarResult result);
// #NUM! above 10,000,000 cells (or on overflow), #CALC! when the count differs from rows × cols.
ScalarResult array_result(std::size_t rows, std::size_t cols, std::vector<core::Value> values);

// n significant digits (n 0 keeps one), correctly rounded from the binary value.
double round_significant(double x, std::int64_t n);
// n decimal places (negative n: tens, hundreds...), halves away from zero on the shortest decimal
// form of x, so 2.675 rounds to 2.68; x unchanged when nothing is cut.
double round_decimal(double x, std::int64_t n);
// The cut of round_decimal on given digits of |x| (x finite and non-zero, n already clamped):
// nullopt when no digit is cut. Shared by the rounding forms that start from other digits.
std::optional<double> round_decimal_digits(double x, const base::DecimalDigits& d, std::int64_t n);

}  // namespace tabulorix::functions

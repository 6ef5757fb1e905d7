#pragma once
// The built-in functions of binary formulas by number, and the few future-function names whose
// "_xlfn." prefix is dropped.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vexil::xlsx {

struct XlsbBuiltinFunction {
  std::string_view name;  // upper case
  std::uint16_t number;
  std::uint8_t fixed_args;  // 255: the count varies
};

std::optional<XlsbBuiltinFunction> xlsb_builtin_function(std::uint16_t number);
std::size_t xlsb_builtin_function_count();
// "_xlfn." is dropped (ASCII case-insensitive) from ISO.CEILING, ECMA.CEILING, WORKDAY.INTL and
// NETWORKDAYS.INTL; every other name is returned unchanged.
std::string xlsb_future_function_name(std::string name);

}  // namespace vexil::xlsx

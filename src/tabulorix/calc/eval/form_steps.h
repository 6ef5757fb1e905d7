#pragma once
// Small steps shared by the special forms: an optional numeric argument, the error fallback of
// IFERROR / IFNA, and caseless name comparison.
#include <cstddef>
#include <expected>
#include <optional>
#include <string_view>

#include "tabulorix/calc/eval/eval_context.h"
#include "tabulorix/calc/eval/function_call.h"

namespace tabulorix::calc {

// `fallback` when the argument is absent or Missing; else its value as a number (an array by its
// first element, Empty 0, Bool 1/0, text read in the 1900 system or #VALUE!, an error its kind).
std::expected<double, core::ErrorKind> eval_number_argument(EvalContext& ctx, SpecialArgs args,
                                                            std::size_t index, double fallback);
// IFERROR (only_na clear) / IFNA (set) given the evaluated first argument; the fallback is
// args[1], evaluated only when needed.
void iferror_value(EvalResult& out, EvalContext& ctx, EvalResult first, SpecialArgs args,
                   bool only_na);
// False when `text` is absent; otherwise equality under full Unicode lower-casing.
bool text_equals_caseless(std::optional<std::string_view> text, std::string_view other);

}  // namespace tabulorix::calc

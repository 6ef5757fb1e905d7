#pragma once
// OFFSET, INDIRECT and TRIMRANGE: special forms that build references (moved or resized, read from
// text in A1 or R1C1 notation, or trimmed to their non-empty part).
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "tabulorix/calc/eval/function_call.h"
#include "tabulorix/calc/eval/trim_range.h"

namespace tabulorix::calc {

// Table rows take any count: OFFSET and INDIRECT give the host their volatile notice before they
// test the count themselves.
void eval_offset(EvalResult& out, EvalContext& ctx, SpecialArgs args);
void eval_indirect(EvalResult& out, EvalContext& ctx, SpecialArgs args);
void eval_trimrange(EvalResult& out, EvalContext& ctx, SpecialArgs args);

// An R1C1 reference text ("R1C1", "R[1]C:R2C[-1]", "Sheet2!R1C1") seen from the 0-based cell
// (row, col), rewritten in A1 notation; the sheet part up to the last "!" is kept as written.
// None when a cell part is not in R1C1 form; #REF! when one lies outside the grid.
std::optional<std::expected<std::string, core::ErrorKind>> split_reference_text(
    std::string_view text, std::uint32_t row, std::uint32_t col);

// The trim mode at args[index]: absent or Missing trims both ends; otherwise 0 (none), 1
// (leading), 2 (trailing) or 3 (both), read from a number, text, Bool or Empty; else #VALUE!.
struct TrimMode {
  bool leading = true;
  bool trailing = true;
};
std::expected<TrimMode, core::ErrorKind> trim_mode_argument(EvalContext& ctx, SpecialArgs args,
                                                            std::size_t index);

}  // namespace tabulorix::calc

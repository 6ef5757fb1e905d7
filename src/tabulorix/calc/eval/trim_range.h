#pragma once
// Shrinking a reference or an array to the part that holds non-empty values (the trim operators
// and TRIMRANGE).
#include <expected>

#include "tabulorix/calc/eval/eval_context.h"

namespace tabulorix::calc {

struct TrimSwitches {
  bool rows_leading = false;
  bool rows_trailing = false;
  bool cols_leading = false;
  bool cols_trailing = false;
  bool any() const noexcept {
    return rows_leading || rows_trailing || cols_leading || cols_trailing;
  }
};

std::expected<EvalResult, core::ErrorKind> trim_range_result(EvalContext& ctx, EvalResult input,
                                                             TrimSwitches trim);

}  // namespace tabulorix::calc

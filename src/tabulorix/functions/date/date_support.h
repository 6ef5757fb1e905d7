#pragma once
// Small helpers the date family's files share.
#include <cstdint>
#include <expected>

#include "tabulorix/core/value.h"
#include "tabulorix/functions/args.h"
#include "tabulorix/functions/function_record.h"

namespace tabulorix::functions::date {

inline std::unexpected<ErrorKind> fail(ErrorKind kind) { return std::unexpected(kind); }

inline bool is_1904(FunctionCallContext& context) { return context.date_system() != 0; }

inline void store(core::Value& out, std::expected<double, ErrorKind> result) {
  if (result)
    store_result(out, core::Value::number(*result));
  else
    store_result(out, ErrorMarker{result.error()});
}

// Division rounding toward negative infinity.
inline std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

}  // namespace tabulorix::functions::date

// XLOOKUP and XMATCH.
#include "tabulorix/functions/args.h"
#include "tabulorix/functions/lookup/lookup_functions.h"
#include "tabulorix/functions/lookup/search.h"

namespace tabulorix::functions {

using core::Value;

namespace {

using Args = std::span<const FunctionArg>;

bool present(Args args, std::size_t count, std::size_t i) {
  return i < count && !args[i].omitted();
}

// A mode argument read as an integer when present, else the default.
std::expected<std::int64_t, ErrorKind> mode_arg(Args args, std::size_t count, std::size_t i,
                                                std::int64_t fallback) {
  if (!present(args, count, i)) return fallback;
  return arg_integer(args, count, i);
}

ScalarResult xlookup(Args args, std::size_t count) {
  if (count < 1) return ErrorMarker{ErrorKind::Value};
  auto value = lookup_value_of(args[0].value);
  if (!value) return ErrorMarker{value.error()};
  if (count < 2) return ErrorMarker{ErrorKind::Value};
  if (args[1].value.is_error()) return ErrorMarker{args[1].value.as_error()};
  if (count < 3) return ErrorMarker{ErrorKind::Value};
  if (args[2].value.is_error()) return ErrorMarker{args[2].value.as_error()};
  const base::Arc<core::Array> look = arg_array(args[1]);
  const base::Arc<core::Array> ret = arg_array(args[2]);
  if (look->rows > 1 && look->cols > 1) return ErrorMarker{ErrorKind::Value};
  bool vertical = false;
  if (look->rows > 1) {
    vertical = true;
  } else if (look->cols > 1) {
    vertical = false;
  } else if (ret->rows == 1) {
    vertical = true;
  } else if (ret->cols == 1) {
    vertical = false;
  } else {
    return ErrorMarker{ErrorKind::Value};
  }
  if (vertical ? ret->rows != look->rows : ret->cols != look->cols) {
    return ErrorMarker{ErrorKind::Value};
  }
  auto match_mode = mode_arg(args, count, 4, 0);
  if (!match_mode) return ErrorMarker{match_mode.error()};
  auto search_mode = mode_arg(args, count, 5, 1);
  if (!search_mode) return ErrorMarker{search_mode.error()};
  auto found = flexible_search(*value, LookupVector::all(*look), *match_mode, *search_mode, &look);
  if (!found) return ErrorMarker{found.error()};
  if (!*found) {
    if (present(args, count, 3)) return args[3].value;
    return ErrorMarker{ErrorKind::NA};
  }
  const LookupVector line =
      vertical ? LookupVector::row(*ret, **found) : LookupVector::column(*ret, **found);
  if (line.size == 1) return line[0];
  std::vector<Value> values;
  values.reserve(line.size);
  for (std::size_t i = 0; i < line.size; ++i) values.push_back(line[i]);
  return vertical ? array_result(1, line.size, std::move(values))
                  : array_result(line.size, 1, std::move(values));
}

ScalarResult xmatch(Args args, std::size_t count) {
  if (count < 1) return ErrorMarker{ErrorKind::Value};
  auto value = lookup_value_of(args[0].value);
  if (!value) return ErrorMarker{value.error()};
  if (count < 2) return ErrorMarker{ErrorKind::Value};
  if (args[1].value.is_error()) return ErrorMarker{args[1].value.as_error()};
  const base::Arc<core::Array> look = arg_array(args[1]);
  if (look->rows > 1 && look->cols > 1) return ErrorMarker{ErrorKind::Value};
  auto match_mode = mode_arg(args, count, 2, 0);
  if (!match_mode) return ErrorMarker{match_mode.error()};
  auto search_mode = mode_arg(args, count, 3, 1);
  if (!search_mode) return ErrorMarker{search_mode.error()};
  auto found = flexible_search(*value, LookupVector::all(*look), *match_mode, *search_mode, &look);
  if (!found) return ErrorMarker{found.error()};
  if (!*found) return ErrorMarker{ErrorKind::NA};
  return Value::number(double(**found) + 1);
}

}  // namespace

void fn_xlookup(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  store_result(out, xlookup(args, count));
}

void fn_xmatch(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  store_result(out, xmatch(args, count));
}

}  // namespace tabulorix::functions

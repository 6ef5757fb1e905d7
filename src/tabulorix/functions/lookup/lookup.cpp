// VLOOKUP, HLOOKUP, LOOKUP and MATCH.
#include <cmath>

#include "tabulorix/functions/args.h"
#include "tabulorix/functions/lookup/lookup_functions.h"
#include "tabulorix/functions/lookup/search.h"

namespace tabulorix::functions {

using core::Value;

namespace {

using Args = std::span<const FunctionArg>;
using Result = std::expected<Value, ErrorKind>;

// The table core of VLOOKUP (vertical) and HLOOKUP.
Result table_lookup(Args args, std::size_t count, bool vertical) {
  if (count < 1) return std::unexpected(ErrorKind::Value);
  auto value = lookup_value_of(args[0].value);
  if (!value) return value;
  if (count < 2) return std::unexpected(ErrorKind::Value);
  if (args[1].value.is_error()) return std::unexpected(args[1].value.as_error());
  const base::Arc<core::Array> table = arg_array(args[1]);
  if (count < 3) return std::unexpected(ErrorKind::Value);
  auto index = core::value_to_number_1900(args[2].value);
  if (!index) return std::unexpected(index.error());
  if (std::isnan(*index) || *index < 1) return std::unexpected(ErrorKind::Value);
  bool approximate = true;
  if (count > 3) {
    auto b = core::value_to_bool(core::value_to_scalar(args[3].value));
    if (!b) return std::unexpected(b.error());
    approximate = *b;
  }
  const std::size_t extent = vertical ? table->cols : table->rows;
  if (*index >= double(extent) + 1) return std::unexpected(ErrorKind::Ref);
  const auto at = static_cast<std::size_t>(*index) - 1;
  const LookupVector vector =
      vertical ? LookupVector::column(*table, 0) : LookupVector::row(*table, 0);
  const auto found = approximate ? approximate_search(*value, vector, false)
                                 : exact_search(*value, vector, &table);
  if (!found) return std::unexpected(ErrorKind::NA);
  const Value* cell = vertical ? table->at(*found, at) : table->at(at, *found);
  return cell ? *cell : Value();
}

Result lookup(Args args, std::size_t count) {
  if (count < 1) return std::unexpected(ErrorKind::Value);
  auto value = lookup_value_of(args[0].value);
  if (!value) return value;
  if (count < 2) return std::unexpected(ErrorKind::Value);
  if (args[1].value.is_error()) return std::unexpected(args[1].value.as_error());
  const base::Arc<core::Array> source = arg_array(args[1]);
  const core::Array& a = *source;
  if (count < 3) {
    // Array form: wider than tall searches the first row and answers from the last row.
    const bool by_row = a.rows < a.cols;
    const auto found = approximate_search(
        *value, by_row ? LookupVector::row(a, 0) : LookupVector::column(a, 0), false);
    if (!found) return std::unexpected(ErrorKind::NA);
    const Value* cell = by_row ? a.at(a.rows - 1, *found) : a.at(*found, a.cols - 1);
    return cell ? *cell : Value();
  }
  const LookupVector vector =
      (a.rows == 1 || a.cols == 1) ? LookupVector::all(a) : LookupVector::column(a, 0);
  const auto found = approximate_search(*value, vector, false);
  if (!found) return std::unexpected(ErrorKind::NA);
  if (args[2].value.is_error()) return std::unexpected(args[2].value.as_error());
  const base::Arc<core::Array> results = arg_array(args[2]);
  const core::Array& r = *results;
  if (r.rows == 1 || r.cols == 1) {
    if (*found >= r.rows * r.cols) return std::unexpected(ErrorKind::NA);
    return LookupVector::all(r)[*found];
  }
  if (r.rows < vector.size) return std::unexpected(ErrorKind::NA);
  const Value* cell = r.at(*found, 0);
  return cell ? *cell : Value();
}

Result match(Args args, std::size_t count) {
  if (count < 1) return std::unexpected(ErrorKind::Value);
  auto value = lookup_value_of(args[0].value);
  if (!value) return value;
  if (count < 2) return std::unexpected(ErrorKind::Value);
  if (args[1].value.is_error()) return std::unexpected(args[1].value.as_error());
  const base::Arc<core::Array> source = arg_array(args[1]);
  if (source->rows > 1 && source->cols > 1) return std::unexpected(ErrorKind::NA);
  double type = 1;
  if (count > 2) {
    auto t = core::value_to_number_1900(core::value_to_scalar(args[2].value));
    if (!t) return std::unexpected(t.error());
    type = *t;
  }
  const LookupVector vector = LookupVector::all(*source);
  const auto found = type == 0 ? exact_search(*value, vector, &source)
                               : approximate_search(*value, vector, !(type > 0));
  if (!found) return std::unexpected(ErrorKind::NA);
  return Value::number(double(*found) + 1);
}

void store(Value& out, Result result) {
  if (result)
    store_result(out, std::move(*result));
  else
    store_result(out, ErrorMarker{result.error()});
}

}  // namespace

void fn_vlookup(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  store(out, table_lookup(args, count, true));
}

void fn_hlookup(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  store(out, table_lookup(args, count, false));
}

void fn_lookup(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  store(out, lookup(args, count));
}

void fn_match(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  store(out, match(args, count));
}

}  // namespace tabulorix::functions

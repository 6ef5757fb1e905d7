#include <cmath>

#include "tabulorix/core/compare.h"
#include "tabulorix/functions/args.h"
#include "tabulorix/functions/calling.h"
#include "tabulorix/functions/logical/logical_functions.h"

namespace tabulorix::functions {

using core::Value;
using core::ValueKind;

namespace {

using Args = std::span<const FunctionArg>;
using Rule = std::expected<Value, ErrorKind>;

void store(Value& out, Rule result) {
  if (result)
    store_result(out, std::move(*result));
  else
    store_result(out, ErrorMarker{result.error()});
}

Rule if_rule(std::span<const Value> v) {
  auto b = core::value_to_bool(v.empty() ? Value() : v[0]);
  if (!b) return std::unexpected(b.error());
  if (*b) return v.size() < 2 ? Value::boolean(true) : v[1];
  return v.size() < 3 ? Value::boolean(false) : v[2];
}

Rule ifs_rule(std::span<const Value> v) {
  for (std::size_t i = 0; i + 1 < v.size(); i += 2) {
    auto b = core::value_to_bool(v[i]);
    if (!b) return std::unexpected(b.error());
    if (*b) return v[i + 1];
  }
  return std::unexpected(ErrorKind::NA);
}

Rule iferror_rule(std::span<const Value> v) {
  if (v.empty()) return std::unexpected(ErrorKind::Value);
  if (!v[0].is_error()) return v[0];
  return v.size() == 1 ? Value() : v[1];
}

Rule ifna_rule(std::span<const Value> v) {
  if (v.empty()) return std::unexpected(ErrorKind::Value);
  if (!(v[0].is_error() && v[0].as_error() == ErrorKind::NA)) return v[0];
  return v.size() == 1 ? Value() : v[1];
}

Rule choose_rule(std::span<const Value> v) {
  auto n = core::value_to_number_1900(v.empty() ? Value() : v[0]);
  if (!n) return std::unexpected(n.error());
  const double i = std::trunc(*n);
  if (!(i >= 1 && i < double(v.size()))) return std::unexpected(ErrorKind::Value);
  return v[static_cast<std::size_t>(i)];
}

// Whether a SWITCH candidate matches the expression, by the expression's kind.
bool switch_matches(const Value& expression, const Value& candidate) {
  if (candidate.is_array()) return false;
  switch (expression.kind()) {
    case ValueKind::Number:
      if (candidate.is_number()) return candidate.as_number() == expression.as_number();
      return candidate.is_empty() && expression.as_number() == 0;
    case ValueKind::Text:
      if (candidate.is_text()) {
        return core::compare_text_ci(expression.as_text(), candidate.as_text()) ==
               core::Ordering::Equal;
      }
      return candidate.is_empty() && expression.as_text().empty();
    case ValueKind::Bool:
      return candidate.is_bool() && candidate.as_bool() == expression.as_bool();
    case ValueKind::Empty:
      return (candidate.is_number() && candidate.as_number() == 0) ||
             (candidate.is_text() && candidate.as_text().empty()) || candidate.is_empty();
    case ValueKind::Error:
    case ValueKind::Array:
      return false;
  }
  return false;
}

Rule switch_rule(std::span<const Value> v) {
  if (v.empty()) return std::unexpected(ErrorKind::Value);
  if (v[0].is_error()) return std::unexpected(v[0].as_error());
  if (v.size() == 1) return std::unexpected(ErrorKind::NA);
  std::size_t i = 1;
  for (; i + 1 < v.size(); i += 2) {
    if (v[i].is_error()) return std::unexpected(v[i].as_error());
    if (switch_matches(v[0], v[i])) return v[i + 1];
  }
  if (i < v.size()) return v[i];  // the default
  return std::unexpected(ErrorKind::NA);
}

template <typename Decide>
void logical_reduce(Value& out, Args args, std::size_t count, Decide decide) {
  auto values = logical_values(args, count);
  if (!values) return store_result(out, ErrorMarker{values.error()});
  store_result(out, Value::boolean(decide(*values)));
}

// An Array element for the lifted call: Empty past the data, the first element of a nested array.
const Value& lifted_element(const core::Array& a, std::size_t r, std::size_t c) {
  static const Value kEmpty;
  const std::size_t rr = a.rows == 1 ? 0 : r;
  const std::size_t cc = a.cols == 1 ? 0 : c;
  const Value* v = a.at(rr, cc);
  return v ? *v : kEmpty;
}

}  // namespace

std::expected<std::vector<bool>, ErrorKind> logical_values(Args args, std::size_t count) {
  std::vector<bool> out;
  for (std::size_t i = 0; i < count; ++i) {
    const FunctionArg& arg = args[i];
    const Value& v = arg.value;
    switch (v.kind()) {
      case ValueKind::Number:
        out.push_back(v.as_number() != 0);  // NaN counts as TRUE
        break;
      case ValueKind::Bool:
        out.push_back(v.as_bool());
        break;
      case ValueKind::Error:
        return std::unexpected(v.as_error());
      case ValueKind::Array:
        for (const Value& e : v.as_array().data) {
          if (e.is_number())
            out.push_back(e.as_number() != 0);
          else if (e.is_bool())
            out.push_back(e.as_bool());
          else if (e.is_error())
            return std::unexpected(e.as_error());
        }
        break;
      case ValueKind::Empty:
      case ValueKind::Text: {
        if (arg.from_reference) break;
        auto b = core::value_to_bool(v);
        if (!b) return std::unexpected(b.error());
        out.push_back(*b);
        break;
      }
    }
  }
  if (out.empty()) return std::unexpected(ErrorKind::Value);
  return out;
}

std::expected<Value, ErrorKind> lifted_call(Args args, std::size_t count, LiftedPositions positions,
                                            ElementRule rule) {
  bool lifts = false;
  for (std::size_t i = 0; i < count && !lifts; ++i) {
    const bool position = positions == LiftedPositions::First ? i == 0 : i % 2 == 0;
    lifts = position && args[i].value.is_array();
  }
  std::vector<Value> list(count);
  if (!lifts) {
    for (std::size_t i = 0; i < count; ++i) list[i] = args[i].value;
    auto result = rule(list);
    if (result && result->is_empty()) return Value::number(0);
    return result;
  }
  std::size_t rows = 1;
  std::size_t cols = 1;
  for (std::size_t i = 0; i < count; ++i) {
    if (!args[i].value.is_array()) continue;
    rows = std::max(rows, args[i].value.as_array().rows);
    cols = std::max(cols, args[i].value.as_array().cols);
  }
  std::size_t cells = 0;
  if (__builtin_mul_overflow(rows, cols, &cells) || cells > kMaxLiftedCells) {
    return std::unexpected(ErrorKind::Num);
  }
  std::vector<Value> results;
  results.reserve(cells);
  for (std::size_t r = 0; r < rows; ++r) {
    for (std::size_t c = 0; c < cols; ++c) {
      for (std::size_t i = 0; i < count; ++i) {
        const Value& v = args[i].value;
        if (!v.is_array()) {
          list[i] = v;
          continue;
        }
        const core::Array& a = v.as_array();
        const bool inside = (a.rows == 1 || r < a.rows) && (a.cols == 1 || c < a.cols);
        list[i] = inside ? lifted_element(a, r, c) : Value::error(ErrorKind::NA);
      }
      auto result = rule(list);
      if (!result)
        results.push_back(Value::error(result.error()));
      else if (result->is_array())
        results.push_back(core::value_to_scalar(*result));
      else
        results.push_back(std::move(*result));
    }
  }
  auto array = core::array_from_values(rows, cols, std::move(results));
  if (!array) return std::unexpected(ErrorKind::Calc);
  return Value::array(std::move(*array));
}

void fn_and(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  logical_reduce(out, args, count, [](const std::vector<bool>& v) {
    for (bool b : v)
      if (!b) return false;
    return true;
  });
}

void fn_or(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  logical_reduce(out, args, count, [](const std::vector<bool>& v) {
    for (bool b : v)
      if (b) return true;
    return false;
  });
}

void fn_xor(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  logical_reduce(out, args, count, [](const std::vector<bool>& v) {
    bool odd = false;
    for (bool b : v) odd ^= b;
    return odd;
  });
}

void fn_not(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  auto b = core::value_to_bool(count > 0 ? core::value_to_scalar(args[0].value) : Value());
  if (!b) return store_result(out, ErrorMarker{b.error()});
  store_result(out, Value::boolean(!*b));
}

void fn_true(Value& out, Args, std::size_t, FunctionCallContext&) {
  store_result(out, Value::boolean(true));
}

void fn_false(Value& out, Args, std::size_t, FunctionCallContext&) {
  store_result(out, Value::boolean(false));
}

void fn_if(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  store(out, lifted_call(args, count, LiftedPositions::First, if_rule));
}

void fn_ifs(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  if (count % 2 == 1) return store_result(out, ErrorMarker{ErrorKind::NA});
  store(out, lifted_call(args, count, LiftedPositions::Even, ifs_rule));
}

void fn_iferror(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  store(out, lifted_call(args, count, LiftedPositions::First, iferror_rule));
}

void fn_ifna(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  store(out, lifted_call(args, count, LiftedPositions::First, ifna_rule));
}

void fn_switch(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  store(out, lifted_call(args, count, LiftedPositions::First, switch_rule));
}

void fn_choose(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  store(out, lifted_call(args, count, LiftedPositions::First, choose_rule));
}

}  // namespace tabulorix::functions

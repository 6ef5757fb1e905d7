#include "tabulorix/functions/calling.h"

#include <absl/container/inlined_vector.h>

#include <algorithm>
#include <vector>

#include "base/saturating.h"
#include "tabulorix/functions/args.h"
#include "tabulorix/functions/catalogues.h"

namespace tabulorix::functions {

using core::ErrorKind;
using core::Value;

namespace {

using ArgBuffer = absl::InlinedVector<FunctionArg, 8>;

bool is_multi_cell_array(const Value& v) noexcept {
  return v.is_array() && v.as_array().data.size() > 1;
}

// Names whose work repeats a scan of their whole arguments for every lifted element.
enum class WorkKind { None, Lookup, Criteria };

WorkKind work_kind(std::string_view name) noexcept {
  static constexpr std::string_view kLookup[] = {"VLOOKUP", "HLOOKUP", "XLOOKUP",
                                                 "MATCH",   "LOOKUP",  "XMATCH"};
  static constexpr std::string_view kCriteria[] = {"COUNTIF",   "COUNTIFS",   "SUMIF",  "SUMIFS",
                                                   "AVERAGEIF", "AVERAGEIFS", "MAXIFS", "MINIFS"};
  for (auto n : kLookup)
    if (n == name) return WorkKind::Lookup;
  for (auto n : kCriteria)
    if (n == name) return WorkKind::Criteria;
  return WorkKind::None;
}

std::uint64_t work_per_call(const FunctionDef& fn_spec, std::span<const FunctionArg> args) {
  WorkKind kind = work_kind(fn_spec.name);
  if (kind == WorkKind::None) return 0;
  std::uint64_t w = 0;
  bool third_capped = fn_spec.name == "SUMIF" || fn_spec.name == "AVERAGEIF";
  std::uint64_t first_cells = 0;
  bool first_is_array = !args.empty() && args[0].value.is_array();
  if (first_is_array) {
    const auto& a = args[0].value.as_array();
    first_cells = base::saturating_mul<std::uint64_t>(a.rows, a.cols);
  }
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (repeating_entry(fn_spec.arg_kinds, i) != kWhole || !args[i].value.is_array()) continue;
    const auto& a = args[i].value.as_array();
    if (kind == WorkKind::Lookup) {
      w = std::max<std::uint64_t>(w, std::max(a.rows, a.cols));
    } else {
      std::uint64_t cells = base::saturating_mul<std::uint64_t>(a.rows, a.cols);
      if (third_capped && i == 2 && first_is_array) cells = std::min(cells, first_cells);
      w = base::saturating_add(w, cells);
    }
  }
  return w;
}

struct Lifted {
  std::size_t index;
  const core::Array* array;
};

// Sets the lifted entries of `element` for position (r, c).
void lift_element_args(std::span<const Lifted> lifted, std::span<const FunctionArg> args,
                       std::size_t r, std::size_t c, ArgBuffer& element) {
  for (const Lifted& l : lifted) {
    const core::Array& a = *l.array;
    std::size_t u = a.rows == 1 ? 0 : r;
    std::size_t v = a.cols == 1 ? 0 : c;
    FunctionArg& out = element[l.index];
    const Value* e = a.at(u, v);
    if (e) {
      out.value = e->is_array() ? scalar_of(*e) : *e;
    } else {
      out.value = Value::error(ErrorKind::NA);
    }
    out.from_reference = args[l.index].from_reference;
    out.explicit_empty = out.value.is_empty() && !out.from_reference;
  }
}

}  // namespace

void invoke_with_count_check(Value& out, const FunctionDef& fn_spec,
                             std::span<const FunctionArg> args, std::size_t count,
                             FunctionCallContext& context) {
  if (count > kMaxCallArguments || count < fn_spec.min_args || count > fn_spec.max_args) {
    out = Value::error(ErrorKind::Value);
    return;
  }
  call_function_lifted(out, fn_spec, args, count, context);
}

void call_function_lifted(Value& out, const FunctionDef& fn_spec, std::span<const FunctionArg> args,
                          std::size_t count, FunctionCallContext& context) {
  count = std::min(count, args.size());
  args = args.first(count);

  // Multi-cell ranges at refused parameters become #VALUE! before anything else.
  ArgBuffer refused;
  if (!fn_spec.range_refused.empty() && count > 0) {
    bool any = false;
    for (std::size_t i = 0; i < count && !any; ++i) {
      any = args[i].from_reference && repeating_entry(fn_spec.range_refused, i) == 1 &&
            is_multi_cell_array(args[i].value);
    }
    if (any) {
      refused.assign(args.begin(), args.end());
      for (std::size_t i = 0; i < count; ++i) {
        if (refused[i].from_reference && repeating_entry(fn_spec.range_refused, i) == 1 &&
            is_multi_cell_array(refused[i].value)) {
          refused[i] = FunctionArg{Value::error(ErrorKind::Value), false, false};
        }
      }
      args = std::span<const FunctionArg>(refused.data(), refused.size());
    }
  }

  absl::InlinedVector<Lifted, 4> lifted;
  if (!fn_spec.arg_kinds.empty()) {
    for (std::size_t i = 0; i < count; ++i) {
      if (repeating_entry(fn_spec.arg_kinds, i) == kScalar && args[i].value.is_array()) {
        lifted.push_back({i, &args[i].value.as_array()});
      }
    }
  }
  if (lifted.empty()) {
    fn_spec.implementation(out, args, count, context);
    return;
  }

  std::size_t rows = 0;
  std::size_t cols = 0;
  for (const Lifted& l : lifted) {
    rows = std::max(rows, l.array->rows);
    cols = std::max(cols, l.array->cols);
  }
  auto cells = base::checked_mul<std::uint64_t>(rows, cols);
  std::uint64_t w = std::max<std::uint64_t>(work_per_call(fn_spec, args), 1);
  std::uint64_t work = cells ? base::saturating_mul<std::uint64_t>(*cells, w) : UINT64_MAX;
  if (!cells || *cells > kMaxLiftedCells || work > kMaxLiftedWork) {
    out = Value::error(ErrorKind::Num);
    return;
  }

  ArgBuffer element(args.begin(), args.end());

  if (fn_spec.name == "CUMIPMT" || fn_spec.name == "CUMPRINC") {
    for (std::size_t r = 0; r < rows; ++r) {
      for (std::size_t c = 0; c < cols; ++c) {
        lift_element_args(lifted, args, r, c, element);
        std::span<const FunctionArg> el(element.data(), element.size());
        for (std::size_t i = 0; i < std::min<std::size_t>(6, count); ++i) {
          if (el[i].value.is_text())
            work = base::saturating_add<std::uint64_t>(work, el[i].value.as_text().size());
          if (!arg_number(el, count, i)) break;
        }
        if (auto cp = cumulative_payment_args(el, count)) {
          double periods = cp->end_period - cp->start_period + 1;
          std::uint64_t n =
              periods >= 0x1p60 ? UINT64_MAX : base::saturating_cast<std::uint64_t>(periods);
          work = base::saturating_add(work, base::saturating_mul<std::uint64_t>(n, 16));
        }
        if (work > kMaxLiftedWork) {
          out = Value::error(ErrorKind::Num);
          return;
        }
      }
    }
  }

  std::vector<Value> results;
  results.reserve(*cells);
  Value one;
  for (std::size_t r = 0; r < rows; ++r) {
    for (std::size_t c = 0; c < cols; ++c) {
      lift_element_args(lifted, args, r, c, element);
      one = Value();
      fn_spec.implementation(one, std::span<const FunctionArg>(element.data(), element.size()), count,
                          context);
      if (one.is_array()) {
        const auto& a = one.as_array();
        work = base::saturating_add<std::uint64_t>(work, a.data.size());
        if (work > kMaxLiftedWork) {
          out = Value::error(ErrorKind::Num);
          return;
        }
        Value first = scalar_of(one);
        one = std::move(first);
      }
      results.push_back(std::move(one));
    }
  }
  if (rows == 1 && cols == 1) {
    out = std::move(results.front());
    return;
  }
  if (*cells == 0) {
    out = Value::array(core::Array{rows, cols, {}});
    return;
  }
  auto array = core::array_from_values(rows, cols, std::move(results));
  out = array ? Value::array(std::move(*array)) : Value::error(ErrorKind::Calc);
}

}  // namespace tabulorix::functions

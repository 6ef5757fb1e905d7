#include "tabulorix/calc/eval/subtotal_forms.h"

#include <optional>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

#include "base/saturating.h"
#include "base/unicode.h"
#include "tabulorix/calc/eval/eval.h"
#include "tabulorix/calc/eval/eval_host.h"
#include "tabulorix/calc/eval/form_steps.h"
#include "tabulorix/functions/registry.h"
#include "tabulorix/model/cell_store.h"
#include "tabulorix/model/sheet_access.h"

namespace tabulorix::calc {

using core::ErrorKind;
using core::Value;

namespace {

#define TBX_NOINLINE __attribute__((noinline))

enum class HiddenRows : std::uint8_t {
  Kept,
  Filtered,  // rows hidden by a filter are left out
  All,       // every hidden row is left out
};

struct Switches {
  bool ignore_errors = false;
  bool keep_nested = false;
  HiddenRows hidden = HiddenRows::Kept;
};

// Options of AGGREGATE: bit 0 hidden rows, 2 and 3 (and 6, 7) errors; 4 and above keep nested.
Switches aggregate_switches(std::uint32_t options) noexcept {
  Switches s;
  s.ignore_errors = options == 2 || options == 3 || options == 6 || options == 7;
  s.keep_nested = options >= 4;
  const bool hidden = options == 1 || options == 3 || options == 5 || options == 7;
  s.hidden = hidden ? HiddenRows::All : HiddenRows::Kept;
  return s;
}

std::uint32_t truncated_number(double x) noexcept {
  return base::saturating_cast<std::uint32_t>(x);
}

using Item = std::variant<Area, Value>;

// A formula cell that is itself a subtotal: its text holds "SUBTOTAL(" or "AGGREGATE(" in any
// ASCII case.
bool holds_nested_subtotal(std::string_view text) noexcept {
  static constexpr std::string_view kMarks[] = {"SUBTOTAL(", "AGGREGATE("};
  for (std::string_view mark : kMarks) {
    for (std::size_t i = 0; i + mark.size() <= text.size(); ++i) {
      std::size_t j = 0;
      while (j < mark.size() && base::ascii_upper(text[i + j]) == mark[j]) ++j;
      if (j == mark.size()) return true;
    }
  }
  return false;
}

void add_area(std::vector<Value>& values, EvalContext& ctx, const Area& a, const Switches& sw) {
  const model::Workbook& wb = ctx.host->workbook();
  const model::Sheet* sheet = a.sheet < wb.sheets.size() ? wb.sheets[a.sheet].get() : nullptr;
  for (std::uint64_t row = a.start_row; row <= a.end_row; ++row) {
    const auto r = static_cast<std::uint32_t>(row);
    bool hidden_row = false;
    if (sheet) {
      if (sw.hidden == HiddenRows::All) {
        const model::LineInfo* info = sheet->rows.find(r);
        hidden_row = info && info->hidden;
      } else if (sw.hidden == HiddenRows::Filtered) {
        hidden_row = model::row_filtered_out(*sheet, r);
      }
    }
    for (std::uint64_t col = a.start_col; col <= a.end_col; ++col) {
      const auto c = static_cast<std::uint32_t>(col);
      if (!sheet) {
        // No sheet record to check rows or formulas against: the host's value as it is.
        values.push_back(ctx.host->cell_value(a.sheet, r, c));
        continue;
      }
      if (!sw.keep_nested) {
        const model::Cell* cell = model::cell_store_get(sheet->cells, r, c);
        if (cell && cell->formula && holds_nested_subtotal(cell->formula->text)) continue;
      }
      if (hidden_row) continue;
      Value v = ctx.host->cell_value(a.sheet, r, c);
      if (sw.ignore_errors && v.is_error()) continue;
      values.push_back(std::move(v));
    }
  }
}

void add_value(std::vector<Value>& values, const Value& v, const Switches& sw) {
  if (!v.is_array()) {
    values.push_back(v);
    return;
  }
  for (const Value& e : v.as_array().data)
    if (!(sw.ignore_errors && e.is_error())) values.push_back(e);
}

// One call in progress, in one record so that the frames on the path of nested calls stay small
// (the helpers below are kept out of line for the same reason).
struct SubtotalCall {
  SpecialArgs to_aggregate;
  std::vector<Item> items;
  std::uint64_t allowance = kMaxSubtotalCells;
  std::uint32_t function_number = 0;
  Switches switches;
  std::optional<Value> k;
};

// Adds one evaluated argument to the items, charging the cell allowance; false (out holds the
// error) when the call ends.
TBX_NOINLINE bool take_result(EvalResult& out, EvalContext& ctx, EvalResult&& r,
                              SubtotalCall& call) {
  auto charge = [&](std::uint64_t n) {
    if (n > call.allowance) {
      out = EvalResult::error(ErrorKind::Num);
      return false;
    }
    call.allowance -= n;
    return true;
  };
  if (r.is_lambda()) {
    out = EvalResult::error(ErrorKind::Value);
    return false;
  }
  if (r.is_reference()) {
    for (const Area& area : r.areas()) {
      // Whole columns cost the used rows only.
      const Area a = clip_area_to_used(ctx, area);
      if (!charge(a.cells())) return false;
      call.items.emplace_back(a);
    }
    return true;
  }
  const Value& v = r.value();
  if (!charge(v.is_array() ? v.as_array().data.size() : 1)) return false;
  call.items.emplace_back(std::move(r.value()));
  return true;
}

TBX_NOINLINE bool collect_argument(EvalResult& out, EvalContext& ctx,
                                   const formula::FormulaExpr& node, SubtotalCall& call) {
  EvalResult r;
  eval_expr(r, ctx, node);
  return take_result(out, ctx, std::move(r), call);
}

// Expands the items into values and hands them to the statistics family.
TBX_NOINLINE void aggregate_values(EvalResult& out, EvalContext& ctx, const SubtotalCall& call) {
  std::vector<Value> values;
  for (const Item& item : call.items) {
    if (const Area* a = std::get_if<Area>(&item))
      add_area(values, ctx, *a, call.switches);
    else
      add_value(values, std::get<Value>(item), call.switches);
  }
  const functions::FamilyServices& services = ctx.functions().services();
  if (call.k) {
    out = services.aggregate_value ? services.aggregate_value(call.function_number, values, *call.k)
                                   : Value::error(ErrorKind::Value);
  } else {
    out = services.subtotal_value ? services.subtotal_value(call.function_number, values)
                                  : Value::error(ErrorKind::Value);
  }
}

void run_call(EvalResult& out, EvalContext& ctx, SubtotalCall& call) {
  for (std::size_t i = 0; i < call.to_aggregate.size(); ++i)
    if (!collect_argument(out, ctx, *call.to_aggregate[i], call)) return;
  aggregate_values(out, ctx, call);
}

// A number argument truncated and clamped to 0..4,294,967,295; false (out holds the error) when
// it is an error.
bool read_number(EvalResult& out, EvalContext& ctx, SpecialArgs args, std::size_t index,
                 std::uint32_t& number) {
  auto x = eval_number_argument(ctx, args, index, 0);
  if (!x) {
    out = EvalResult::error(x.error());
    return false;
  }
  number = truncated_number(*x);
  return true;
}

// SUBTOTAL's function number: 101..111 are 1..11 with every hidden row left out; 1..11 leave out
// the rows hidden by a filter. False (out holds the error) for anything else.
TBX_NOINLINE bool plan_subtotal(EvalResult& out, EvalContext& ctx, SpecialArgs args,
                                SubtotalCall& call) {
  std::uint32_t fn = 0;
  if (!read_number(out, ctx, args, 0, fn)) return false;
  call.switches.hidden = fn >= 101 ? HiddenRows::All : HiddenRows::Filtered;
  if (fn >= 101) fn -= 100;
  if (fn < 1 || fn > 11) {
    out = EvalResult::error(ErrorKind::Value);
    return false;
  }
  call.function_number = fn;
  call.to_aggregate = args.subspan(1);
  return true;
}

TBX_NOINLINE bool plan_aggregate(EvalResult& out, EvalContext& ctx, SpecialArgs args,
                                 SubtotalCall& call) {
  std::uint32_t fn = 0;
  std::uint32_t options = 0;
  if (!read_number(out, ctx, args, 0, fn) || !read_number(out, ctx, args, 1, options)) return false;
  if (fn < 1 || fn > 19) {
    out = EvalResult::error(ErrorKind::Value);
    return false;
  }
  call.function_number = fn;
  call.switches = aggregate_switches(options);
  call.to_aggregate = args.subspan(2);
  if (fn >= 14 && call.to_aggregate.size() >= 2) {
    // The aggregates that need k take it after a single array or reference.
    Value k;
    eval_to_value(k, ctx, *call.to_aggregate[1]);
    call.k = std::move(k);
    call.to_aggregate = call.to_aggregate.first(1);
  }
  return true;
}

}  // namespace

void eval_subtotal(EvalResult& out, EvalContext& ctx, SpecialArgs args) {
  SubtotalCall call;
  if (plan_subtotal(out, ctx, args, call)) run_call(out, ctx, call);
}

void eval_aggregate(EvalResult& out, EvalContext& ctx, SpecialArgs args) {
  SubtotalCall call;
  if (plan_aggregate(out, ctx, args, call)) run_call(out, ctx, call);
}

}  // namespace tabulorix::calc

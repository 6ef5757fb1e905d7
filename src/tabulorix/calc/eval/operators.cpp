#include "tabulorix/calc/eval/operators.h"

#include <absl/container/inlined_vector.h>

#include <cmath>

#include "base/saturating.h"
#include "tabulorix/calc/eval/detail/operand_steps.h"
#include "tabulorix/calc/eval/eval.h"
#include "tabulorix/calc/eval/trim_range.h"
#include "tabulorix/core/compare.h"
#include "tabulorix/numfmt/format_value.h"

namespace tabulorix::calc {

using core::ErrorKind;
using core::Value;
using formula::BinaryOp;
using formula::UnaryOp;

namespace {

#define TBX_NOINLINE __attribute__((noinline))

Value finite_number(double x) {
  if (!std::isfinite(x)) return Value::error(ErrorKind::Num);
  return Value::number(x == 0 ? 0.0 : x);
}

bool is_value_op(BinaryOp op) noexcept { return static_cast<std::uint8_t>(op) <= 11; }

// Operand of a broadcast: a scalar stands for every position.
struct Operand {
  const Value* scalar = nullptr;
  const core::Array* array = nullptr;

  explicit Operand(const Value& v) {
    if (v.is_array())
      array = &v.as_array();
    else
      scalar = &v;
  }
  // The element at (r, c); #N/A where an array lacks the position.
  const Value& at(std::size_t r, std::size_t c, const Value& na) const noexcept {
    if (scalar) return *scalar;
    std::size_t u = array->rows == 1 ? 0 : r;
    std::size_t v = array->cols == 1 ? 0 : c;
    const Value* e = array->at(u, v);
    return e ? *e : na;
  }
};

// Shape of a broadcast result; none when it exceeds the cell limit.
std::optional<std::pair<std::size_t, std::size_t>> broadcast_shape(
    std::initializer_list<const Operand*> ops) {
  std::size_t rows = 0;
  std::size_t cols = 0;
  for (const Operand* o : ops) {
    if (!o->array) continue;
    rows = std::max(rows, o->array->rows);
    cols = std::max(cols, o->array->cols);
  }
  auto cells = base::checked_mul<std::size_t>(rows, cols);
  if (!cells || *cells > kMaxResultCells) return std::nullopt;
  return std::pair{rows, cols};
}

Value make_array(std::size_t rows, std::size_t cols, std::vector<Value> values) {
  if (rows == 0 || cols == 0) return Value::array(core::Array{rows, cols, {}});
  auto array = core::array_from_values(rows, cols, std::move(values));
  return array ? Value::array(std::move(*array)) : Value::error(ErrorKind::Calc);
}

// Applies `op` at every position of the broadcast of a and b.
template <class Op>
Value broadcast2(const Value& a, const Value& b, Op op, bool count_text_bytes) {
  Operand oa(a);
  Operand ob(b);
  auto shape = broadcast_shape({&oa, &ob});
  if (!shape) return Value::error(ErrorKind::Num);
  auto [rows, cols] = *shape;
  const Value na = Value::error(ErrorKind::NA);
  std::vector<Value> out;
  out.reserve(rows * cols);
  std::uint64_t bytes = 0;
  for (std::size_t r = 0; r < rows; ++r) {
    for (std::size_t c = 0; c < cols; ++c) {
      Value v = op(oa.at(r, c, na), ob.at(r, c, na));
      if (count_text_bytes && v.is_text()) {
        bytes += v.as_text().size();
        if (bytes > kMaxArrayConcatBytes) return Value::error(ErrorKind::Num);
      }
      out.push_back(std::move(v));
    }
  }
  return make_array(rows, cols, std::move(out));
}

TBX_NOINLINE void to_value_in_place(EvalResult& out, EvalContext& ctx) {
  Value v;
  eval_result_to_value(v, ctx, std::move(out));
  out = std::move(v);
}

void implicit_intersection(EvalResult& out, EvalContext& ctx, EvalResult operand) {
  if (operand.is_lambda()) {
    out = std::move(operand);
    return;
  }
  if (operand.is_value()) {
    Value& v = operand.value();
    if (v.is_array()) {
      const auto& data = v.as_array().data;
      out = data.empty() ? Value() : data.front();
    } else {
      out = std::move(v);
    }
    return;
  }
  const AreaList& areas = operand.areas();
  if (areas.size() != 1) {
    out = EvalResult::error(ErrorKind::Value);
    return;
  }
  const Area& a = areas.front();
  std::uint32_t r = ctx.row;
  std::uint32_t c = ctx.col;
  std::uint32_t read_row;
  std::uint32_t read_col;
  if (a.is_cell()) {
    read_row = a.start_row;
    read_col = a.start_col;
  } else if (a.start_col == a.end_col && a.start_row <= r && r <= a.end_row) {
    read_row = r;
    read_col = a.start_col;
  } else if (a.start_row == a.end_row && a.start_col <= c && c <= a.end_col) {
    read_row = a.start_row;
    read_col = c;
  } else if (a.start_row <= r && r <= a.end_row && a.start_col <= c && c <= a.end_col) {
    read_row = r;
    read_col = c;
  } else {
    out = EvalResult::error(ErrorKind::Value);
    return;
  }
  out = ctx.host->cell_value(a.sheet, read_row, read_col);
}

void spilled_range(EvalResult& out, EvalContext& ctx, EvalResult operand) {
  if (operand.is_error()) {
    out = std::move(operand);
    return;
  }
  if (!operand.is_reference() || operand.areas().size() != 1 || !operand.areas()[0].is_cell()) {
    out = EvalResult::error(ErrorKind::Ref);
    return;
  }
  const Area& a = operand.areas()[0];
  auto spill = ctx.host->spill_range(a.sheet, a.start_row, a.start_col);
  if (!spill) {
    out = EvalResult::error(ErrorKind::Ref);
    return;
  }
  out = Area{spill->start.row, spill->start.col, spill->end.row, spill->end.col, a.sheet};
}

void reference_operator(EvalResult& out, EvalContext& ctx, BinaryOp op, EvalResult left,
                        EvalResult right) {
  const bool both = left.is_reference() && right.is_reference();
  auto operand_error = [&]() {
    if (left.is_error())
      out = std::move(left);
    else if (right.is_error())
      out = std::move(right);
    else
      out = EvalResult::error(ErrorKind::Value);
  };
  if (op == BinaryOp::Range) {
    if (!both) {
      operand_error();
      return;
    }
    Area box = left.areas().empty() ? right.areas().front() : left.areas().front();
    for (const AreaList* list : {&left.areas(), &right.areas()}) {
      for (const Area& a : *list) {
        if (a.sheet != box.sheet) {
          out = EvalResult::error(ErrorKind::Value);
          return;
        }
        box.start_row = std::min(box.start_row, a.start_row);
        box.start_col = std::min(box.start_col, a.start_col);
        box.end_row = std::max(box.end_row, a.end_row);
        box.end_col = std::max(box.end_col, a.end_col);
      }
    }
    out = box;
    return;
  }
  if (left.is_error()) {
    out = std::move(left);
    return;
  }
  if (!both) {
    operand_error();
    return;
  }
  const AreaList& l = left.areas();
  const AreaList& r = right.areas();
  if (op == BinaryOp::Union) {
    if (!charge_steps(ctx, base::saturating_add<std::uint64_t>(l.size(), r.size()))) {
      out = EvalResult::error(ErrorKind::Calc);
      return;
    }
    AreaList joined = l;
    joined.insert(joined.end(), r.begin(), r.end());
    out = EvalResult(std::move(joined));
    return;
  }
  if (!charge_steps(ctx, base::saturating_mul<std::uint64_t>(l.size(), r.size()))) {
    out = EvalResult::error(ErrorKind::Calc);
    return;
  }
  AreaList overlaps;
  for (const Area& a : l) {
    for (const Area& b : r) {
      if (a.sheet != b.sheet) continue;
      Area o{std::max(a.start_row, b.start_row), std::max(a.start_col, b.start_col),
             std::min(a.end_row, b.end_row), std::min(a.end_col, b.end_col), a.sheet};
      if (o.start_row <= o.end_row && o.start_col <= o.end_col) overlaps.push_back(o);
    }
  }
  if (overlaps.empty())
    out = EvalResult::error(ErrorKind::Null);
  else
    out = EvalResult(std::move(overlaps));
}

}  // namespace

TBX_NOINLINE void detail::apply_numeric_unary(EvalResult& out, EvalContext& ctx, UnaryOp op) {
  if (!out.is_value()) to_value_in_place(out, ctx);
  out = map_numeric_unary(out.value(), op, workbook_date_system(ctx));
}

namespace {

// Each operator kind has a function of its own, so that only its own locals sit on the stack
// while its operands are evaluated.

TBX_NOINLINE void eval_trim(EvalResult& out, EvalContext& ctx, UnaryOp op,
                            const formula::FormulaExpr& operand) {
  EvalResult r;
  eval_expr(r, ctx, operand);
  bool lead = op != UnaryOp::TrimTrailing;
  bool trail = op != UnaryOp::TrimLeading;
  auto trimmed = trim_range_result(ctx, std::move(r), TrimSwitches{lead, trail, lead, trail});
  if (trimmed)
    out = std::move(*trimmed);
  else
    out = EvalResult::error(trimmed.error());
}

TBX_NOINLINE void eval_reference_unary(EvalResult& out, EvalContext& ctx, UnaryOp op,
                                       const formula::FormulaExpr& operand) {
  EvalResult r;
  eval_expr(r, ctx, operand);
  if (op == UnaryOp::ImplicitIntersect)
    implicit_intersection(out, ctx, std::move(r));
  else
    spilled_range(out, ctx, std::move(r));
}

TBX_NOINLINE void eval_reference_binary(EvalResult& out, EvalContext& ctx,
                                        const formula::BinaryNode& node) {
  EvalResult left;
  EvalResult right;
  eval_expr(left, ctx, *node.left);
  eval_expr(right, ctx, *node.right);
  reference_operator(out, ctx, node.op, std::move(left), std::move(right));
}

TBX_NOINLINE void combine(EvalResult& out, EvalContext& ctx, BinaryOp op, EvalResult& right) {
  if (!right.is_value()) to_value_in_place(right, ctx);
  out = binary_op_over_arrays(op, out.value(), right.value(), workbook_date_system(ctx));
}

TBX_NOINLINE void eval_value_chain(EvalResult& out, EvalContext& ctx,
                                   const formula::BinaryNode& node) {
  // Unwind the left chain: =1+2+...+n costs neither depth nor stack per operator.
  auto next_in_chain = [](const formula::BinaryNode* n) -> const formula::BinaryNode* {
    const auto* left = n->left->get_if<formula::BinaryNode>();
    return left && is_value_op(left->op) ? left : nullptr;
  };
  // The running value lives in `out`; each right operand in one reused slot.
  EvalResult right;
  auto apply = [&](const formula::BinaryNode& n) {
    detail::eval_value_operand(right, ctx, *n.right);
    if (!detail::numeric_binary_in_place(out, n.op, right)) combine(out, ctx, n.op, right);
  };
  std::size_t length = 1;
  for (const auto* n = next_in_chain(&node); n; n = next_in_chain(n)) ++length;
  if (length == 1) {  // a lone operator, the most common case: no list
    detail::eval_value_operand(out, ctx, *node.left);
    if (!out.is_value()) to_value_in_place(out, ctx);
    apply(node);
    return;
  }
  absl::InlinedVector<const formula::BinaryNode*, 4> chain;
  chain.reserve(length);
  for (const auto* n = &node; n; n = next_in_chain(n)) chain.push_back(n);
  detail::eval_value_operand(out, ctx, *chain.back()->left);
  if (!out.is_value()) to_value_in_place(out, ctx);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) apply(**it);
}

}  // namespace

void eval_unary(EvalResult& out, EvalContext& ctx, UnaryOp op,
                const formula::FormulaExpr& operand) {
  switch (op) {
    case UnaryOp::TrimLeading:
    case UnaryOp::TrimTrailing:
    case UnaryOp::TrimAll:
      return eval_trim(out, ctx, op, operand);
    case UnaryOp::Neg:
    case UnaryOp::Plus:
    case UnaryOp::Percent:
      // The operand is evaluated into `out` itself: nothing of ours stays on the stack.
      detail::eval_value_operand(out, ctx, operand);
      if (!detail::numeric_unary_in_place(out, op)) detail::apply_numeric_unary(out, ctx, op);
      return;
    case UnaryOp::ImplicitIntersect:
    case UnaryOp::Spill:
      return eval_reference_unary(out, ctx, op, operand);
  }
}

void eval_binary(EvalResult& out, EvalContext& ctx, const formula::BinaryNode& node) {
  if (!is_value_op(node.op)) return eval_reference_binary(out, ctx, node);
  eval_value_chain(out, ctx, node);
}

Value binary_op_over_arrays(BinaryOp op, const Value& left, const Value& right,
                            std::uint8_t date_system) {
  if (!left.is_array() && !right.is_array()) return eval_binary_op(op, left, right, date_system);
  return broadcast2(
      left, right,
      [&](const Value& a, const Value& b) { return eval_binary_op(op, a, b, date_system); },
      op == BinaryOp::Concat);
}

Value eval_binary_op(BinaryOp op, const Value& left, const Value& right, std::uint8_t date_system) {
  if (left.is_error()) return left;
  if (right.is_error()) return right;
  switch (op) {
    case BinaryOp::Add:
    case BinaryOp::Sub:
    case BinaryOp::Mul:
    case BinaryOp::Div:
    case BinaryOp::Pow:
      return numeric_binary(left, right, date_system, op);
    case BinaryOp::Concat: {
      auto a = core::value_to_text(left);
      if (!a) return Value::error(a.error());
      auto b = core::value_to_text(right);
      if (!b) return Value::error(b.error());
      if (a->size() + b->size() > kMaxConcatBytes) return Value::error(ErrorKind::Value);
      a->append(*b);
      return core::text_value_from_string(std::move(*a));
    }
    default:
      break;
  }
  core::Ordering o = core::compare_values(left, right);
  bool result = false;
  switch (op) {
    case BinaryOp::Eq:
      result = o == core::Ordering::Equal;
      break;
    case BinaryOp::Ne:
      result = o != core::Ordering::Equal;
      break;
    case BinaryOp::Lt:
      result = o == core::Ordering::Less;
      break;
    case BinaryOp::Gt:
      result = o == core::Ordering::Greater;
      break;
    case BinaryOp::Le:
      result = o != core::Ordering::Greater;
      break;
    case BinaryOp::Ge:
      result = o != core::Ordering::Less;
      break;
    default:
      return Value::error(ErrorKind::Value);
  }
  return Value::boolean(result);
}

Value numeric_binary(const Value& left, const Value& right, std::uint8_t date_system, BinaryOp op) {
  auto a = core::value_to_number(left, date_system == 1);
  auto b = core::value_to_number(right, date_system == 1);
  if (!a) return Value::error(a.error());
  if (!b) return Value::error(b.error());
  double x = *a;
  double y = *b;
  switch (op) {
    case BinaryOp::Add:
      return finite_number(x + y);
    case BinaryOp::Sub:
      return finite_number(x - y);
    case BinaryOp::Mul:
      return finite_number(x * y);
    case BinaryOp::Div:
      if (y == 0) return Value::error(ErrorKind::Div0);
      return finite_number(x / y);
    case BinaryOp::Pow:
      if (x == 0 && y == 0) return Value::error(ErrorKind::Num);
      if (x == 0 && y < 0) return Value::error(ErrorKind::Div0);
      return finite_number(std::pow(x, y));
    default:
      return Value::error(ErrorKind::Value);
  }
}

Value map_numeric_unary(const Value& value, UnaryOp op, std::uint8_t date_system) {
  if (value.is_error()) return value;
  if (value.is_array()) {
    const core::Array& a = value.as_array();
    std::vector<Value> out;
    out.reserve(a.data.size());
    for (const Value& e : a.data) out.push_back(map_numeric_unary(e, op, date_system));
    return Value::array(core::Array{a.rows, a.cols, std::move(out)});
  }
  if (op == UnaryOp::Plus && value.is_text()) return value;
  auto x = core::value_to_number(value, date_system == 1);
  if (!x) return Value::error(x.error());
  switch (op) {
    case UnaryOp::Neg:
      return finite_number(-*x);
    case UnaryOp::Percent:
      return finite_number(*x / 100);
    default:
      return finite_number(*x);
  }
}

Value format_text_value(const Value& value, const Value& format, std::uint8_t date_system) {
  if (value.is_error()) return value;
  auto code = core::value_to_text(format);
  if (!code) return Value::error(code.error());
  auto text = numfmt::format_value(value, *code, date_system == 1);
  if (!text) return Value::error(text.error());
  return core::text_value_from_string(std::move(*text));
}

Value text_over_arrays(const Value& value, const Value& format, std::uint8_t date_system) {
  if (!value.is_array() && !format.is_array()) return format_text_value(value, format, date_system);
  return broadcast2(
      value, format,
      [&](const Value& a, const Value& b) { return format_text_value(a, b, date_system); }, false);
}

Value if_over_arrays(const Value& condition, const Value& value_if_true,
                     const Value& value_if_false) {
  Operand oc(condition);
  Operand ot(value_if_true);
  Operand of(value_if_false);
  auto shape = broadcast_shape({&oc, &ot, &of});
  if (!shape) return Value::error(ErrorKind::Num);
  auto [rows, cols] = *shape;
  const Value na = Value::error(ErrorKind::NA);
  std::vector<Value> out;
  out.reserve(rows * cols);
  for (std::size_t r = 0; r < rows; ++r) {
    for (std::size_t c = 0; c < cols; ++c) {
      auto b = core::value_to_bool(oc.at(r, c, na));
      if (!b)
        out.push_back(Value::error(b.error()));
      else
        out.push_back(*b ? ot.at(r, c, na) : of.at(r, c, na));
    }
  }
  return make_array(rows, cols, std::move(out));
}

std::optional<Value> single_value(const Value& value) {
  if (!value.is_array()) return value;
  const auto& data = value.as_array().data;
  if (data.empty()) return Value();
  if (data.size() == 1) return data.front();
  return std::nullopt;
}

}  // namespace tabulorix::calc

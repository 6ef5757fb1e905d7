#include "tabulorix/calc/eval/offset_forms.h"

#include <cmath>

#include "base/saturating.h"
#include "tabulorix/calc/eval/eval.h"
#include "tabulorix/calc/eval/r1c1_text.h"
#include "tabulorix/calc/eval/form_steps.h"
#include "tabulorix/core/references.h"
#include "tabulorix/formula/parser.h"
#include "tabulorix/functions/args.h"

namespace tabulorix::calc {

using core::ErrorKind;
using core::Value;

namespace {

// One edge of OFFSET's result: `start` moved by `shift`, spanning `size` cells forward (positive)
// or backward (negative); false when it leaves 0..last.
bool offset_span(std::uint32_t start, std::int64_t shift, std::int64_t size, std::uint32_t last,
                 std::uint32_t& lo, std::uint32_t& hi) {
  const std::int64_t first = base::saturating_add<std::int64_t>(start, shift);
  std::int64_t a = first;
  std::int64_t b = first;
  if (size > 0)
    b = base::saturating_add<std::int64_t>(first, size - 1);
  else
    a = base::saturating_add<std::int64_t>(first, size + 1);
  if (a < 0 || b > static_cast<std::int64_t>(last)) return false;
  lo = static_cast<std::uint32_t>(a);
  hi = static_cast<std::uint32_t>(b);
  return true;
}

std::int64_t truncated(double x) { return base::saturating_cast<std::int64_t>(std::trunc(x)); }

}  // namespace

void eval_offset(EvalResult& out, EvalContext& ctx, SpecialArgs args) {
  ctx.host->volatile_call_notice(VolatileCall{{}, args});
  if (args.size() < 3 || args.size() > 5) {
    out = EvalResult::error(ErrorKind::Value);
    return;
  }
  EvalResult base;
  eval_expr(base, ctx, *args[0]);
  if (base.is_error()) {
    out = std::move(base);
    return;
  }
  if (!base.is_reference() || base.areas().size() != 1) {
    out = EvalResult::error(ErrorKind::Value);
    return;
  }
  const Area area = base.areas().front();
  const double defaults[4] = {0, 0, double(area.rows()), double(area.cols())};
  std::int64_t n[4];
  for (std::size_t i = 0; i < 4; ++i) {
    auto x = eval_number_argument(ctx, args, i + 1, defaults[i]);
    if (!x) {
      out = EvalResult::error(x.error());
      return;
    }
    n[i] = truncated(*x);
  }
  if (n[2] == 0 || n[3] == 0) {
    out = EvalResult::error(ErrorKind::Ref);
    return;
  }
  Area moved = area;
  if (!offset_span(area.start_row, n[0], n[2], core::kLastRow, moved.start_row, moved.end_row) ||
      !offset_span(area.start_col, n[1], n[3], core::kLastCol, moved.start_col, moved.end_col)) {
    out = EvalResult::error(ErrorKind::Ref);
    return;
  }
  out = EvalResult(moved);
}

std::optional<std::expected<std::string, ErrorKind>> split_reference_text(std::string_view text,
                                                                          std::uint32_t row,
                                                                          std::uint32_t col) {
  std::string converted;
  const std::size_t bang = text.rfind('!');
  if (bang != std::string_view::npos) {
    converted.assign(text.substr(0, bang + 1));
    text.remove_prefix(bang + 1);
  }
  const std::size_t colon = text.find(':');
  const std::string_view parts[2] = {text.substr(0, colon), colon == std::string_view::npos
                                                                ? std::string_view()
                                                                : text.substr(colon + 1)};
  const std::size_t count = colon == std::string_view::npos ? 1 : 2;
  for (std::size_t i = 0; i < count; ++i) {
    auto cell = r1c1_to_a1(row, col, parts[i]);
    if (!cell) return std::nullopt;
    if (!*cell) return std::unexpected(cell->error());
    if (i) converted += ':';
    converted += **cell;
  }
  return converted;
}

void eval_indirect(EvalResult& out, EvalContext& ctx, SpecialArgs args) {
  ctx.host->volatile_call_notice(VolatileCall{"INDIRECT", {}});
  if (args.empty() || args.size() > 2) {
    out = EvalResult::error(ErrorKind::Value);
    return;
  }
  Value v;
  eval_to_value(v, ctx, *args[0]);
  auto text = core::value_to_text(core::value_to_scalar(v));
  if (!text) {
    out = EvalResult::error(text.error());
    return;
  }
  bool r1c1 = false;
  if (args.size() == 2 && !args[1]->is<formula::MissingNode>()) {
    Value a1;
    eval_to_value(a1, ctx, *args[1]);
    auto flag = core::value_to_bool(core::value_to_scalar(a1));
    r1c1 = flag && !*flag;
  }
  // In R1C1 notation a plain reference is accepted only when it was converted from R1C1 text.
  bool reference_allowed = !r1c1;
  if (r1c1) {
    auto converted = split_reference_text(*text, ctx.row, ctx.col);
    if (converted) {
      if (!*converted) {
        out = EvalResult::error(converted->error());
        return;
      }
      *text = std::move(**converted);
      reference_allowed = true;
    }
  }
  auto tree = formula::parse_formula(*text);
  const bool accepted =
      tree && (tree->is<formula::NameNode>() || tree->is<formula::StructRefNode>() ||
               (tree->is<formula::RefNode>() && reference_allowed));
  if (!accepted) {
    out = EvalResult::error(ErrorKind::Ref);
    return;
  }
  eval_expr(out, ctx, *tree);
  if (!out.is_reference()) out = EvalResult::error(ErrorKind::Ref);
}

std::expected<TrimMode, ErrorKind> trim_mode_argument(EvalContext& ctx, SpecialArgs args,
                                                      std::size_t index) {
  if (index >= args.size() || args[index]->is<formula::MissingNode>()) return TrimMode{};
  Value v;
  eval_to_value(v, ctx, *args[index]);
  const Value& s = functions::scalar_of(v);
  double x = 0;
  switch (s.kind()) {
    case core::ValueKind::Number:
      x = s.as_number();
      break;
    case core::ValueKind::Text: {
      auto parsed = functions::text_to_number_1900(s.as_text());
      if (!parsed) return std::unexpected(ErrorKind::Value);
      x = *parsed;
      break;
    }
    case core::ValueKind::Bool:
      x = s.as_bool() ? 1 : 0;
      break;
    case core::ValueKind::Error:
      return std::unexpected(s.as_error());
    default:
      break;
  }
  x = std::trunc(x);
  if (!(x >= 0 && x <= 3)) return std::unexpected(ErrorKind::Value);
  const int mode = static_cast<int>(x);
  return TrimMode{(mode & 1) != 0, (mode & 2) != 0};
}

void eval_trimrange(EvalResult& out, EvalContext& ctx, SpecialArgs args) {
  auto rows = trim_mode_argument(ctx, args, 1);
  if (!rows) {
    out = EvalResult::error(rows.error());
    return;
  }
  auto cols = trim_mode_argument(ctx, args, 2);
  if (!cols) {
    out = EvalResult::error(cols.error());
    return;
  }
  EvalResult input;
  eval_expr(input, ctx, *args[0]);
  auto trimmed =
      trim_range_result(ctx, std::move(input),
                        TrimSwitches{rows->leading, rows->trailing, cols->leading, cols->trailing});
  if (!trimmed) {
    out = EvalResult::error(trimmed.error());
    return;
  }
  out = std::move(*trimmed);
}

}  // namespace tabulorix::calc

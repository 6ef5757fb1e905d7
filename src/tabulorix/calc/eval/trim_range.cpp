#include "tabulorix/calc/eval/trim_range.h"

#include "tabulorix/calc/eval/eval.h"

namespace tabulorix::calc {

using core::ErrorKind;
using core::Value;

namespace {

struct Box {
  std::size_t r0 = SIZE_MAX, c0 = SIZE_MAX, r1 = 0, c1 = 0;
  bool found() const noexcept { return r0 != SIZE_MAX; }
  void add(std::size_t r, std::size_t c) noexcept {
    r0 = std::min(r0, r);
    c0 = std::min(c0, c);
    r1 = std::max(r1, r);
    c1 = std::max(c1, c);
  }
};

Box non_empty_box(const std::vector<Value>& values, std::size_t cols) {
  Box box;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (!values[i].is_empty()) box.add(i / cols, i % cols);
  }
  return box;
}

}  // namespace

std::expected<EvalResult, ErrorKind> trim_range_result(EvalContext& ctx, EvalResult input,
                                                       TrimSwitches trim) {
  if (input.is_lambda()) return std::unexpected(ErrorKind::Value);
  if (input.is_reference()) {
    if (input.areas().size() != 1) return std::unexpected(ErrorKind::Value);
    if (!trim.any()) return input;
    const Area area = input.areas().front();
    const Area clipped = clip_area_to_used(ctx, area);
    if (clipped.cells() > kMaxReadCells) return std::unexpected(ErrorKind::Num);
    std::vector<Value> values = ctx.host->range_values(clipped.sheet, area_rect(clipped));
    if (values.size() != clipped.cells()) return std::unexpected(ErrorKind::Value);
    Box box = non_empty_box(values, clipped.cols());
    if (!box.found()) return std::unexpected(ErrorKind::Calc);
    Area out = area;
    if (trim.rows_leading) out.start_row = area.start_row + static_cast<std::uint32_t>(box.r0);
    if (trim.rows_trailing) out.end_row = area.start_row + static_cast<std::uint32_t>(box.r1);
    if (trim.cols_leading) out.start_col = area.start_col + static_cast<std::uint32_t>(box.c0);
    if (trim.cols_trailing) out.end_col = area.start_col + static_cast<std::uint32_t>(box.c1);
    if (out.start_row > out.end_row) std::swap(out.start_row, out.end_row);
    if (out.start_col > out.end_col) std::swap(out.start_col, out.end_col);
    return EvalResult(out);
  }
  const Value& v = input.value();
  if (v.is_empty()) {
    if (!trim.any()) return input;
    return std::unexpected(ErrorKind::Calc);
  }
  if (v.is_error()) return input;
  if (!v.is_array() || !trim.any()) return input;
  const core::Array& a = v.as_array();
  if (a.rows == 0 || a.cols == 0) return std::unexpected(ErrorKind::Calc);
  Box box = non_empty_box(a.data, a.cols);
  if (!box.found()) return std::unexpected(ErrorKind::Calc);
  std::size_t r0 = trim.rows_leading ? box.r0 : 0;
  std::size_t r1 = trim.rows_trailing ? box.r1 : a.rows - 1;
  std::size_t c0 = trim.cols_leading ? box.c0 : 0;
  std::size_t c1 = trim.cols_trailing ? box.c1 : a.cols - 1;
  std::vector<Value> sub;
  sub.reserve((r1 - r0 + 1) * (c1 - c0 + 1));
  for (std::size_t r = r0; r <= r1; ++r)
    for (std::size_t c = c0; c <= c1; ++c) {
      const Value* e = a.at(r, c);
      sub.push_back(e ? *e : Value());
    }
  auto array = core::array_from_values(r1 - r0 + 1, c1 - c0 + 1, std::move(sub));
  if (!array) return std::unexpected(ErrorKind::Value);
  return EvalResult(Value::array(std::move(*array)));
}

}  // namespace tabulorix::calc

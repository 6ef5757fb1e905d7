#include "tabulorix/calc/eval/cell_form.h"

#include <cmath>
#include <filesystem>
#include <optional>

#include "base/unicode.h"
#include "tabulorix/calc/eval/eval.h"
#include "tabulorix/calc/eval/eval_host.h"
#include "tabulorix/calc/eval/r1c1_text.h"
#include "tabulorix/core/references.h"
#include "tabulorix/functions/args.h"
#include "tabulorix/model/sheet_access.h"
#include "tabulorix/model/style.h"

namespace tabulorix::calc {

using core::ErrorKind;
using core::Value;

namespace {

#define TBX_NOINLINE __attribute__((noinline))

// Stored widths are pixels at 100% zoom; the sheet-less default is the standard 64-pixel column.
constexpr double kWidthWithoutSheet = 8.43;

struct TargetCell {
  std::uint64_t sheet;
  std::uint32_t row;
  std::uint32_t col;
};

// The top-left cell of the reference argument's first area; false (out holds the error) when the
// argument is no reference or has no area.
TBX_NOINLINE bool reference_target(EvalContext& ctx, const formula::FormulaExpr& node,
                                   TargetCell& cell, EvalResult& out) {
  EvalResult r;
  eval_expr(r, ctx, node);
  if (!r.is_reference()) {
    out = EvalResult::error(ErrorKind::Value);
    return false;
  }
  if (r.areas().empty()) {
    out = EvalResult::error(ErrorKind::Ref);
    return false;
  }
  const Area& a = r.areas()[0];
  cell = {a.sheet, a.start_row, a.start_col};
  return true;
}

// The info type from the evaluated first argument (in out): lower-cased text, or none (out
// holds the error). Out of line, with the helpers below, so that the frames on the path of nested
// calls stay small.
TBX_NOINLINE std::optional<std::string> info_type_text(EvalResult& out, EvalContext& ctx) {
  Value v;
  eval_result_to_value(v, ctx, std::move(out));
  auto text = core::value_to_text(core::value_to_scalar(v));
  if (!text) {
    out = EvalResult::error(text.error());
    return std::nullopt;
  }
  return base::ascii_to_lower(*text);
}

const model::Style& effective_style(const model::Workbook& wb, const model::Sheet& sheet,
                                    const TargetCell& cell) {
  return model::style_at(wb.styles, model::cell_style_index(sheet, cell.row, cell.col));
}

}  // namespace

std::string cell_format_code(std::string_view code) {
  const std::string lower = base::ascii_to_lower(code);
  const std::string decimals = std::to_string(format_decimal_places(lower));
  auto has = [&lower](char c) { return lower.find(c) != std::string::npos; };
  if (lower.empty()) return "F" + decimals;
  if (lower == "general") return "G";
  if (has('%')) return "P" + decimals;
  if (has('e') && has('0')) return "S" + decimals;
  if (has('$')) return "C" + decimals;
  if (has('y') || has('d')) return "D1";
  if (has('h')) return "D9";
  if (has(',')) return "," + decimals;
  return "F" + decimals;
}

double column_width_in_characters(const model::Sheet* sheet, std::uint32_t col) {
  if (!sheet) return kWidthWithoutSheet;
  double w = sheet->default_col_width;
  if (const model::LineInfo* info = sheet->cols.find(col)) {
    if (info->hidden) return 0;
    if (info->size) w = *info->size;
  }
  if (w <= 12) return functions::round_decimal(w / 12, 2);
  return std::trunc((w - 5) / 7 * 100 + 0.5) / 100;
}

std::string cell_filename_text(std::string_view path, std::string_view sheet_name) {
  const std::filesystem::path p{std::string(path)};
  std::string leaf = "[" + p.filename().string() + "]";
  leaf += sheet_name;
  return (p.parent_path() / leaf).string();
}

namespace {

TBX_NOINLINE void answer_info(EvalResult& out, EvalContext& ctx, std::string_view type,
                              const TargetCell& cell) {
  const model::Workbook& wb = ctx.host->workbook();
  const model::Sheet* sheet = cell.sheet < wb.sheets.size() ? wb.sheets[cell.sheet].get() : nullptr;

  if (type == "row") {
    out = Value::number(double(cell.row) + 1);
  } else if (type == "col") {
    out = Value::number(double(cell.col) + 1);
  } else if (type == "contents") {
    out = ctx.host->cell_value(cell.sheet, cell.row, cell.col);
  } else if (type == "type") {
    const Value v = ctx.host->cell_value(cell.sheet, cell.row, cell.col);
    out = Value::text(v.is_empty() ? "b" : v.is_text() ? "l" : "v");
  } else if (type == "address") {
    out = core::text_value_from_string("$" + core::column_letters(cell.col) + "$" +
                                       std::to_string(std::uint64_t(cell.row) + 1));
  } else if (type == "sheetname") {
    out = Value::text(sheet ? std::string_view(sheet->name) : std::string_view());
  } else if (type == "filename") {
    // The workbook record carries no file path yet, so every workbook reads as unsaved.
    out = Value::text(std::string_view());
  } else if (type == "format") {
    out = core::text_value_from_string(
        cell_format_code(sheet ? effective_style(wb, *sheet, cell).num_fmt.view() : ""));
  } else if (type == "width") {
    const double w = std::round(column_width_in_characters(sheet, cell.col));
    out = std::isfinite(w) ? Value::number(w == 0 ? 0.0 : w) : Value::error(ErrorKind::Num);
  } else if (type == "protect") {
    const bool locked = sheet && effective_style(wb, *sheet, cell).protection.locked;
    out = Value::number(locked ? 1 : 0);
  } else if (type == "prefix") {
    out = Value::text(std::string_view());
  } else if (type == "color" || type == "parentheses") {
    out = Value::number(0);
  } else {
    out = EvalResult::error(ErrorKind::Value);
  }
}

TBX_NOINLINE void cell_with_info(EvalResult& out, EvalContext& ctx, SpecialArgs args) {
  const auto info = info_type_text(out, ctx);
  if (!info) return;
  TargetCell cell{ctx.sheet, ctx.row, ctx.col};
  if (args.size() > 1 && !reference_target(ctx, *args[1], cell, out)) return;
  answer_info(out, ctx, *info, cell);
}

}  // namespace

void eval_cell(EvalResult& out, EvalContext& ctx, SpecialArgs args) {
  eval_expr(out, ctx, *args[0]);
  cell_with_info(out, ctx, args);
}

}  // namespace tabulorix::calc

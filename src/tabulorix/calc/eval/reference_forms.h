#pragma once
// ROW, COLUMN, ROWS, COLUMNS, AREAS, ISREF, SHEET, SHEETS, FORMULATEXT and ISFORMULA: they look at
// the reference an argument evaluates to rather than at its values. Counts are checked by the
// dispatch table; FORMULATEXT and ISFORMULA take any count and answer #N/A for none themselves.
#include "tabulorix/calc/eval/function_call.h"

namespace tabulorix::calc {

void eval_row(EvalResult& out, EvalContext& ctx, SpecialArgs args);
void eval_column(EvalResult& out, EvalContext& ctx, SpecialArgs args);
void eval_rows(EvalResult& out, EvalContext& ctx, SpecialArgs args);
void eval_columns(EvalResult& out, EvalContext& ctx, SpecialArgs args);
void eval_areas(EvalResult& out, EvalContext& ctx, SpecialArgs args);
void eval_isref(EvalResult& out, EvalContext& ctx, SpecialArgs args);
void eval_sheet(EvalResult& out, EvalContext& ctx, SpecialArgs args);
void eval_sheets(EvalResult& out, EvalContext& ctx, SpecialArgs args);
void eval_formulatext(EvalResult& out, EvalContext& ctx, SpecialArgs args);
void eval_isformula(EvalResult& out, EvalContext& ctx, SpecialArgs args);

}  // namespace tabulorix::calc

#pragma once
// IF, IFS, SWITCH, CHOOSE, IFERROR and IFNA: they evaluate only the arguments they need, left to
// right, and return the chosen argument as eval_expr gave it, so a chosen reference stays a
// reference. Argument counts are checked by the dispatch table before these run.
#include "tabulorix/calc/eval/function_call.h"

namespace tabulorix::calc {

void eval_if(EvalResult& out, EvalContext& ctx, SpecialArgs args);
void eval_ifs(EvalResult& out, EvalContext& ctx, SpecialArgs args);
void eval_switch(EvalResult& out, EvalContext& ctx, SpecialArgs args);
// An array index hands the call to the registry's CHOOSE, which lifts over it.
void eval_choose(EvalResult& out, EvalContext& ctx, SpecialArgs args);
void eval_iferror(EvalResult& out, EvalContext& ctx, SpecialArgs args);
void eval_ifna(EvalResult& out, EvalContext& ctx, SpecialArgs args);

}  // namespace tabulorix::calc

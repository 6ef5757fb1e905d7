#pragma once
// The evaluator's special forms, one function per name (dispatched by function_call.cpp's table).
#include "tabulorix/calc/eval/function_call.h"

namespace tabulorix::calc {

void eval_text_form(EvalResult& out, EvalContext& ctx, SpecialArgs args);
// NOW, TODAY, RAND, RANDBETWEEN, RANDARRAY: the host's volatile notice, then the registry.
void eval_volatile_form(EvalResult& out, EvalContext& ctx, std::string_view name, SpecialArgs args);

}  // namespace tabulorix::calc

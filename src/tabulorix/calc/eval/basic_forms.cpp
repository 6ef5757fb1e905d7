// TEXT and the volatile functions: small forms that belong to the dispatch itself.
#include "tabulorix/calc/eval/basic_forms.h"

#include "tabulorix/calc/eval/eval.h"
#include "tabulorix/calc/eval/operators.h"

namespace tabulorix::calc {

void eval_text_form(EvalResult& out, EvalContext& ctx, SpecialArgs args) {
  core::Value value;
  core::Value format;
  eval_to_value(value, ctx, *args[0]);
  eval_to_value(format, ctx, *args[1]);
  out = text_over_arrays(value, format, workbook_date_system(ctx));
}

void eval_volatile_form(EvalResult& out, EvalContext& ctx, std::string_view name,
                        SpecialArgs args) {
  ctx.host->volatile_call_notice(VolatileCall{name, {}});
  invoke_named_function(out, ctx, name, args);
}

}  // namespace tabulorix::calc

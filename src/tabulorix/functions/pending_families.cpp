// Families whose catalogues have not landed yet answer with empty lists. Each family removes its
// builder (and the services it owns) from this file when it defines them itself.
#include <cmath>

#include "tabulorix/functions/args.h"
#include "tabulorix/functions/catalogues.h"

namespace tabulorix::functions {

std::vector<FunctionSpec> date_function_specs() { return {}; }
std::vector<FunctionSpec> lookup_function_specs() { return {}; }
std::vector<FunctionSpec> dynamic_array_function_specs() { return {}; }
std::vector<FunctionSpec> financial_function_specs() { return {}; }
std::vector<FunctionSpec> information_function_specs() { return {}; }
std::vector<FunctionSpec> engineering_function_specs() { return {}; }
std::vector<FunctionSpec> database_function_specs() { return {}; }

std::expected<CumulativePaymentArgs, core::ErrorKind> cumulative_payment_args(
    std::span<const FunctionArg> args, std::size_t count) {
  double v[6];
  for (std::size_t i = 0; i < 6; ++i) {
    auto n = arg_number(args, count, i);
    if (!n) return std::unexpected(n.error());
    v[i] = *n;
  }
  CumulativePaymentArgs out{v[0], std::trunc(v[1]), v[2], std::trunc(v[3]), std::trunc(v[4]), v[5]};
  if (!(out.rate > 0 && out.nper > 0 && out.pv > 0)) return std::unexpected(core::ErrorKind::Num);
  if (!(1 <= out.start_period && out.start_period <= out.end_period &&
        out.end_period <= out.nper)) {
    return std::unexpected(core::ErrorKind::Num);
  }
  if (out.type != 0 && out.type != 1) return std::unexpected(core::ErrorKind::Num);
  return out;
}

}  // namespace tabulorix::functions

// Families whose catalogues have not landed yet answer with empty lists. Each family removes its
// builder (and the services it owns) from this file when it defines them itself.
#include "tabulorix/functions/args.h"
#include "tabulorix/functions/catalogues.h"

namespace tabulorix::functions {

std::vector<FunctionSpec> statistical_function_specs() { return {}; }
std::vector<FunctionSpec> forecast_function_specs() { return {}; }

// Until the statistics family lands no aggregate is known.
core::Value subtotal_value(std::uint32_t, std::span<const core::Value>) {
  return core::Value::error(core::ErrorKind::Value);
}
core::Value aggregate_value(std::uint32_t, std::span<const core::Value>, const core::Value&) {
  return core::Value::error(core::ErrorKind::Value);
}

}  // namespace tabulorix::functions

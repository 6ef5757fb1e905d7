#pragma once
// The functions `tabulorix-dev calc` and bench_recalc recalculate their generated shapes with: the
// process-wide registry, plus stand-ins for the functions the shapes call that no family provides
// yet. A stand-in is used only while the registry lacks its name, and goes with this file once
// every family has landed.
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "tabulorix/calc/recalc/recalc.h"
#include "tabulorix/core/value.h"
#include "tabulorix/functions/args.h"
#include "tabulorix/functions/registry.h"

namespace tabulorix::dev {

namespace interim {

// SEQUENCE(rows): 1, 2, … down one column.
inline void sequence(core::Value& out, std::span<const functions::FunctionArg> args, std::size_t,
                     functions::FunctionCallContext&) {
  auto rows = functions::arg_integer(args, 1, 0);
  if (!rows || *rows < 1 || *rows > 1'000'000) {
    out = core::Value::error(core::ErrorKind::Value);
    return;
  }
  std::vector<core::Value> data;
  data.reserve(std::size_t(*rows));
  for (std::int64_t i = 0; i < *rows; ++i) data.push_back(core::Value::number(double(i + 1)));
  auto a = core::array_from_values(std::size_t(*rows), 1, std::move(data));
  out = a ? core::Value::array(std::move(*a)) : core::Value::error(core::ErrorKind::Value);
}

inline const functions::FunctionRegistry& registry() {
  static const functions::FunctionRegistry reg = [] {
    const functions::FunctionRegistry& real = functions::function_registry();
    std::vector<functions::FunctionSpec> fns(real.specs().begin(), real.specs().end());
    auto add = [&](std::string_view name, std::uint32_t max_args, functions::FunctionImpl impl) {
      if (real.lookup(name)) return;
      functions::FunctionSpec s;
      s.name = name;
      s.arg_kinds = {0};
      s.min_args = 1;
      s.max_args = max_args;
      s.implementation = impl;
      fns.push_back(std::move(s));
    };
    add("SEQUENCE", 1, sequence);
    return functions::FunctionRegistry::from_catalogues({std::move(fns)}, real.services());
  }();
  return reg;
}

inline bool knows(std::string_view name) { return registry().lookup(name) != nullptr; }

}  // namespace interim

inline calc::RecalcFunctions shape_functions() { return {&interim::registry(), interim::knows}; }

}  // namespace tabulorix::dev

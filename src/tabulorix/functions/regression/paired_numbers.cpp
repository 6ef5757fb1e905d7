#include "tabulorix/functions/regression/paired_numbers.h"

namespace tabulorix::functions {

using core::ErrorKind;
using core::Value;

namespace {

std::span<const Value> elements(const Value& v) noexcept {
  if (v.is_array()) return v.as_array().data;
  return {&v, 1};
}

}  // namespace

std::expected<PairedSamples, ErrorKind> paired_numbers(std::span<const FunctionArg> args,
                                                       std::size_t count, std::size_t first,
                                                       std::size_t second) {
  if (first >= count || second >= count || first >= args.size() || second >= args.size())
    return std::unexpected(ErrorKind::Value);
  const auto xs = elements(args[first].value);
  const auto ys = elements(args[second].value);
  if (xs.size() != ys.size()) return std::unexpected(ErrorKind::NA);
  PairedSamples out;
  for (std::size_t i = 0; i < xs.size(); ++i) {
    if (xs[i].is_error()) return std::unexpected(xs[i].as_error());
    if (ys[i].is_error()) return std::unexpected(ys[i].as_error());
    if (xs[i].is_number() && ys[i].is_number()) {
      out.first.push_back(xs[i].as_number());
      out.second.push_back(ys[i].as_number());
    }
  }
  return out;
}

}  // namespace tabulorix::functions

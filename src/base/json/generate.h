#pragma once
// Deterministic generic JSON for benchmarks, property checks and fuzz seeds: an array of small
// objects mixing every kind of value (escaped and non-ASCII text, integers of both signs, floats
// across the exponent range, nesting), grown until it reaches about the requested size.

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/json/writer.h"

namespace base::json {

std::string generate_json_text(std::uint64_t seed, std::size_t approx_bytes, Layout layout);

}  // namespace base::json

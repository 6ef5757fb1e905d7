#pragma once
// The function registry: every built-in worksheet function's FunctionDef in catalogue order,
// indexed by name. The process-wide registry is built once, on first use, from the eleven family
// catalogues (catalogues.h) and is immutable afterwards, so any thread may read it.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/hash.h"
#include "tabulorix/functions/function_record.h"

namespace tabulorix::functions {

// Family services the evaluator calls directly rather than through a record.
struct FamilyServices {
  core::Value (*subtotal_value)(std::uint32_t function_number,
                                std::span<const core::Value> values) = nullptr;
  core::Value (*aggregate_value)(std::uint32_t function_number, std::span<const core::Value> values,
                                 const core::Value& k) = nullptr;
};

class FunctionRegistry {
 public:
  // Joins the catalogues in order and gives the add-in-pack names their range_refused bytes.
  // Names must be unique; a repeated name keeps its first record in the index.
  static FunctionRegistry from_catalogues(std::vector<std::vector<FunctionDef>> catalogues,
                                          FamilyServices services);

  // The record of an already normalised name (upper case, no prefixes), or nullptr.
  const FunctionDef* find_exact(std::string_view name) const;
  // lookup_function's normalisation, then find_exact.
  const FunctionDef* lookup(std::string_view name) const;
  std::span<const FunctionDef> specs() const noexcept { return specs_; }
  const FamilyServices& services() const noexcept { return services_; }

 private:
  std::vector<FunctionDef> specs_;
  base::FlatMap<std::string_view, std::size_t> index_;  // views into specs_' constant names
  FamilyServices services_;
};

// Trim Unicode white space, upper-case ASCII letters, strip any run of "_XLFN."/"_XLWS." prefixes.
std::string normalize_lookup_name(std::string_view name);

// The process-wide registry (built on first use, thread-safe).
const FunctionRegistry& function_registry();
// Builds a registry from the eleven catalogue builders (what function_registry() publishes).
FunctionRegistry build_function_registry();
// function_registry().lookup(name).
const FunctionDef* lookup_function(std::string_view name);

// The nine add-in-pack lists: names separated by single spaces, and their range_refused bytes.
struct RangeRefusedList {
  std::string_view names;
  std::span<const std::uint8_t> refused;
};
std::span<const RangeRefusedList> range_refused_lists() noexcept;

inline constexpr std::size_t kRegistryRecordCount = 491;

}  // namespace tabulorix::functions

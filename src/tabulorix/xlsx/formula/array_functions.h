#pragma once
// The function vocabulary of the array walk: which arguments of each worksheet function take one
// value, a reference unchanged or a whole array, and what shape the call yields. Names are the
// parser's (upper case, without package prefixes).

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "tabulorix/core/references.h"
#include "tabulorix/formula/formula_expr.h"
#include "tabulorix/xlsx/formula/array_walk.h"

namespace tabulorix::xlsx {

// The kind of an argument position.
enum class ArgRole : std::uint8_t {
  Value,
  FixedValue,  // a value even inside an array-mode call (conditions of IF, IFERROR)
  Reference,
  Array,
  Branch,            // takes the call's own mode
  ReferenceLifting,  // a reference that still lifts the call (T)
  DynamicArrayInput  // an array the older form cannot express
};

// Walks a call: LET bindings, calls the older form cannot hold, argument modes, result shape.
// `depth` is already one more than the parent's.
Walked walk_call(ArrayWalk& walk, const formula::FormulaExpr& call_node, std::size_t sheet,
                 ArgMode mode, std::uint64_t depth);

// May clear walk.legacy_ok (a dynamic-array input).
ArgRole argument_role(ArrayWalk& walk, std::string_view name, std::size_t index, ArgMode mode);
bool is_scalar_parameter(std::string_view name, std::size_t index);
bool is_reference_aware_function(std::string_view name);

ArrayShape index_result_shape(std::span<const formula::ExprBox> args,
                              std::span<const ArrayShape> shapes, bool lifted);
ArrayShape offset_result_shape(std::span<const formula::ExprBox> args, ArrayShape first_shape,
                               bool lifted);
// The rectangle a reference covers; whole rows and columns span the grid.
core::RangeRef reference_bounds(const formula::RefNode& ref);

}  // namespace tabulorix::xlsx

#pragma once
// The eleven family catalogues the registry joins, in registry order, and the family services
// the evaluator and the calling convention use.
#include <cstdint>
#include <expected>
#include <span>
#include <vector>

#include "tabulorix/core/value.h"
#include "tabulorix/functions/function_record.h"

namespace tabulorix::functions {

std::vector<FunctionDef> math_function_specs();           // 1: SUM ... MINIFS
std::vector<FunctionDef> statistical_function_specs();    // 2: AVERAGE ... GAUSS
std::vector<FunctionDef> forecast_function_specs();       // 3: FORECAST.ETS ...
std::vector<FunctionDef> text_function_specs();           // 4: CONCATENATE ... PHONETIC
std::vector<FunctionDef> date_function_specs();           // 5: DATE ... YEARFRAC
std::vector<FunctionDef> lookup_function_specs();         // 6: VLOOKUP ... ADDRESS
std::vector<FunctionDef> dynamic_array_function_specs();  // 7: FILTER ... PIVOTBY
std::vector<FunctionDef> financial_function_specs();      // 8: PMT ... EUROCONVERT
std::vector<FunctionDef> information_function_specs();    // 9: ISBLANK ... CUBEVALUE
std::vector<FunctionDef> engineering_function_specs();    // 10: BIN2DEC ... BESSELK
std::vector<FunctionDef> database_function_specs();       // 11: DSUM ... DVARP

// Statistics family: the aggregate of SUBTOTAL (1..11, 101..111 as 1..11) and AGGREGATE (1..19).
core::Value subtotal_value(std::uint32_t function_number, std::span<const core::Value> values);
core::Value aggregate_value(std::uint32_t function_number, std::span<const core::Value> values,
                            const core::Value& k);

// Financial family: the six CUMIPMT / CUMPRINC arguments read and checked.
struct CumulativePaymentArgs {
  double rate = 0;
  double nper = 0;
  double pv = 0;
  double start_period = 0;
  double end_period = 0;
  double type = 0;
};
std::expected<CumulativePaymentArgs, core::ErrorKind> cumulative_payment_args(
    std::span<const FunctionArg> args, std::size_t count);

}  // namespace tabulorix::functions

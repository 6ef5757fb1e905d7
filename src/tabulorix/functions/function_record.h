#pragma once
// The record of one built-in worksheet function and what its implementation receives: the
// evaluated arguments (FunctionArg) and the call context (FunctionCallContext). The evaluator in
// tabulorix/calc implements FunctionCallContext; nothing here knows the evaluator.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "tabulorix/core/value.h"

namespace tabulorix::functions {

// One evaluated argument. An argument is omitted when its value is Empty and both flags are clear.
struct FunctionArg {
  core::Value value;
  bool from_reference = false;  // read from cells of a reference
  bool explicit_empty = false;  // an Empty produced by an expression or array element
  bool omitted() const noexcept { return value.is_empty() && !from_reference && !explicit_empty; }
};

// The answer of apply_attached_lambda when the call carries no lambda.
struct NoLambda {};

// What an implementation may ask of the evaluation that calls it. Lives for one call.
class FunctionCallContext {
 public:
  // 1 for the 1904 date system, 0 for 1900.
  virtual std::uint8_t date_system() const = 0;
  virtual double now() = 0;
  virtual double random() = 0;
  // Computed criteria of the database functions: 0 false, 1 true, 2 no formula criterion there.
  virtual std::uint8_t eval_criteria_cell(std::uint32_t row_offset, std::uint32_t col_offset,
                                          const core::Array& database, std::uint64_t record) = 0;
  virtual bool budget_exhausted() const = 0;
  virtual bool has_lambda() const = 0;
  // The attached lambda applied to one value; nullopt when no lambda is attached.
  virtual std::optional<core::Value> apply_attached_lambda(const core::Value& value) = 0;

 protected:
  ~FunctionCallContext() = default;
};

// A context with no evaluation behind it: 1900 dates, no criteria cells, no lambda. For calls made
// on plain values (by-name calls of commands, tests).
class PlainCallContext final : public FunctionCallContext {
 public:
  explicit PlainCallContext(bool date1904 = false, double now_serial = 0) noexcept
      : date1904_(date1904), now_(now_serial) {}
  std::uint8_t date_system() const override { return date1904_ ? 1 : 0; }
  double now() override { return now_; }
  double random() override;
  std::uint8_t eval_criteria_cell(std::uint32_t, std::uint32_t, const core::Array&,
                                  std::uint64_t) override {
    return 2;
  }
  bool budget_exhausted() const override { return false; }
  bool has_lambda() const override { return false; }
  std::optional<core::Value> apply_attached_lambda(const core::Value&) override {
    return std::nullopt;
  }

 private:
  bool date1904_;
  double now_;
  std::uint64_t rng_ = 0x123456789ABCDEF0ull;
};

// Writes the result (errors included) into `out`; never fails otherwise. `count` == args.size().
using FunctionImpl = void (*)(core::Value& out, std::span<const FunctionArg> args,
                              std::size_t count, FunctionCallContext& context);

enum class FunctionCategory : std::uint8_t {
  Financial,
  Logical,
  Text,
  DateTime,
  Lookup,
  MathTrig,
  Statistical,
  Engineering,
  Information,
  Database,
  Compatibility,
  Web,
  Cube,
  AddIn,
};
// "Date & Time", "Lookup & Reference", ...: the label of the interface's function lists.
std::string_view function_category_label(FunctionCategory category) noexcept;
// "DateTime", "Lookup", ...: the text form written wherever a category is written as text.
std::string_view function_category_name(FunctionCategory category) noexcept;

// How a parameter takes arrays.
enum ArgKind : std::uint8_t {
  kWhole = 0,   // reaches the implementation unchanged
  kScalar = 1,  // an array is lifted: one call per element
};

inline constexpr std::uint32_t kUnboundedArgs = std::numeric_limits<std::uint32_t>::max();

struct FunctionDef {
  std::string_view name;                    // upper case, unique
  std::vector<std::uint8_t> arg_kinds;      // last entry repeats; never empty in a catalogue
  std::vector<std::uint8_t> range_refused;  // last entry repeats; filled by the registry
  std::string_view syntax;
  std::string_view description;
  std::uint32_t min_args = 0;
  std::uint32_t max_args = kUnboundedArgs;
  FunctionImpl implementation = nullptr;
  FunctionCategory category = FunctionCategory::MathTrig;
  bool is_volatile = false;
};

// Entry i of a byte sequence whose last entry repeats; 0 for an empty sequence.
inline std::uint8_t repeating_entry(const std::vector<std::uint8_t>& seq, std::size_t i) noexcept {
  if (seq.empty()) return 0;
  return seq[i < seq.size() ? i : seq.size() - 1];
}

}  // namespace tabulorix::functions

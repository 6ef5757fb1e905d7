#pragma once
// The selection shared by the twelve database functions: the field named by the second argument
// and the records of the database (first argument) that meet the criteria range (third argument),
// tested by record_meets_criteria.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "base/arc.h"
#include "tabulorix/core/value.h"
#include "tabulorix/functions/function_record.h"

namespace tabulorix::functions {

// Records times condition slots beyond this give #NUM! before any record is tested.
inline constexpr std::uint64_t kMaxDatabaseWork = 500'000'000;

struct DatabaseSelection {
  std::optional<std::size_t> field;  // none when the field argument is Empty
  base::Arc<core::Array> database;
  std::vector<std::uint64_t> records;  // matching rows of `database` (1 = first record), ascending
};

// The column whose header names `name`: trimmed, text headers caselessly, number headers by their
// General text; the first match wins.
std::optional<std::size_t> database_field_index(const core::Array& database, std::string_view name);

std::expected<DatabaseSelection, core::ErrorKind> database_select(std::span<const FunctionArg> args,
                                                                  std::size_t count,
                                                                  FunctionCallContext& context);

// The Number values of the field over the matching records, in record order; #VALUE! without a
// field.
std::expected<std::vector<double>, core::ErrorKind> database_field_numbers(
    std::span<const FunctionArg> args, std::size_t count, FunctionCallContext& context);

}  // namespace tabulorix::functions

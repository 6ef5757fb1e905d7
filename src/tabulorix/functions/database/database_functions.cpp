// DSUM … DVARP: one field of the records that meet a criteria range, aggregated. The catalogue
// comes last in the registry; every parameter is whole.
#include <cmath>

#include "tabulorix/functions/args.h"
#include "tabulorix/functions/catalogues.h"
#include "tabulorix/functions/database/database_select.h"

namespace tabulorix::functions {

using core::Value;

namespace {

using Numbers = std::expected<std::vector<double>, ErrorKind>;

void store_error(Value& out, ErrorKind kind) { out = Value::error(kind); }

double sum_of(const std::vector<double>& xs) {
  double s = 0;
  for (double x : xs) s += x;
  return s;
}

// Σ (x − mean)², the mean taken first.
double squared_deviations(const std::vector<double>& xs) {
  const double mean = sum_of(xs) / double(xs.size());
  double s = 0;
  for (double x : xs) s += (x - mean) * (x - mean);
  return s;
}

// The field's numbers handed to `f`, which gives the result.
template <typename F>
void with_numbers(Value& out, std::span<const FunctionArg> args, std::size_t count,
                  FunctionCallContext& context, F&& f) {
  Numbers xs = database_field_numbers(args, count, context);
  if (!xs) return store_error(out, xs.error());
  store_result(out, f(*xs));
}

ScalarResult number(double x) { return Value::number(x); }
ScalarResult div0() { return ErrorMarker{ErrorKind::Div0}; }

void fn_dsum(Value& out, std::span<const FunctionArg> args, std::size_t count,
             FunctionCallContext& context) {
  with_numbers(out, args, count, context, [](const auto& xs) { return number(sum_of(xs)); });
}

void fn_daverage(Value& out, std::span<const FunctionArg> args, std::size_t count,
                 FunctionCallContext& context) {
  with_numbers(out, args, count, context, [](const auto& xs) {
    return xs.empty() ? div0() : number(sum_of(xs) / double(xs.size()));
  });
}

void fn_dcount(Value& out, std::span<const FunctionArg> args, std::size_t count,
               FunctionCallContext& context) {
  auto selection = database_select(args, count, context);
  if (!selection) return store_error(out, selection.error());
  std::size_t n = selection->records.size();
  if (selection->field) {
    n = 0;
    for (std::uint64_t r : selection->records) {
      const Value* v = selection->database->at(r, *selection->field);
      if (v && v->is_number()) ++n;
    }
  }
  store_result(out, number(double(n)));
}

void fn_dcounta(Value& out, std::span<const FunctionArg> args, std::size_t count,
                FunctionCallContext& context) {
  auto selection = database_select(args, count, context);
  if (!selection) return store_error(out, selection.error());
  std::size_t n = selection->records.size();
  if (selection->field) {
    n = 0;
    for (std::uint64_t r : selection->records) {
      const Value* v = selection->database->at(r, *selection->field);
      if (v && !v->is_empty()) ++n;
    }
  }
  store_result(out, number(double(n)));
}

void fn_dget(Value& out, std::span<const FunctionArg> args, std::size_t count,
             FunctionCallContext& context) {
  auto selection = database_select(args, count, context);
  if (!selection) return store_error(out, selection.error());
  if (!selection->field) return store_error(out, ErrorKind::Value);
  const Value* found = nullptr;
  for (std::uint64_t r : selection->records) {
    const Value* v = selection->database->at(r, *selection->field);
    if (!v || v->is_empty() || (v->is_text() && v->as_text().empty())) continue;
    if (found) return store_error(out, ErrorKind::Num);
    found = v;
  }
  if (!found) return store_error(out, ErrorKind::Value);
  store_result(out, *found);
}

void fn_dmax(Value& out, std::span<const FunctionArg> args, std::size_t count,
             FunctionCallContext& context) {
  with_numbers(out, args, count, context, [](const auto& xs) {
    if (xs.empty()) return number(0);
    double m = xs.front();
    for (double x : xs) m = std::max(m, x);
    return number(m);
  });
}

void fn_dmin(Value& out, std::span<const FunctionArg> args, std::size_t count,
             FunctionCallContext& context) {
  with_numbers(out, args, count, context, [](const auto& xs) {
    if (xs.empty()) return number(0);
    double m = xs.front();
    for (double x : xs) m = std::min(m, x);
    return number(m);
  });
}

void fn_dproduct(Value& out, std::span<const FunctionArg> args, std::size_t count,
                 FunctionCallContext& context) {
  with_numbers(out, args, count, context, [](const auto& xs) {
    if (xs.empty()) return number(0);
    double p = 1;
    for (double x : xs) p *= x;
    return number(p);
  });
}

void fn_dstdev(Value& out, std::span<const FunctionArg> args, std::size_t count,
               FunctionCallContext& context) {
  with_numbers(out, args, count, context, [](const auto& xs) {
    return xs.size() <= 1 ? div0()
                          : number(std::sqrt(squared_deviations(xs) / double(xs.size() - 1)));
  });
}

void fn_dstdevp(Value& out, std::span<const FunctionArg> args, std::size_t count,
                FunctionCallContext& context) {
  with_numbers(out, args, count, context, [](const auto& xs) {
    return xs.empty() ? div0() : number(std::sqrt(squared_deviations(xs) / double(xs.size())));
  });
}

void fn_dvar(Value& out, std::span<const FunctionArg> args, std::size_t count,
             FunctionCallContext& context) {
  with_numbers(out, args, count, context, [](const auto& xs) {
    return xs.size() <= 1 ? div0() : number(squared_deviations(xs) / double(xs.size() - 1));
  });
}

void fn_dvarp(Value& out, std::span<const FunctionArg> args, std::size_t count,
              FunctionCallContext& context) {
  with_numbers(out, args, count, context, [](const auto& xs) {
    return xs.empty() ? div0() : number(squared_deviations(xs) / double(xs.size()));
  });
}

struct DatabaseRecord {
  std::string_view name;
  std::string_view syntax;
  std::string_view description;
  FunctionImpl implementation;
};

}  // namespace

std::vector<FunctionDef> database_function_specs() {
  const DatabaseRecord records[] = {
      {"DSUM", "DSUM(database, field, criteria)",
       "Adds the numbers in a field of the records that meet the criteria.", fn_dsum},
      {"DAVERAGE", "DAVERAGE(database, field, criteria)",
       "Averages the numbers in a field of the records that meet the criteria.", fn_daverage},
      {"DCOUNT", "DCOUNT(database, [field], criteria)",
       "Counts numeric cells in a field of the matching records (or the matching records).",
       fn_dcount},
      {"DCOUNTA", "DCOUNTA(database, [field], criteria)",
       "Counts non-blank cells in a field of the matching records (or the matching records).",
       fn_dcounta},
      {"DGET", "DGET(database, field, criteria)",
       "Returns the field value of the single record that meets the criteria.", fn_dget},
      {"DMAX", "DMAX(database, field, criteria)",
       "Largest number in a field of the matching records.", fn_dmax},
      {"DMIN", "DMIN(database, field, criteria)",
       "Smallest number in a field of the matching records.", fn_dmin},
      {"DPRODUCT", "DPRODUCT(database, field, criteria)",
       "Multiplies the numbers in a field of the matching records.", fn_dproduct},
      {"DSTDEV", "DSTDEV(database, field, criteria)",
       "Sample standard deviation of a field over the matching records.", fn_dstdev},
      {"DSTDEVP", "DSTDEVP(database, field, criteria)",
       "Population standard deviation of a field over the matching records.", fn_dstdevp},
      {"DVAR", "DVAR(database, field, criteria)",
       "Sample variance of a field over the matching records.", fn_dvar},
      {"DVARP", "DVARP(database, field, criteria)",
       "Population variance of a field over the matching records.", fn_dvarp},
  };
  std::vector<FunctionDef> list;
  list.reserve(std::size(records));
  for (const DatabaseRecord& r : records) {
    FunctionDef record;
    record.name = r.name;
    record.arg_kinds = {kWhole};
    record.syntax = r.syntax;
    record.description = r.description;
    record.min_args = 3;
    record.max_args = 3;
    record.implementation = r.implementation;
    record.category = FunctionCategory::Database;
    list.push_back(std::move(record));
  }
  return list;
}

}  // namespace tabulorix::functions

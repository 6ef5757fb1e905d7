#include "tabulorix/functions/database/database_select.h"

#include <cmath>

#include "base/unicode.h"
#include "tabulorix/core/compare.h"
#include "tabulorix/core/general_text.h"
#include "tabulorix/functions/args.h"
#include "tabulorix/functions/criteria.h"
#include "tabulorix/functions/database/record_filter.h"

namespace tabulorix::functions {

using core::Value;
using core::ValueKind;

namespace {

std::unexpected<ErrorKind> fail(ErrorKind k) { return std::unexpected(k); }

// A criteria text: a plain text matches every text that begins with it, ignoring case; texts that
// already say how to compare are read as they stand.
Criteria text_condition(std::string_view text) {
  const bool as_written = text.starts_with('>') || text.starts_with('<') || text.starts_with('=') ||
                          text.ends_with('*') || text_to_number_1900(text).has_value() ||
                          base::ascii_eq_ignore_case(text, "true") ||
                          base::ascii_eq_ignore_case(text, "false") ||
                          core::parse_error_literal(text).has_value();
  if (as_written) return parse_criteria_text(text);
  std::string begins(text);
  begins += '*';
  return parse_criteria_text(begins);
}

Criteria cell_condition(const Value& cell) {
  const Value& v = scalar_of(cell);
  switch (v.kind()) {
    case ValueKind::Number:
      return Criteria::comparison(CriteriaOp::Eq, CriteriaOperand::of_number(v.as_number()));
    case ValueKind::Bool:
      return Criteria::comparison(CriteriaOp::Eq, CriteriaOperand::of_bool(v.as_bool()));
    case ValueKind::Error:
      return Criteria::comparison(CriteriaOp::Eq, CriteriaOperand::of_error(v.as_error()));
    case ValueKind::Text:
      return text_condition(v.as_text());
    default:
      return Criteria::comparison(CriteriaOp::Eq, CriteriaOperand::of_number(0));
  }
}

}  // namespace

std::optional<std::size_t> database_field_index(const core::Array& database,
                                                std::string_view name) {
  if (database.rows == 0 || database.cols == 0) return std::nullopt;
  const std::string_view wanted = base::trim_white_space(name);
  for (std::size_t c = 0; c < database.cols; ++c) {
    const Value* header = database.at(0, c);
    if (!header) break;
    if (header->is_text()) {
      if (core::compare_text_ci(base::trim_white_space(header->as_text()), wanted) ==
          core::Ordering::Equal)
        return c;
    } else if (header->is_number()) {
      if (core::number_to_general_text(header->as_number()) == wanted) return c;
    }
  }
  return std::nullopt;
}

std::expected<DatabaseSelection, ErrorKind> database_select(std::span<const FunctionArg> args,
                                                            std::size_t count,
                                                            FunctionCallContext& context) {
  if (count < 3 || args.size() < 3) return fail(ErrorKind::Value);
  if (args[0].value.is_error()) return fail(args[0].value.as_error());
  if (args[2].value.is_error()) return fail(args[2].value.as_error());
  DatabaseSelection selection;
  selection.database = arg_array(args[0]);
  const base::Arc<core::Array> criteria_array = arg_array(args[2]);
  const core::Array& database = *selection.database;
  const core::Array& criteria = *criteria_array;

  const Value& field = scalar_of(args[1].value);
  switch (field.kind()) {
    case ValueKind::Empty:
      break;
    case ValueKind::Number: {
      const double n = std::trunc(field.as_number());
      if (std::isnan(n) || n < 1 || n > double(database.cols)) return fail(ErrorKind::Value);
      selection.field = static_cast<std::size_t>(n) - 1;
      break;
    }
    case ValueKind::Text:
      selection.field = database_field_index(database, field.as_text());
      if (!selection.field) return fail(ErrorKind::Value);
      break;
    case ValueKind::Error:
      return fail(field.as_error());
    default:
      return fail(ErrorKind::Value);
  }

  // Each criteria column is tied to the field its header names, or to none (computed criteria).
  std::vector<std::optional<std::uint64_t>> tied(criteria.rows > 0 ? criteria.cols : 0);
  for (std::size_t c = 0; c < tied.size(); ++c) {
    const Value* header = criteria.at(0, c);
    if (!header) continue;
    if (header->is_text())
      tied[c] = database_field_index(database, header->as_text());
    else if (header->is_number())
      tied[c] = database_field_index(database, core::number_to_general_text(header->as_number()));
  }

  std::vector<CriteriaRow> rows;
  bool match_all = criteria.rows <= 1;
  std::uint64_t slots = 0;
  for (std::size_t r = 1; r < criteria.rows; ++r) {
    CriteriaRow row;
    row.criteria_row = r;
    for (std::size_t c = 0; c < criteria.cols; ++c) {
      const Value* cell = criteria.at(r, c);
      if (!cell || cell->is_empty()) continue;
      DatabaseCriterion criterion;
      criterion.field_column = tied[c];
      criterion.criteria_column = c;
      if (tied[c]) criterion.condition = cell_condition(*cell);
      row.criteria.push_back(std::move(criterion));
    }
    if (row.criteria.empty()) match_all = true;
    slots += std::max<std::uint64_t>(row.criteria.size(), 1);
    rows.push_back(std::move(row));
  }
  const std::uint64_t records = database.rows > 0 ? database.rows - 1 : 0;
  if (!match_all) {
    std::uint64_t work = 0;
    if (__builtin_mul_overflow(records, slots, &work) || work > kMaxDatabaseWork)
      return fail(ErrorKind::Num);
  }
  for (std::uint64_t r = 1; r <= records; ++r)
    if (record_meets_criteria(match_all, context, rows, database, r))
      selection.records.push_back(r);
  return selection;
}

std::expected<std::vector<double>, ErrorKind> database_field_numbers(
    std::span<const FunctionArg> args, std::size_t count, FunctionCallContext& context) {
  auto selection = database_select(args, count, context);
  if (!selection) return fail(selection.error());
  if (!selection->field) return fail(ErrorKind::Value);
  const core::Array& database = *selection->database;
  std::vector<double> numbers;
  numbers.reserve(selection->records.size());
  for (std::uint64_t r : selection->records) {
    const Value* v = database.at(r, *selection->field);
    if (v && v->is_number()) numbers.push_back(v->as_number());
  }
  return numbers;
}

}  // namespace tabulorix::functions

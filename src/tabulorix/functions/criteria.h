#pragma once
// Criteria of COUNTIF, SUMIF, the *IFS and database functions: a condition written as a value or
// as a text such as ">=10", "<>Closed", "a*" or a lone "=", and the test of one value against it.
// Numeric operand texts are read in the 1900 date system whatever the workbook's.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <utility>

#include "tabulorix/core/value.h"
#include "tabulorix/functions/wildcard.h"

namespace tabulorix::functions {

// Longest criterion text, in UTF-16 code units.
inline constexpr std::size_t kMaxCriteriaUnits = 255;

enum class CriteriaOp : std::uint8_t { Eq = 0, Ne = 1, Lt = 2, Le = 3, Gt = 4, Ge = 5 };

enum class CriteriaOperandKind : std::uint8_t { Number, Bool, Error, Text, CutText, Blank };

struct CriteriaOperand {
  CriteriaOperandKind kind = CriteriaOperandKind::Blank;
  double number = 0;                              // Number
  bool boolean = false;                           // Bool
  core::ErrorKind error = core::ErrorKind::Null;  // Error
  std::string text;                               // Text (a wildcard pattern) and CutText
  WildcardTokens pattern;                         // Text: `text` compiled once

  static CriteriaOperand of_number(double x);
  static CriteriaOperand of_bool(bool b);
  static CriteriaOperand of_error(core::ErrorKind e);
  static CriteriaOperand of_text(std::string_view t);
  static CriteriaOperand of_cut_text(std::string_view t);
  static CriteriaOperand blank() { return {}; }
  bool operator==(const CriteriaOperand&) const = default;
};

enum class CriteriaKind : std::uint8_t {
  Comparison,
  EmptyText,  // the empty criterion text: matches Empty and empty texts only
};

struct Criteria {
  CriteriaKind kind = CriteriaKind::Comparison;
  CriteriaOp op = CriteriaOp::Eq;
  CriteriaOperand operand;  // Comparison only

  static Criteria empty_text() { return {CriteriaKind::EmptyText, CriteriaOp::Eq, {}}; }
  static Criteria comparison(CriteriaOp op, CriteriaOperand operand) {
    return {CriteriaKind::Comparison, op, std::move(operand)};
  }
  bool operator==(const Criteria&) const = default;
};

Criteria parse_criteria_text(std::string_view text);

// The value's scalar (arrays reduced to their first element, repeatedly) as a criterion; Empty is
// the number 0. #VALUE! for a text longer than kMaxCriteriaUnits.
std::expected<Criteria, core::ErrorKind> criteria_from_value(const core::Value& value);
// As criteria_from_value, but an over-long text is cut to its first kMaxCriteriaUnits units.
Criteria criteria_from_value_truncating(const core::Value& value);

bool criteria_matches(const Criteria& criteria, const core::Value& value);

// Equality of exact-match lookups: numbers exactly, texts caselessly (or as wildcard pattern and
// candidate), Bools, Errors and Empty by identity; arrays and mixed kinds are never equal.
bool lookup_values_equal(const core::Value& lookup_value, const core::Value& candidate,
                         bool wildcards);

}  // namespace tabulorix::functions

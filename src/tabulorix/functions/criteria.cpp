#include "tabulorix/functions/criteria.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/unicode.h"
#include "base/utf8.h"
#include "tabulorix/core/compare.h"
#include "tabulorix/core/general_text.h"
#include "tabulorix/core/input.h"
#include "tabulorix/functions/error_type.h"

namespace tabulorix::functions {

using core::ErrorKind;
using core::Ordering;
using core::Value;

CriteriaOperand CriteriaOperand::of_number(double x) {
  CriteriaOperand o;
  o.kind = CriteriaOperandKind::Number;
  o.number = x;
  return o;
}

CriteriaOperand CriteriaOperand::of_bool(bool b) {
  CriteriaOperand o;
  o.kind = CriteriaOperandKind::Bool;
  o.boolean = b;
  return o;
}

CriteriaOperand CriteriaOperand::of_error(ErrorKind e) {
  CriteriaOperand o;
  o.kind = CriteriaOperandKind::Error;
  o.error = e;
  return o;
}

CriteriaOperand CriteriaOperand::of_text(std::string_view t) {
  CriteriaOperand o;
  o.kind = CriteriaOperandKind::Text;
  o.text = std::string(t);
  o.pattern = compile_wildcard_pattern(t);
  return o;
}

CriteriaOperand CriteriaOperand::of_cut_text(std::string_view t) {
  CriteriaOperand o;
  o.kind = CriteriaOperandKind::CutText;
  o.text = std::string(t);
  return o;
}

namespace {

// The operator at the start of a criterion text and the rest after it.
std::pair<CriteriaOp, std::string_view> split_operator(std::string_view text) {
  if (text.starts_with(">=")) return {CriteriaOp::Ge, text.substr(2)};
  if (text.starts_with("<=")) return {CriteriaOp::Le, text.substr(2)};
  if (text.starts_with("<>")) return {CriteriaOp::Ne, text.substr(2)};
  if (text.starts_with('<')) return {CriteriaOp::Lt, text.substr(1)};
  if (text.starts_with('=')) return {CriteriaOp::Eq, text.substr(1)};
  if (text.starts_with('>')) return {CriteriaOp::Gt, text.substr(1)};
  return {CriteriaOp::Eq, text};
}

bool apply_op(CriteriaOp op, Ordering ord) {
  switch (op) {
    case CriteriaOp::Eq:
      return ord == Ordering::Equal;
    case CriteriaOp::Ne:
      return ord != Ordering::Equal;
    case CriteriaOp::Lt:
      return ord == Ordering::Less;
    case CriteriaOp::Le:
      return ord != Ordering::Greater;
    case CriteriaOp::Gt:
      return ord == Ordering::Greater;
    case CriteriaOp::Ge:
      return ord != Ordering::Less;
  }
  return false;
}

bool is_ordering(CriteriaOp op) { return op != CriteriaOp::Eq && op != CriteriaOp::Ne; }

Ordering plain_order(double a, double b) {
  if (a < b) return Ordering::Less;
  if (a > b) return Ordering::Greater;
  return Ordering::Equal;
}

// Numbers that agree to 15 significant digits are equal (0.1 + 0.2 meets 0.3); the rounding is
// only paid when the two are that close.
Ordering numeric_order(double v, double m) {
  if (v == m) return Ordering::Equal;
  if (!std::isfinite(v) || !std::isfinite(m)) return plain_order(v, m);
  if (std::fabs(v - m) > 1e-13 * std::max(std::fabs(v), std::fabs(m))) return plain_order(v, m);
  return plain_order(core::round_to_15_digits(v), core::round_to_15_digits(m));
}

template <typename T>
Ordering order_of(T a, T b) {
  if (a < b) return Ordering::Less;
  if (b < a) return Ordering::Greater;
  return Ordering::Equal;
}

// A Number, Bool or Error operand met by a value of another kind.
bool other_kind(CriteriaOp op) { return op == CriteriaOp::Ne; }

// Byte length of the longest prefix of at most `units` UTF-16 code units, and whether the cut
// falls inside a surrogate pair (the prefix then stops one unit short).
std::pair<std::size_t, bool> utf16_prefix(std::string_view text, std::size_t units) {
  std::size_t i = 0;
  std::size_t count = 0;
  while (i < text.size()) {
    std::size_t next = i;
    const char32_t c = base::utf8_next(text, next);
    const std::size_t width = c >= 0x10000 ? 2 : 1;
    if (count + width > units) return {i, count < units};
    count += width;
    i = next;
  }
  return {i, false};
}

Value scalar_of(const Value& value) {
  Value v = core::value_to_scalar(value);
  while (v.is_array()) v = core::value_to_scalar(v);
  return v;
}

}  // namespace

Criteria parse_criteria_text(std::string_view text) {
  if (text.empty()) return Criteria::empty_text();
  const auto [op, rest] = split_operator(text);
  if (rest.empty()) return Criteria::comparison(op, CriteriaOperand::blank());
  if (const auto n = core::parse_number_with_format(base::trim_white_space(rest), false))
    return Criteria::comparison(op, CriteriaOperand::of_number(n->number));
  if (base::ascii_eq_ignore_case(rest, "TRUE"))
    return Criteria::comparison(op, CriteriaOperand::of_bool(true));
  if (base::ascii_eq_ignore_case(rest, "FALSE"))
    return Criteria::comparison(op, CriteriaOperand::of_bool(false));
  if (const auto e = core::parse_error_literal(rest))
    return Criteria::comparison(op, CriteriaOperand::of_error(*e));
  return Criteria::comparison(op, CriteriaOperand::of_text(rest));
}

std::expected<Criteria, ErrorKind> criteria_from_value(const Value& value) {
  const Value v = scalar_of(value);
  switch (v.kind()) {
    case core::ValueKind::Number:
      return Criteria::comparison(CriteriaOp::Eq, CriteriaOperand::of_number(v.as_number()));
    case core::ValueKind::Bool:
      return Criteria::comparison(CriteriaOp::Eq, CriteriaOperand::of_bool(v.as_bool()));
    case core::ValueKind::Error:
      return Criteria::comparison(CriteriaOp::Eq, CriteriaOperand::of_error(v.as_error()));
    case core::ValueKind::Text: {
      const std::string_view t = v.as_text();
      // Cheap check first: a text of at most 255 bytes has at most 255 UTF-16 units.
      if (t.size() > kMaxCriteriaUnits && base::utf16_length(t) > kMaxCriteriaUnits)
        return std::unexpected(ErrorKind::Value);
      return parse_criteria_text(t);
    }
    case core::ValueKind::Empty:
    case core::ValueKind::Array:
      break;
  }
  return Criteria::comparison(CriteriaOp::Eq, CriteriaOperand::of_number(0));
}

Criteria criteria_from_value_truncating(const Value& value) {
  const Value v = scalar_of(value);
  if (!v.is_text() || v.as_text().size() <= kMaxCriteriaUnits) return *criteria_from_value(v);
  const std::string_view t = v.as_text();
  const auto [bytes, split] = utf16_prefix(t, kMaxCriteriaUnits);
  if (!split) return parse_criteria_text(t.substr(0, bytes));
  // The cut would halve a surrogate pair: keep the operator and take the rest as it stands.
  const auto [op, rest] = split_operator(t.substr(0, bytes));
  return Criteria::comparison(op, CriteriaOperand::of_cut_text(rest));
}

bool criteria_matches(const Criteria& criteria, const Value& value) {
  Value v = core::value_to_scalar(value);
  if (criteria.kind == CriteriaKind::EmptyText)
    return v.is_empty() || (v.is_text() && v.as_text().empty());
  const CriteriaOp op = criteria.op;
  // An array inside an array is a kind of its own: only "not equal" accepts it.
  if (v.is_array()) return op == CriteriaOp::Ne;
  const CriteriaOperand& operand = criteria.operand;
  switch (operand.kind) {
    case CriteriaOperandKind::Number:
      if (v.is_number()) return apply_op(op, numeric_order(v.as_number(), operand.number));
      if (v.is_text() && !is_ordering(op)) {
        if (const auto n = core::text_to_number(v.as_text()))
          return apply_op(op, numeric_order(*n, operand.number));
      }
      return other_kind(op);
    case CriteriaOperandKind::Bool:
      if (v.is_bool()) return apply_op(op, order_of(v.as_bool(), operand.boolean));
      return other_kind(op);
    case CriteriaOperandKind::Error:
      if (v.is_error())
        return apply_op(
            op, order_of(error_type_number(v.as_error()), error_type_number(operand.error)));
      return other_kind(op);
    case CriteriaOperandKind::Text:
      if (!is_ordering(op)) {
        if (!v.is_text()) return op == CriteriaOp::Ne;
        return text_wildcard_match(operand.pattern, v.as_text()) == (op == CriteriaOp::Eq);
      }
      return v.is_text() && apply_op(op, core::compare_text_ci(v.as_text(), operand.text));
    case CriteriaOperandKind::CutText:
      if (!is_ordering(op)) return op == CriteriaOp::Ne;
      if (!v.is_text()) return false;
      if (op == CriteriaOp::Lt || op == CriteriaOp::Le)
        return core::compare_text_ci(v.as_text(), operand.text) != Ordering::Greater;
      return core::compare_text_ci(v.as_text(), operand.text) == Ordering::Greater;
    case CriteriaOperandKind::Blank:
      switch (op) {
        case CriteriaOp::Eq:
          return v.is_empty();
        case CriteriaOp::Ne:
          return !v.is_empty();
        case CriteriaOp::Gt:
        case CriteriaOp::Ge:
          return v.is_text() && !v.as_text().empty();
        case CriteriaOp::Lt:
        case CriteriaOp::Le:
          return false;
      }
  }
  return false;
}

bool lookup_values_equal(const Value& lookup_value, const Value& candidate, bool wildcards) {
  if (lookup_value.kind() != candidate.kind()) return false;
  switch (lookup_value.kind()) {
    case core::ValueKind::Number:
      return lookup_value.as_number() == candidate.as_number();
    case core::ValueKind::Text:
      if (wildcards) return text_wildcard_match(lookup_value.as_text(), candidate.as_text());
      return core::compare_text_ci(lookup_value.as_text(), candidate.as_text()) == Ordering::Equal;
    case core::ValueKind::Bool:
      return lookup_value.as_bool() == candidate.as_bool();
    case core::ValueKind::Error:
      return lookup_value.as_error() == candidate.as_error();
    case core::ValueKind::Empty:
      return true;
    case core::ValueKind::Array:
      return false;
  }
  return false;
}

}  // namespace tabulorix::functions

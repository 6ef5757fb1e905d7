#include "tabulorix/xlsx/formula/array_functions.h"

#include <algorithm>
#include <initializer_list>
#include <utility>
#include <vector>

#include "base/hash.h"
#include "base/unicode.h"
#include "tabulorix/formula/parser.h"
#include "tabulorix/formula/tree_walk.h"
#include "tabulorix/xlsx/formula/detail/small_list.h"

namespace tabulorix::xlsx {
namespace {

using formula::CallNode;
using formula::FormulaExpr;
using formula::RefShape;

// Which positions of a function take a range rather than one value.
enum class RangeParams : std::uint8_t {
  None,
  All,
  First,           // 0
  Second,          // 1
  FirstTwo,        // 0 and 1
  SecondThird,     // 1 and 2
  AllButFirst,     // every position but 0
  AllButSecond,    // every position but 1
  AllButFirstTwo,  // every position but 0 and 1
  FirstAndOdd,     // 0 and every odd position
  Even,            // every even position
};

// How the positions of a function are walked, where a rule of its own applies.
enum class RoleRule : std::uint8_t {
  Generic,
  T,             // every: ReferenceLifting
  N,             // 0: Value
  If,            // 0: FixedValue, later: Branch
  FixedAll,      // every: FixedValue
  Choose,        // 0: Value, later: Branch
  ReferenceAll,  // every: Reference
  SecondRef,     // 1: Reference
  ArrayAll,      // every: Array
  Index,         // 0: Array
  Lookup,        // 1 and later: Array
  Aggregate,     // 2: Array
  Dynamic,       // every range position: DynamicArrayInput
};

// How the result shape is decided.
enum class ResultRule : std::uint8_t {
  Generic,
  IfChoose,
  RowColumn,
  AlwaysArray,
  AlwaysRange,
  Index,
  Offset,
  Xlookup,
  Indirect,
  RegexExtract,
  DummyFunction,
};

struct FunctionRules {
  RangeParams range = RangeParams::None;
  RoleRule role = RoleRule::Generic;
  ResultRule result = ResultRule::Generic;
  bool reference_aware = false;
  bool legacy_blocker = false;  // the older form cannot hold a call of it
};

using RuleTable = base::FlatMap<std::string_view, FunctionRules>;

void set_range(RuleTable& t, RangeParams p, std::initializer_list<std::string_view> names) {
  for (const std::string_view n : names) t[n].range = p;
}
void set_role(RuleTable& t, RoleRule r, std::initializer_list<std::string_view> names) {
  for (const std::string_view n : names) t[n].role = r;
}
void set_result(RuleTable& t, ResultRule r, std::initializer_list<std::string_view> names) {
  for (const std::string_view n : names) t[n].result = r;
}

RuleTable build_rules() {
  RuleTable t;
  set_range(t, RangeParams::All,
            {"OR",          "SUM",       "MIN",        "MAX",        "VAR",         "AND",
             "XOR",         "RSQ",       "ROW",        "MINA",       "MAXA",        "MODE",
             "VARP",        "KURT",      "SKEW",       "ROWS",       "COUNT",       "SUMSQ",
             "STDEV",       "VAR.S",     "VAR.P",      "DEVSQ",      "COVAR",       "SLOPE",
             "STEYX",       "AREAS",     "ISREF",      "MMULT",      "COUNTA",      "MEDIAN",
             "STDEVP",      "AVEDEV",    "SKEW.P",     "CORREL",     "COLUMN",      "CONCAT",
             "VSTACK",      "HSTACK",    "AVERAGE",    "PRODUCT",    "STDEV.S",     "STDEV.P",
             "GEOMEAN",     "HARMEAN",   "SUMXMY2",    "PEARSON",    "COLUMNS",     "MDETERM",
             "AVERAGEA",    "SUMX2MY2",  "SUMX2PY2",   "MINVERSE",   "MODE.SNGL",   "INTERCEPT",
             "TRANSPOSE",   "FREQUENCY", "COUNTBLANK", "SUMPRODUCT", "ANCHORARRAY", "COVARIANCE.P",
             "COVARIANCE.S"});
  set_range(t, RangeParams::First,
            {"IRR",          "MIRR",           "INDEX",          "LARGE",
             "SMALL",        "QUARTILE",       "PERCENTILE",     "QUARTILE.INC",
             "QUARTILE.EXC", "PERCENTILE.INC", "PERCENTILE.EXC", "SORT",
             "TAKE",         "DROP",           "TOROW",          "TOCOL",
             "OFFSET",       "UNIQUE",         "EXPAND",         "WRAPROWS",
             "WRAPCOLS",     "CHOOSECOLS",     "CHOOSEROWS",     "COUNTIF"});
  set_range(t, RangeParams::Second,
            {"RANK", "RANK.EQ", "RANK.AVG", "MATCH", "XMATCH", "VLOOKUP", "HLOOKUP"});
  set_range(t, RangeParams::FirstTwo,
            {"XIRR", "TREND", "FILTER", "SORTBY", "LINEST", "LOGEST", "GROWTH", "FORECAST.ETS.STAT",
             "FORECAST.ETS.SEASONALITY"});
  set_range(t, RangeParams::SecondThird, {"XLOOKUP", "FORECAST.ETS", "FORECAST.ETS.CONFINT"});
  set_range(t, RangeParams::AllButFirst,
            {"NPV", "XNPV", "LOOKUP", "SUBTOTAL", "FORECAST", "FORECAST.LINEAR"});
  set_range(t, RangeParams::AllButSecond, {"SUMIF", "AVERAGEIF"});
  set_range(t, RangeParams::AllButFirstTwo, {"TEXTJOIN", "AGGREGATE"});
  set_range(t, RangeParams::FirstAndOdd, {"SUMIFS", "MINIFS", "MAXIFS", "AVERAGEIFS"});
  set_range(t, RangeParams::Even, {"COUNTIFS"});

  set_role(t, RoleRule::T, {"T"});
  set_role(t, RoleRule::N, {"N"});
  set_role(t, RoleRule::If, {"IF"});
  set_role(t, RoleRule::FixedAll, {"IFNA", "IFERROR"});
  set_role(t, RoleRule::Choose, {"CHOOSE"});
  set_role(t, RoleRule::ReferenceAll,
           {"ROW", "ROWS", "COLUMN", "COLUMNS", "AREAS", "ISREF", "SHEET", "SHEETS", "ISFORMULA",
            "TRIMRANGE", "FORMULATEXT", "ANCHORARRAY"});
  set_role(t, RoleRule::SecondRef, {"CELL", "GETPIVOTDATA"});
  set_role(t, RoleRule::ArrayAll,
           {"MMULT", "TREND", "LINEST", "LOGEST", "GROWTH", "MDETERM", "MINVERSE", "TRANSPOSE",
            "FREQUENCY", "SUMPRODUCT"});
  set_role(t, RoleRule::Index, {"INDEX"});
  set_role(t, RoleRule::Lookup, {"LOOKUP"});
  set_role(t, RoleRule::Aggregate, {"AGGREGATE"});
  set_role(
      t, RoleRule::Dynamic,
      {"SORT", "TAKE", "DROP", "TOROW", "TOCOL", "FILTER", "SORTBY", "UNIQUE", "VSTACK", "HSTACK",
       "EXPAND", "GROUPBY", "PIVOTBY", "WRAPROWS", "WRAPCOLS", "CHOOSEROWS", "CHOOSECOLS"});

  set_result(t, ResultRule::IfChoose, {"IF", "CHOOSE"});
  set_result(t, ResultRule::RowColumn, {"ROW", "COLUMN"});
  set_result(
      t, ResultRule::AlwaysArray,
      {"SORT",      "TAKE",       "DROP",      "TOROW",     "TOCOL",     "MMULT",     "MUNIT",
       "TREND",     "FILTER",     "SORTBY",    "UNIQUE",    "VSTACK",    "HSTACK",    "EXPAND",
       "LINEST",    "LOGEST",     "GROWTH",    "GROUPBY",   "PIVOTBY",   "SEQUENCE",  "WRAPROWS",
       "WRAPCOLS",  "MINVERSE",   "RANDARRAY", "TRANSPOSE", "FREQUENCY", "MODE.MULT", "TEXTSPLIT",
       "FILTERXML", "CHOOSEROWS", "CHOOSECOLS"});
  set_result(t, ResultRule::AlwaysRange, {"TRIMRANGE", "ANCHORARRAY"});
  set_result(t, ResultRule::Index, {"INDEX"});
  set_result(t, ResultRule::Offset, {"OFFSET"});
  set_result(t, ResultRule::Xlookup, {"XLOOKUP"});
  set_result(t, ResultRule::Indirect, {"INDIRECT"});
  set_result(t, ResultRule::RegexExtract, {"REGEXEXTRACT"});
  set_result(t, ResultRule::DummyFunction, {"__XLUDF.DUMMYFUNCTION"});

  for (const std::string_view n :
       {"IF",        "IFS",       "ROW",         "LET",         "MAP",         "IFNA",
        "ROWS",      "CELL",      "TEXT",        "SCAN",        "AREAS",       "ISREF",
        "SHEET",     "INDEX",     "BYROW",       "BYCOL",       "CHOOSE",      "SWITCH",
        "COLUMN",    "SHEETS",    "OFFSET",      "LAMBDA",      "REDUCE",      "IFERROR",
        "COLUMNS",   "INDIRECT",  "SUBTOTAL",    "ISFORMULA",   "TRIMRANGE",   "AGGREGATE",
        "ISOMITTED", "MAKEARRAY", "FORMULATEXT", "ANCHORARRAY", "GETPIVOTDATA"})
    t[n].reference_aware = true;
  for (const std::string_view n :
       {"MAP", "SCAN", "BYROW", "BYCOL", "LAMBDA", "REDUCE", "MAKEARRAY", "ISOMITTED"})
    t[n].legacy_blocker = true;
  return t;
}

const FunctionRules& rules_of(std::string_view name) {
  static const RuleTable table = build_rules();
  static const FunctionRules generic;
  const auto it = table.find(name);
  return it == table.end() ? generic : it->second;
}

bool is_range_param(RangeParams p, std::size_t i) noexcept {
  switch (p) {
    case RangeParams::None:
      return false;
    case RangeParams::All:
      return true;
    case RangeParams::First:
      return i == 0;
    case RangeParams::Second:
      return i == 1;
    case RangeParams::FirstTwo:
      return i <= 1;
    case RangeParams::SecondThird:
      return i == 1 || i == 2;
    case RangeParams::AllButFirst:
      return i != 0;
    case RangeParams::AllButSecond:
      return i != 1;
    case RangeParams::AllButFirstTwo:
      return i > 1;
    case RangeParams::FirstAndOdd:
      return i == 0 || i % 2 == 1;
    case RangeParams::Even:
      return i % 2 == 0;
  }
  return false;
}

bool registered(const ArrayWalk& walk, std::string_view name) {
  const auto& f = walk.registry->function_is_registered;
  return f && f(name);
}

bool registry_scalar(const ArrayWalk& walk, std::string_view name, std::size_t index) {
  const auto& f = walk.registry->registry_argument_is_scalar;
  return !f || f(name, index);
}

ArgMode role_mode(ArgRole role, ArgMode call_mode) noexcept {
  switch (role) {
    case ArgRole::Value:
    case ArgRole::FixedValue:
      return ArgMode::Value;
    case ArgRole::Reference:
    case ArgRole::ReferenceLifting:
      return ArgMode::Reference;
    case ArgRole::Array:
    case ArgRole::DynamicArrayInput:
      return ArgMode::Array;
    case ArgRole::Branch:
      return call_mode;
  }
  return ArgMode::Reference;
}

bool lifts(ArgRole role, ArrayShape shape, ArgMode walked_in) noexcept {
  switch (role) {
    case ArgRole::Value:
    case ArgRole::FixedValue:
      return shape == ArrayShape::Array ||
             (shape == ArrayShape::Range && walked_in == ArgMode::Array);
    case ArgRole::ReferenceLifting:
      return shape != ArrayShape::Scalar;
    default:
      return false;
  }
}

// Under explicit "@" and parentheses, a union.
bool is_union_under_wrappers(const FormulaExpr& n) {
  const FormulaExpr* at = &n;
  for (;;) {
    if (const auto* u = at->get_if<formula::UnaryNode>();
        u && u->op == formula::UnaryOp::ImplicitIntersect) {
      at = u->operand.get();
    } else if (const auto* p = at->get_if<formula::ParenNode>()) {
      at = p->inner.get();
    } else {
      break;
    }
  }
  const auto* b = at->get_if<formula::BinaryNode>();
  return b && b->op == formula::BinaryOp::Union;
}

// The call's Array mode wins over the position's own.
ArgMode or_array(ArgMode call_mode, ArgMode own) noexcept {
  return call_mode == ArgMode::Array ? ArgMode::Array : own;
}

bool is_number(const FormulaExpr& n, double v) {
  const auto* num = n.get_if<formula::NumberNode>();
  return num && num->value == v;
}

// A row or column argument that picks one line.
bool picks(const FormulaExpr& arg, ArrayShape shape) {
  if (const auto* num = arg.get_if<formula::NumberNode>()) return num->value >= 1;
  if (const auto* call = arg.get_if<CallNode>())
    return (call->name.view() == "MATCH" || call->name.view() == "XMATCH") &&
           shape != ArrayShape::Range;
  return false;
}

Walked walk_let(ArrayWalk& walk, const FormulaExpr& call_node, std::size_t sheet, ArgMode mode,
                std::uint64_t depth) {
  const CallNode& call = call_node.as<CallNode>();
  const std::size_t lets_before = walk.lets.size();
  const std::size_t count = call.args.size();
  detail::SmallList<Walked, 8> walked(count);
  std::optional<std::string> pending;
  ArrayShape shape = ArrayShape::Scalar;
  bool changed = false;
  for (std::size_t i = 0; i < count; ++i) {
    const FormulaExpr& arg = *call.args[i];
    if (i + 1 == count) {
      walked[i] = walk_node(walk, arg, sheet, mode, depth);
      shape = walked[i].shape;
    } else if (i % 2 == 1) {
      walked[i] = walk_node(walk, arg, sheet, or_array(mode, ArgMode::Reference), depth);
      if (pending) walk.lets.emplace_back(*std::exchange(pending, std::nullopt), walked[i].shape);
    } else if (const auto* name = arg.get_if<formula::NameNode>()) {
      pending = name->name;
    } else {
      pending.reset();
    }
    changed = changed || walked[i].node.has_value();
  }
  walk.lets.resize(lets_before);
  if (!changed) return {std::nullopt, shape};
  std::vector<formula::ExprBox> args;
  args.reserve(count);
  for (std::size_t i = 0; i < count; ++i)
    args.emplace_back(walked_tree(std::move(walked[i]), *call.args[i]));
  return {FormulaExpr(CallNode{call.name, formula::ExprList(std::move(args))}), shape};
}

}  // namespace

bool is_scalar_parameter(std::string_view name, std::size_t index) {
  return !is_range_param(rules_of(name).range, index);
}

bool is_reference_aware_function(std::string_view name) { return rules_of(name).reference_aware; }

ArgRole argument_role(ArrayWalk& walk, std::string_view name, std::size_t index, ArgMode mode) {
  (void)mode;
  const FunctionRules& r = rules_of(name);
  switch (r.role) {
    case RoleRule::Generic:
      break;
    case RoleRule::T:
      return ArgRole::ReferenceLifting;
    case RoleRule::N:
      if (index == 0) return ArgRole::Value;
      break;
    case RoleRule::If:
      return index == 0 ? ArgRole::FixedValue : ArgRole::Branch;
    case RoleRule::FixedAll:
      return ArgRole::FixedValue;
    case RoleRule::Choose:
      return index == 0 ? ArgRole::Value : ArgRole::Branch;
    case RoleRule::ReferenceAll:
      return ArgRole::Reference;
    case RoleRule::SecondRef:
      if (index == 1) return ArgRole::Reference;
      break;
    case RoleRule::ArrayAll:
      return ArgRole::Array;
    case RoleRule::Index:
      if (index == 0) return ArgRole::Array;
      break;
    case RoleRule::Lookup:
      if (index >= 1) return ArgRole::Array;
      break;
    case RoleRule::Aggregate:
      if (index == 2) return ArgRole::Array;
      break;
    case RoleRule::Dynamic:
      if (is_range_param(r.range, index)) {
        walk.legacy_ok = false;
        return ArgRole::DynamicArrayInput;
      }
      break;
  }
  const bool scalar = !is_range_param(r.range, index);
  if (r.reference_aware) return scalar ? ArgRole::Value : ArgRole::Reference;
  if (registered(walk, name))
    return scalar && registry_scalar(walk, name, index) ? ArgRole::Value : ArgRole::Reference;
  return ArgRole::Reference;
}

core::RangeRef reference_bounds(const formula::RefNode& ref) {
  const RefShape& s = ref.shape;
  core::RangeRef r;
  switch (s.kind) {
    case RefShape::Kind::Cell:
      r.start = r.end = {s.first.row, s.first.col};
      break;
    case RefShape::Kind::Area:
      r.start = {std::min(s.first.row, s.second.row),
                 std::min<std::uint32_t>(s.first.col, s.second.col)};
      r.end = {std::max(s.first.row, s.second.row),
               std::max<std::uint32_t>(s.first.col, s.second.col)};
      break;
    case RefShape::Kind::Rows:
      r.start = {std::min(s.first.row, s.second.row), 0};
      r.end = {std::max(s.first.row, s.second.row), 16'383};
      break;
    case RefShape::Kind::Columns:
      r.start = {0, std::min<std::uint32_t>(s.first.col, s.second.col)};
      r.end = {1'048'575, std::max<std::uint32_t>(s.first.col, s.second.col)};
      break;
  }
  return r;
}

ArrayShape index_result_shape(std::span<const formula::ExprBox> args,
                              std::span<const ArrayShape> shapes, bool lifted) {
  const ArrayShape first = shapes.empty() ? ArrayShape::Scalar : shapes[0];
  const ArrayShape wide = first == ArrayShape::Array ? ArrayShape::Array : ArrayShape::Range;
  const ArrayShape narrow = lifted ? ArrayShape::Array : ArrayShape::Scalar;
  if (args.size() < 2) return wide;
  const bool row_picks = picks(*args[1], shapes[1]);
  if (args.size() == 2) {
    if (!row_picks) return wide;
    const auto* ref = args[0]->get_if<formula::RefNode>();
    if (!ref) return wide;
    const RefShape& s = ref->shape;
    switch (s.kind) {
      case RefShape::Kind::Cell:
        return narrow;
      case RefShape::Kind::Area:
        return s.first.col == s.second.col || s.first.row == s.second.row ? narrow : wide;
      case RefShape::Kind::Rows:
        return s.first.row == s.second.row ? narrow : wide;
      case RefShape::Kind::Columns:
        return s.first.col == s.second.col ? narrow : wide;
    }
    return wide;
  }
  return row_picks && picks(*args[2], shapes[2]) ? narrow : wide;
}

ArrayShape offset_result_shape(std::span<const formula::ExprBox> args, ArrayShape first_shape,
                               bool lifted) {
  if (lifted) return ArrayShape::Array;
  const bool height_one = args.size() >= 4 && is_number(*args[3], 1);
  if (args.size() <= 3 || (args.size() == 4 && height_one))
    return first_shape != ArrayShape::Scalar ? ArrayShape::Range : ArrayShape::Scalar;
  if (!height_one) return ArrayShape::Range;
  return is_number(*args[4], 1) ? ArrayShape::Scalar : ArrayShape::Range;
}

Walked walk_call(ArrayWalk& walk, const FormulaExpr& call_node, std::size_t sheet, ArgMode mode,
                 std::uint64_t depth) {
  const CallNode& call = call_node.as<CallNode>();
  const std::string_view name = call.name.view();
  if (name == "LET" && call.args.size() >= 3) return walk_let(walk, call_node, sheet, mode, depth);

  const FunctionRules& rules = rules_of(name);
  const bool known = rules.reference_aware || registered(walk, name);
  if (rules.legacy_blocker || call.args.size() >= 256 ||
      (!known && model::find_defined_name(*walk.workbook, name, sheet) != nullptr)) {
    walk.legacy_ok = false;
    return {std::nullopt, ArrayShape::Array};
  }

  const std::size_t count = call.args.size();
  detail::SmallList<Walked, 8> walked(count);
  detail::SmallList<ArrayShape, 8> shapes(count);
  bool lifted = false;
  bool changed = false;
  for (std::size_t i = 0; i < count; ++i) {
    const ArgRole role = argument_role(walk, name, i, mode);
    const ArgMode arg_mode = mode == ArgMode::Array && (walk.probing || role != ArgRole::FixedValue)
                                 ? ArgMode::Array
                                 : role_mode(role, mode);
    walk.union_needs_at = arg_mode == ArgMode::Value && is_union_under_wrappers(*call.args[i]);
    walked[i] = walk_node(walk, *call.args[i], sheet, arg_mode, depth);
    walk.union_needs_at = false;
    shapes[i] = walked[i].shape;
    lifted = lifted || lifts(role, shapes[i], arg_mode);
    changed = changed || walked[i].node.has_value();
  }

  Walked out;
  if (changed) {
    std::vector<formula::ExprBox> args;
    args.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
      args.emplace_back(walked_tree(std::move(walked[i]), *call.args[i]));
    out.node = FormulaExpr(CallNode{call.name, formula::ExprList(std::move(args))});
  }
  // Shapes are read from the walked arguments; constants and references are never rewritten
  // into another kind, so the originals answer the same questions.
  const std::span<const formula::ExprBox> args(call.args.begin(), call.args.end());
  const ArrayShape first = count == 0 ? ArrayShape::Scalar : shapes[0];

  switch (rules.result) {
    case ResultRule::IfChoose:
      if (!lifted) {
        ArrayShape s = ArrayShape::Scalar;
        for (std::size_t i = 1; i < count; ++i) s = join_shape(s, shapes[i]);
        out.shape = s;
        return out;
      }
      break;
    case ResultRule::RowColumn:
      if (first == ArrayShape::Scalar) return out;
      if (mode == ArgMode::Array) {
        out.shape = ArrayShape::Array;
        return out;
      }
      ++walk.intersections;
      out.node = wrap_in_at(walked_tree(std::move(out), call_node));
      out.shape = ArrayShape::Scalar;
      return out;
    case ResultRule::AlwaysArray:
      out.shape = ArrayShape::Array;
      return out;
    case ResultRule::AlwaysRange:
      out.shape = ArrayShape::Range;
      return out;
    case ResultRule::Index:
      out.shape =
          index_result_shape(args, std::span<const ArrayShape>(shapes.begin(), count), lifted);
      return out;
    case ResultRule::Offset:
      out.shape = offset_result_shape(args, first, lifted);
      return out;
    case ResultRule::Xlookup:
      if (!lifted) {
        out.shape = ArrayShape::Range;
        if (count >= 3) {
          const auto* lookup = args[1]->get_if<formula::RefNode>();
          const auto* result = args[2]->get_if<formula::RefNode>();
          if (lookup && result) {
            const core::RangeRef l = reference_bounds(*lookup);
            const core::RangeRef r = reference_bounds(*result);
            const bool wide =
                l.start.col == l.end.col ? r.end.col > r.start.col : r.end.row > r.start.row;
            out.shape = wide ? ArrayShape::Range : ArrayShape::Scalar;
          }
        }
        return out;
      }
      break;
    case ResultRule::Indirect: {
      out.shape = ArrayShape::Range;
      const auto* text = count >= 1 ? args[0]->get_if<formula::TextNode>() : nullptr;
      const auto* a1 = count >= 2 ? args[1]->get_if<formula::BoolNode>() : nullptr;
      if (text && !(a1 && !a1->value)) {
        if (auto tree = formula::parse_formula(text->text.view()))
          out.shape = probe_shape(walk, *tree, sheet, depth) != ArrayShape::Scalar
                          ? ArrayShape::Range
                          : ArrayShape::Scalar;
      }
      return out;
    }
    case ResultRule::RegexExtract:
      out.shape = count >= 3 && !args[2]->is<formula::MissingNode>() && !is_number(*args[2], 0)
                      ? ArrayShape::Array
                      : ArrayShape::Scalar;
      return out;
    case ResultRule::DummyFunction:
      return out;
    case ResultRule::Generic:
      break;
  }
  if (rules.reference_aware) {
    out.shape = lifted ? ArrayShape::Array : ArrayShape::Scalar;
  } else {
    out.shape = known && !lifted ? ArrayShape::Scalar : ArrayShape::Array;
  }
  return out;
}

}  // namespace tabulorix::xlsx

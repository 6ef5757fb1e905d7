#include "tabulorix/xlsx/formula/package_formula.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>
#include <vector>

#include "base/unicode.h"
#include "tabulorix/formula/parser.h"
#include "tabulorix/formula/printer.h"
#include "tabulorix/formula/structured_ref.h"
#include "tabulorix/model/cell_formula.h"

namespace tabulorix::xlsx {
namespace {

using formula::BinaryNode;
using formula::CallNode;
using formula::FormulaExpr;
using formula::NameNode;
using formula::ParenNode;
using formula::UnaryNode;
using formula::UnaryOp;

constexpr std::string_view kParameterPrefix = "_xlpm.";
constexpr std::size_t kMaxWrappedFormulaChars = 8192;

// The functions newer versions added, in ASCII order; FILTER and SORT take "_xlfn._xlws.".
constexpr std::array<std::string_view, 163> kPrefixedFunctions = {
    "ACOT",
    "ACOTH",
    "AGGREGATE",
    "ARABIC",
    "ARRAYTOTEXT",
    "BASE",
    "BETA.DIST",
    "BETA.INV",
    "BINOM.DIST",
    "BINOM.DIST.RANGE",
    "BINOM.INV",
    "BITAND",
    "BITLSHIFT",
    "BITOR",
    "BITRSHIFT",
    "BITXOR",
    "BYCOL",
    "BYROW",
    "CEILING.MATH",
    "CEILING.PRECISE",
    "CHISQ.DIST",
    "CHISQ.DIST.RT",
    "CHISQ.INV",
    "CHISQ.INV.RT",
    "CHISQ.TEST",
    "CHOOSECOLS",
    "CHOOSEROWS",
    "COMBINA",
    "CONCAT",
    "CONFIDENCE.NORM",
    "CONFIDENCE.T",
    "COT",
    "COTH",
    "COVARIANCE.P",
    "COVARIANCE.S",
    "CSC",
    "CSCH",
    "DAYS",
    "DECIMAL",
    "DETECTLANGUAGE",
    "DROP",
    "ENCODEURL",
    "ERF.PRECISE",
    "ERFC.PRECISE",
    "EXPAND",
    "EXPON.DIST",
    "F.DIST",
    "F.DIST.RT",
    "F.INV",
    "F.INV.RT",
    "F.TEST",
    "FIELDVALUE",
    "FILTERXML",
    "FLOOR.MATH",
    "FLOOR.PRECISE",
    "FORECAST.ETS",
    "FORECAST.ETS.CONFINT",
    "FORECAST.ETS.SEASONALITY",
    "FORECAST.ETS.STAT",
    "FORECAST.LINEAR",
    "FORMULATEXT",
    "GAMMA",
    "GAMMA.DIST",
    "GAMMA.INV",
    "GAMMALN.PRECISE",
    "GAUSS",
    "GROUPBY",
    "HSTACK",
    "HYPGEOM.DIST",
    "IFNA",
    "IFS",
    "IMAGE",
    "IMCOSH",
    "IMCOT",
    "IMCSC",
    "IMCSCH",
    "IMSEC",
    "IMSECH",
    "IMSINH",
    "IMTAN",
    "ISFORMULA",
    "ISOMITTED",
    "ISOWEEKNUM",
    "LAMBDA",
    "LET",
    "LOGNORM.DIST",
    "LOGNORM.INV",
    "MAKEARRAY",
    "MAP",
    "MAXIFS",
    "MINIFS",
    "MODE.MULT",
    "MODE.SNGL",
    "MUNIT",
    "NEGBINOM.DIST",
    "NORM.DIST",
    "NORM.INV",
    "NORM.S.DIST",
    "NORM.S.INV",
    "NUMBERVALUE",
    "PDURATION",
    "PERCENTILE.EXC",
    "PERCENTILE.INC",
    "PERCENTOF",
    "PERCENTRANK.EXC",
    "PERCENTRANK.INC",
    "PERMUTATIONA",
    "PHI",
    "PIVOTBY",
    "POISSON.DIST",
    "QUARTILE.EXC",
    "QUARTILE.INC",
    "RANDARRAY",
    "RANK.AVG",
    "RANK.EQ",
    "REDUCE",
    "REGEXEXTRACT",
    "REGEXREPLACE",
    "REGEXTEST",
    "RRI",
    "SCAN",
    "SEC",
    "SECH",
    "SEQUENCE",
    "SHEET",
    "SHEETS",
    "SINGLE",
    "SKEW.P",
    "SORTBY",
    "STDEV.P",
    "STDEV.S",
    "STOCKHISTORY",
    "SWITCH",
    "T.DIST",
    "T.DIST.2T",
    "T.DIST.RT",
    "T.INV",
    "T.INV.2T",
    "T.TEST",
    "TAKE",
    "TEXTAFTER",
    "TEXTBEFORE",
    "TEXTJOIN",
    "TEXTSPLIT",
    "TOCOL",
    "TOROW",
    "TRANSLATE",
    "TRIMRANGE",
    "UNICHAR",
    "UNICODE",
    "UNIQUE",
    "VALUETOTEXT",
    "VAR.P",
    "VAR.S",
    "VSTACK",
    "WEBSERVICE",
    "WEIBULL.DIST",
    "WRAPCOLS",
    "WRAPROWS",
    "XLOOKUP",
    "XMATCH",
    "XOR",
    "Z.TEST",
};
constexpr std::array<std::string_view, 2> kWorksheetPrefixedFunctions = {"FILTER", "SORT"};

std::string_view without_equals(std::string_view text) {
  if (!text.empty() && text.front() == '=') text.remove_prefix(1);
  return text;
}

bool starts_with_ascii_ci(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         base::ascii_eq_ignore_case(text.substr(0, prefix.size()), prefix);
}

// Both words looked for start with "_" or "D", which few formulas hold many of.
bool contains_ascii_ci(std::string_view text, std::string_view word) {
  if (text.size() < word.size()) return false;
  const char lower = base::ascii_lower(word.front());
  const char upper = base::ascii_upper(word.front());
  for (std::size_t i = 0; i + word.size() <= text.size(); ++i) {
    if ((text[i] == lower || text[i] == upper) &&
        base::ascii_eq_ignore_case(text.substr(i, word.size()), word))
      return true;
  }
  return false;
}

std::size_t utf8_chars(std::string_view text) {
  std::size_t n = 0;
  for (const char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

// Reading: LAMBDA and LET parameters lose their prefix, as names and as callees.
FormulaExpr strip_parameter_prefixes(FormulaExpr tree) {
  return formula::rewrite_formula_tree(std::move(tree), [](FormulaExpr n) {
    if (auto* name = n.get_if<NameNode>()) {
      if (starts_with_ascii_ci(name->name, kParameterPrefix))
        name->name.erase(0, kParameterPrefix.size());
    } else if (auto* call = n.get_if<CallNode>()) {
      if (starts_with_ascii_ci(call->name.view(), kParameterPrefix))
        call->name = call->name.view().substr(kParameterPrefix.size());
    }
    return n;
  });
}

std::optional<FormulaExpr> parse_ooxml(std::string_view text) {
  auto parsed = formula::parse_formula(text);
  if (!parsed) return std::nullopt;
  // A name is a substring of the text, so a text without the prefix needs no rewrite.
  if (!contains_ascii_ci(text, kParameterPrefix)) return std::move(*parsed);
  return strip_parameter_prefixes(std::move(*parsed));
}

// ---- writing -----------------------------------------------------------------------------------

using Scope = std::vector<std::string>;

bool in_scope(const Scope& scope, std::string_view name) {
  for (const std::string& s : scope)
    if (base::ascii_eq_ignore_case(s, name)) return true;
  return false;
}

std::string with_parameter_prefix(std::string_view name) {
  std::string out(kParameterPrefix);
  out += name;
  return out;
}

// Top-down, carrying the LET and LAMBDA parameters bound at each point. Recursion follows the
// tree's nesting (bounded by the parser); the left spine of operator chains is walked in a loop.
void prefix_lambda_parameters(FormulaExpr& node, const Scope& scope) {
  FormulaExpr* at = &node;
  while (auto* b = at->get_if<BinaryNode>()) {
    prefix_lambda_parameters(*b->right, scope);
    at = b->left.get();
  }
  FormulaExpr& n = *at;
  if (auto* name = n.get_if<NameNode>()) {
    if (in_scope(scope, name->name)) name->name = with_parameter_prefix(name->name);
  } else if (auto* call = n.get_if<CallNode>()) {
    const bool let = call->name.view() == "LET";
    if (let || call->name.view() == "LAMBDA") {
      Scope local = scope;
      const std::size_t count = call->args.size();
      const std::size_t body = count == 0 ? 0 : count - 1;
      std::optional<std::string> pending;
      for (std::size_t i = 0; i < count; ++i) {
        FormulaExpr& arg = *call->args[i];
        auto* param = arg.get_if<NameNode>();
        if (i == body || (let && i % 2 == 1) || !param) {
          prefix_lambda_parameters(arg, local);
          if (pending) local.push_back(*std::exchange(pending, std::nullopt));
          continue;
        }
        std::string plain = std::move(param->name);
        param->name = with_parameter_prefix(plain);
        if (let) {
          pending = std::move(plain);
        } else {
          local.push_back(std::move(plain));
        }
      }
      return;
    }
    if (in_scope(scope, call->name.view())) call->name = with_parameter_prefix(call->name.view());
    for (formula::ExprBox& arg : call->args) prefix_lambda_parameters(*arg, scope);
  } else if (auto* u = n.get_if<UnaryNode>()) {
    prefix_lambda_parameters(*u->operand, scope);
  } else if (auto* apply = n.get_if<formula::ApplyNode>()) {
    prefix_lambda_parameters(*apply->callee, scope);
    for (formula::ExprBox& arg : apply->args) prefix_lambda_parameters(*arg, scope);
  } else if (auto* paren = n.get_if<ParenNode>()) {
    prefix_lambda_parameters(*paren->inner, scope);
  }
}

FormulaExpr one_arg_call(std::string_view name, FormulaExpr arg) {
  formula::ExprList args;
  args.push_back(formula::ExprBox(std::move(arg)));
  return CallNode{formula::FunctionName(name), std::move(args)};
}

bool keeps_bare_in_single(const FormulaExpr& inner) {
  if (const auto* u = inner.get_if<UnaryNode>())
    return u->op == UnaryOp::Neg || u->op == UnaryOp::Plus || u->op == UnaryOp::Percent;
  if (const auto* b = inner.get_if<BinaryNode>()) return b->op != formula::BinaryOp::Union;
  return false;
}

FormulaExpr write_node(FormulaExpr n) {
  if (auto* s = n.get_if<formula::StructRefNode>()) {
    std::string text;
    formula::print_structured_ref(text, *s, false);
    return NameNode{std::move(text)};
  }
  if (auto* u = n.get_if<UnaryNode>()) {
    switch (u->op) {
      case UnaryOp::ImplicitIntersect: {
        FormulaExpr operand = std::move(*u->operand);
        if (auto* p = operand.get_if<ParenNode>(); p && keeps_bare_in_single(*p->inner)) {
          FormulaExpr inner = std::move(*p->inner);
          operand = std::move(inner);
        }
        return one_arg_call("_xlfn.SINGLE", std::move(operand));
      }
      case UnaryOp::Spill:
        if (u->operand->is<formula::ErrorNode>()) return std::move(*u->operand);
        return one_arg_call("_xlfn.ANCHORARRAY", std::move(*u->operand));
      case UnaryOp::TrimLeading:
      case UnaryOp::TrimTrailing:
      case UnaryOp::TrimAll: {
        const double mode = u->op == UnaryOp::TrimLeading    ? 1
                            : u->op == UnaryOp::TrimTrailing ? 2
                                                             : 3;
        formula::ExprList args;
        args.push_back(formula::ExprBox(std::move(*u->operand)));
        args.push_back(formula::ExprBox(FormulaExpr::number(mode)));
        args.push_back(formula::ExprBox(FormulaExpr::number(mode)));
        return CallNode{formula::FunctionName("_xlfn.TRIMRANGE"), std::move(args)};
      }
      case UnaryOp::Neg:
      case UnaryOp::Plus:
      case UnaryOp::Percent:
        break;
    }
    return n;
  }
  if (auto* call = n.get_if<CallNode>()) {
    if (auto prefixed = prefixed_function_name(call->name.view())) call->name = *prefixed;
  }
  return n;
}

bool writing_changes(const FormulaExpr& tree) {
  bool changes = false;
  formula::visit_formula_tree(tree, [&](const FormulaExpr& n) {
    if (changes) return;
    if (const auto* call = n.get_if<CallNode>()) {
      const std::string_view name = call->name.view();
      changes = name == "LET" || name == "LAMBDA" || prefixed_function_name(name).has_value();
    } else if (const auto* u = n.get_if<UnaryNode>()) {
      changes = u->op != UnaryOp::Neg && u->op != UnaryOp::Plus && u->op != UnaryOp::Percent;
    } else {
      changes = n.is<formula::StructRefNode>();
    }
  });
  return changes;
}

std::string write_tree(FormulaExpr tree) {
  prefix_lambda_parameters(tree, {});
  return formula::formula_to_text(formula::rewrite_formula_tree(
      std::move(tree), [](FormulaExpr n) { return write_node(std::move(n)); }));
}

// ---- dummy-function wrappers -------------------------------------------------------------------

std::optional<FormulaExpr> unwrap_dummy_call(
    const FormulaExpr& node, formula::FunctionRef<bool(std::string_view)> is_known_function) {
  const auto* outer = node.get_if<CallNode>();
  if (!outer || !base::ascii_eq_ignore_case(outer->name.view(), "IFERROR") ||
      outer->args.size() != 2)
    return std::nullopt;
  const auto* dummy = outer->args[0]->get_if<CallNode>();
  if (!dummy || !base::ascii_eq_ignore_case(dummy->name.view(), "__xludf.DUMMYFUNCTION") ||
      dummy->args.size() != 1)
    return std::nullopt;
  const auto* inner_text = dummy->args[0]->get_if<formula::TextNode>();
  if (!inner_text) return std::nullopt;
  const std::string_view inner = inner_text->text.view();
  if (inner.size() > kMaxWrappedFormulaChars && utf8_chars(inner) > kMaxWrappedFormulaChars)
    return std::nullopt;
  auto tree = formula::parse_formula(inner);
  if (!tree) return std::nullopt;
  bool all_known = true;
  formula::visit_formula_tree(*tree, [&](const FormulaExpr& n) {
    if (const auto* call = n.get_if<CallNode>())
      all_known = all_known && is_known_function(call->name.view());
  });
  if (!all_known) return std::nullopt;
  return std::move(*tree);
}

}  // namespace

std::string_view strip_parameter_prefix(std::string_view name) noexcept {
  if (starts_with_ascii_ci(name, kParameterPrefix)) name.remove_prefix(kParameterPrefix.size());
  return name;
}

std::string formula_from_ooxml(std::string_view text) {
  text = without_equals(text);
  if (auto tree = parse_ooxml(text)) return formula::formula_to_text(*tree);
  return std::string(text);
}

model::CellFormula cell_formula_from_ooxml(std::string_view text) {
  text = without_equals(text);
  if (auto tree = parse_ooxml(text)) return model::formula_from_tree(std::move(*tree));
  return model::formula_from_text(text);
}

std::optional<std::string> prefixed_function_name(std::string_view name) {
  std::string upper(name);
  for (char& c : upper) c = base::ascii_upper(c);
  if (std::binary_search(kPrefixedFunctions.begin(), kPrefixedFunctions.end(),
                         std::string_view(upper)))
    return "_xlfn." + upper;
  for (const std::string_view w : kWorksheetPrefixedFunctions)
    if (upper == w) return "_xlfn._xlws." + upper;
  return std::nullopt;
}

std::string formula_to_ooxml(std::string_view text) {
  text = without_equals(text);
  auto tree = formula::parse_formula(text);
  if (!tree) return std::string(text);
  return write_tree(std::move(*tree));
}

std::string formula_tree_to_ooxml(const formula::FormulaExpr& tree) {
  if (!writing_changes(tree)) return formula::formula_to_text(tree);
  return write_tree(formula::clone_formula_tree(tree));
}

std::string cell_formula_to_ooxml(const model::CellFormula& f) {
  if (!f.tree) return f.text;
  return formula_tree_to_ooxml(*f.tree);
}

std::optional<std::string> unwrap_dummy_functions(
    std::string_view text, formula::FunctionRef<bool(std::string_view)> is_known_function) {
  if (text.size() < 13 || !contains_ascii_ci(text, "DUMMYFUNCTION")) return std::nullopt;
  auto parsed = formula::parse_formula(without_equals(text));
  if (!parsed) return std::nullopt;
  FormulaExpr tree;
  if (auto whole = unwrap_dummy_call(*parsed, is_known_function)) {
    tree = std::move(*whole);
  } else {
    bool accepted = false;
    FormulaExpr rewritten =
        formula::rewrite_formula_tree(std::move(*parsed), [&](FormulaExpr n) -> FormulaExpr {
          auto inner = unwrap_dummy_call(n, is_known_function);
          if (!inner) return n;
          accepted = true;
          switch (inner->kind()) {
            case formula::ExprKind::Unary:
            case formula::ExprKind::Binary:
            case formula::ExprKind::Apply:
            case formula::ExprKind::Missing:
              return FormulaExpr::paren(std::move(*inner));
            default:
              return std::move(*inner);
          }
        });
    if (!accepted) return std::nullopt;
    auto reparsed = formula::parse_formula(formula::formula_to_text(rewritten));
    if (!reparsed) return std::nullopt;
    tree = std::move(*reparsed);
  }
  return formula::formula_to_text(strip_parameter_prefixes(std::move(tree)));
}

}  // namespace tabulorix::xlsx

#include "tabulorix/xlsx/read/formula_ooxml.h"

#include <utility>

#include "base/unicode.h"
#include "tabulorix/formula/parser.h"
#include "tabulorix/formula/printer.h"
#include "tabulorix/formula/tree_walk.h"
#include "tabulorix/model/cell_formula.h"
#include "tabulorix/model/python_formula.h"

namespace tabulorix::xlsx {
namespace {

constexpr std::string_view kParameterPrefix = "_xlpm.";
constexpr std::string_view kDummyFunction = "__xludf.DUMMYFUNCTION";
constexpr std::size_t kMaxWrappedFormulaChars = 8192;

std::string_view without_equals(std::string_view text) {
  if (!text.empty() && text.front() == '=') text.remove_prefix(1);
  return text;
}

// Both words looked for start with "_", which few formulas hold.
bool contains_ascii_ci(std::string_view text, std::string_view word) {
  for (std::size_t i = text.find(word.front());
       i != std::string_view::npos && text.size() - i >= word.size();
       i = text.find(word.front(), i + 1))
    if (base::ascii_eq_ignore_case(text.substr(i, word.size()), word)) return true;
  return false;
}

bool starts_with_ascii_ci(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         base::ascii_eq_ignore_case(text.substr(0, prefix.size()), prefix);
}

// Function names lose their prefixes in the parser; LAMBDA and LET parameters are names.
formula::FormulaExpr drop_parameter_prefixes(formula::FormulaExpr tree) {
  return formula::rewrite_formula_tree(std::move(tree), [](formula::FormulaExpr n) {
    if (auto* name = n.get_if<formula::NameNode>()) {
      if (starts_with_ascii_ci(name->name, kParameterPrefix))
        name->name.erase(0, kParameterPrefix.size());
    }
    return n;
  });
}

std::optional<formula::FormulaExpr> parse_ooxml(std::string_view text) {
  auto parsed = formula::parse_formula(text);
  if (!parsed) return std::nullopt;
  // A name is a substring of the text, so a text without the prefix needs no rewrite.
  if (!contains_ascii_ci(text, kParameterPrefix)) return std::move(*parsed);
  return drop_parameter_prefixes(std::move(*parsed));
}

std::size_t utf8_chars(std::string_view text) {
  std::size_t n = 0;
  for (const char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

}  // namespace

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

std::optional<std::string> unwrap_dummy_function(
    std::string_view text, const std::function<bool(std::string_view)>& known) {
  if (!known) return std::nullopt;
  // Function names are substrings of the text: without the wrapper's name there is nothing to
  // unwrap, and most formulas are spared a second parse.
  if (!contains_ascii_ci(text, kDummyFunction)) return std::nullopt;
  auto parsed = formula::parse_formula(without_equals(text));
  if (!parsed) return std::nullopt;
  const auto* outer = parsed->get_if<formula::CallNode>();
  if (!outer || outer->name.view() != "IFERROR" || outer->args.size() != 2) return std::nullopt;
  const auto* dummy = outer->args[0]->get_if<formula::CallNode>();
  if (!dummy || !base::ascii_eq_ignore_case(dummy->name.view(), "__xludf.DUMMYFUNCTION") ||
      dummy->args.size() != 1)
    return std::nullopt;
  const auto* inner_text = dummy->args[0]->get_if<formula::TextNode>();
  if (!inner_text) return std::nullopt;
  const std::string_view inner = without_equals(inner_text->text.view());
  if (utf8_chars(inner) > kMaxWrappedFormulaChars) return std::nullopt;
  auto inner_tree = formula::parse_formula(inner);
  if (!inner_tree) return std::nullopt;
  bool all_known = true;
  formula::visit_formula_tree(*inner_tree, [&](const formula::FormulaExpr& n) {
    if (const auto* call = n.get_if<formula::CallNode>())
      all_known = all_known && known(call->name.view());
  });
  if (!all_known) return std::nullopt;
  return std::string(inner);
}

PythonFormulaOutcome strip_future_prefixes(const PythonData& python,
                                           const model::CellFormula& formula,
                                           std::string_view file_text,
                                           vexil::xlsx::ReaderNotices& notices) {
  (void)python;
  const base::Arc<formula::FormulaExpr> tree = model::formula_tree(formula);
  const auto* call = tree ? tree->get_if<formula::CallNode>() : nullptr;
  if (!call || call->name.view() != "PY") return {};
  if (auto py = model::parse_py_formula(file_text)) {
    return PythonFormulaOutcome{PythonFormulaOutcome::Kind::PythonCell,
                                base::make_arc<model::PyCode>(std::move(*py))};
  }
  // The code sits in the workbook's Python part, which is not read yet: keep the formula and its
  // saved value rather than lose either.
  notices.push_warning_str(
      "Python cells were read without their code; kept their formulas and values");
  return {};
}

void array_formula_on_read(model::Workbook& workbook,
                           const std::vector<SheetFormulaCells>& formula_cells) {
  (void)workbook;
  (void)formula_cells;
}

}  // namespace tabulorix::xlsx

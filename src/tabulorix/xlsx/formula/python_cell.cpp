#include "tabulorix/xlsx/formula/python_cell.h"

#include <fmt/format.h>

#include <cmath>
#include <optional>
#include <utility>

#include "base/unicode.h"
#include "tabulorix/formula/printer.h"
#include "tabulorix/model/cell_formula.h"
#include "tabulorix/model/formula_text.h"
#include "tabulorix/model/python_formula.h"

namespace tabulorix::xlsx {
namespace {

constexpr double kMaxScriptIndex = 1'000'000;
constexpr std::size_t kMaxCodeChars = 8193;
constexpr std::size_t kMaxPlaceholderDigits = 6;

std::size_t utf8_chars(std::string_view text) {
  std::size_t n = 0;
  for (const char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

bool is_py_name(std::string_view name) {
  for (;;) {
    if (name.size() >= 6 && base::ascii_eq_ignore_case(name.substr(0, 6), "_XLFN.")) {
      name.remove_prefix(6);
    } else {
      break;
    }
  }
  while (name.size() >= 6 && base::ascii_eq_ignore_case(name.substr(0, 6), "_XLWS."))
    name.remove_prefix(6);
  return base::ascii_eq_ignore_case(name, "PY");
}

// Placeholders %Pn% stand for argument n of the call (n >= 2); the code stops at the piece
// that takes it past kMaxCodeChars.
std::string expand_placeholders(std::string_view script, const std::vector<std::string>& printed) {
  std::string out;
  std::size_t chars = 0;
  const auto add = [&](std::string_view piece) {
    out += piece;
    chars += utf8_chars(piece);
    return chars <= kMaxCodeChars;
  };
  std::size_t at = 0;
  for (;;) {
    const std::size_t match = script.find("%P", at);
    if (match == std::string_view::npos) break;
    if (!add(script.substr(at, match - at))) return out;
    std::size_t digits_end = match + 2;
    while (digits_end < script.size() && digits_end - (match + 2) < kMaxPlaceholderDigits &&
           base::ascii_is_digit(script[digits_end]))
      ++digits_end;
    const std::size_t digits = digits_end - (match + 2);
    bool replaced = false;
    if (digits > 0 && digits_end < script.size() && script[digits_end] == '%') {
      std::size_t n = 0;
      for (std::size_t i = match + 2; i < digits_end; ++i)
        n = n * 10 + std::size_t(script[i] - '0');
      if (n >= 2 && n - 2 < printed.size()) {
        if (!add(printed[n - 2])) return out;
        at = digits_end + 1;
        replaced = true;
      }
    }
    if (!replaced) {
      if (!add("%P")) return out;
      at = match + 2;
    }
  }
  add(script.substr(at));
  return out;
}

}  // namespace

PythonCellResult python_cell_from_formula(PythonScripts& scripts, const model::CellFormula& formula,
                                          std::string_view file_text) {
  using Kind = PythonCellResult::Kind;
  const std::string_view stripped = model::strip_function_prefixes(formula.text);
  if (stripped.size() < 3 || !base::ascii_eq_ignore_case(stripped.substr(0, 3), "PY(")) return {};

  const base::Arc<formula::FormulaExpr> tree = model::formula_tree(formula);
  const auto* call = tree ? tree->get_if<formula::CallNode>() : nullptr;
  std::optional<std::size_t> index;
  bool object = false;
  if (call && is_py_name(call->name.view()) && call->args.size() >= 2) {
    const auto* i = call->args[0]->get_if<formula::NumberNode>();
    const auto* m = call->args[1]->get_if<formula::NumberNode>();
    if (i && m && i->value >= 0 && i->value < kMaxScriptIndex && std::floor(i->value) == i->value &&
        (m->value == 0 || m->value == 1)) {
      index = static_cast<std::size_t>(i->value);
      object = m->value == 1;
    }
  }
  if (!index) {
    if (auto py = model::parse_py_formula(file_text))
      return {Kind::Code, base::make_arc<model::PyCode>(std::move(*py))};
    return {};
  }
  if (*index >= scripts.scripts.size()) {
    ++scripts.dropped_cells;
    return {Kind::Dropped, {}};
  }
  const std::string& script = scripts.scripts[*index];
  std::string code;
  if (call->args.size() > 2 && script.find("%P") != std::string::npos) {
    std::vector<std::string> printed;
    for (std::size_t i = 2; i < call->args.size(); ++i)
      printed.push_back(formula::formula_to_text(*call->args[i]));
    code = expand_placeholders(script, printed);
  } else {
    code = script;
  }
  if (code.size() > scripts.remaining_bytes) {
    ++scripts.dropped_cells;
    return {Kind::Dropped, {}};
  }
  scripts.remaining_bytes -= code.size();
  model::PyCode py;
  py.code = model::normalize_line_endings(code);
  py.object = object;
  return {Kind::Code, base::make_arc<model::PyCode>(std::move(py))};
}

std::string python_dropped_cells_notice(std::uint64_t dropped_cells) {
  return fmt::format(
      "{} Python cell(s) name code the file's Python part doesn't hold (or holds too much of); "
      "they kept only their values",
      dropped_cells);
}

}  // namespace tabulorix::xlsx

#pragma once
// The formula parser: text (with or without one leading "=") to a FormulaExpr. References are read
// in A1 form only; names, sheets, tables and functions are kept as written (function names are
// normalised) and resolved by their users.

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "tabulorix/formula/formula_expr.h"
#include "tabulorix/formula/lexer.h"

namespace tabulorix::formula {

// Longest formula text after the "=", in characters; longer texts come from hostile or broken
// input.
inline constexpr std::size_t kMaxFormulaChars = 8192;
// Deepest nesting of expression levels; bounds the parser's recursion and every tree it returns.
inline constexpr std::size_t kMaxFormulaNesting = 256;
// Most arguments of one call.
inline constexpr std::size_t kMaxFormulaArguments = 255;

// `localized` selects the localized separators (see tokenize_formula); `allow_union` makes "," at
// the top level the union operator (the formula of a defined name).
std::expected<FormulaExpr, FormulaParseError> parse_formula(std::string_view text,
                                                            bool localized = false,
                                                            bool allow_union = false);
// parse_formula(text, false, true) and parse_formula(text, false, false), as callbacks.
std::expected<FormulaExpr, FormulaParseError> parse_formula_union(std::string_view text);
std::expected<FormulaExpr, FormulaParseError> parse_formula_plain(std::string_view text);

// ASCII upper case; drops a leading "_XLFN._XLWS.", "_XLFN." or "_XLWS."; "_XLUDF.x" becomes
// "_xludf.X".
std::string normalize_function_name(std::string_view name);

}  // namespace tabulorix::formula

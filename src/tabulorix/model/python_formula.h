#pragma once
// The formula form of Python cells (PY("code",flag)) and the `xl("…")` reference literals inside
// their code, which edits rewrite like formula references.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tabulorix/model/cell.h"

namespace tabulorix::model {

// "PY(" + the code in quoted pieces of 255 characters joined by "&" (an empty code is "") + "," +
// 1 for an object result, 0 for a value + ")". No prefix.
std::string python_formula_text(const PyCode& py);

// A PY call read back: the code (line endings normalised) and whether it returns an object. Future-
// function prefixes are stripped first; one or more double-quoted pieces joined by "&" (spaces
// allowed between pieces), then ")" or "," 0|1 ")", nothing after. None for any other shape.
std::optional<PyCode> parse_py_formula(std::string_view text);

// The content of a Python string literal with \" \' and \\ resolved; none for any other escape, a
// trailing backslash or a line break.
std::optional<std::string> unescape_python_literal(std::string_view content);

// One `xl("…")` call found in Python code.
struct XlReferenceLiteral {
  bool valid = false;
  std::size_t content_start = 0;       // byte offset just after the opening quote
  std::size_t close_quote = 0;         // byte offset of the closing quote
  std::optional<std::string> content;  // escapes resolved; none when they can't be
};

// Every call of `xl` outside comments and string literals, in order of appearance.
std::vector<XlReferenceLiteral> find_xl_reference_literals(std::string_view code);

}  // namespace tabulorix::model

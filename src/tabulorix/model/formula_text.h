#pragma once
// Small text operations on formula texts and Python cell code: future-function prefixes, line
// endings, the Python formula form's length, and Python string literals.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tabulorix::model {

// Trims, skips leading "=", then drops a leading "_xlfn." and after it a leading "_xlws."
// (ASCII case-insensitive, in that order). Returns a slice of `text`.
std::string_view strip_function_prefixes(std::string_view text) noexcept;

// CR LF -> LF, then any other CR -> LF.
std::string normalize_line_endings(std::string_view text);

// Whether a Python cell written as _xlfn._xlws.PY("…"&"…",flag) stays within the formula
// length limit of 8,192 characters.
bool python_formula_fits(std::string_view code) noexcept;

// The quote to write a one-line Python literal with and its escaped body; none when the text holds
// a line feed. `preferred` is '\'' or '"'.
std::optional<std::pair<char, std::string>> quote_text_literal(std::string_view text, char preferred);

// Byte position just after the Python string literal whose opening quote is at `start`; the
// position of a line feed that ends an unterminated one-line literal; never past the end of code.
std::size_t python_string_literal_end(std::string_view code, std::size_t start) noexcept;

}  // namespace tabulorix::model

#pragma once
// Structured references («Sales[[#Headers],[Amount]]», «[@Price]»): reading the bracketed text a
// Struct token carries, and writing a StructRef node back. Nothing is looked up here.

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "tabulorix/formula/formula_expr.h"

namespace tabulorix::formula {

// The keyword of an item specifier ("#All" ... "#This Row").
std::string_view struct_item_keyword(StructItem item) noexcept;

// Reads `bracket_text` (what stood between the outer brackets) with the table name written before
// it, or none. Fails with a message only; the parser adds the position.
std::expected<StructRefNode, std::string> parse_structured_ref(
    std::optional<std::string_view> table, std::string_view bracket_text);

// Appends the reference's text. With `at_shorthand` a lone #This Row item is written with "@".
void print_structured_ref(std::string& out, const StructRefNode& node, bool at_shorthand);

}  // namespace tabulorix::formula

#pragma once
// Deterministic whole workbooks of the JSON workbook format, from a seed: generated sheets with
// every object record, defined names, styles and named cell styles, a theme, every workbook
// setting with its default and non-default values, phonetic readings, a VBA project (absent,
// empty or filled), stored macros with every step kind nested, and, when asked, macros of a
// newer stored format kept as values (so the file is written in the value mode). The workbook is
// as an open leaves it (cells outside the grid dropped), so it round-trips exactly.

#include <cstdint>

#include "tabulorix/model/workbook.h"

namespace tabulorix::json {

enum class KeptMacros : std::uint8_t { None, Some };

model::Workbook generate_workbook(std::uint64_t seed, KeptMacros kept = KeptMacros::None);
// About `count` macros with inputs, output rules, permissions and nested steps of every kind.
std::vector<model::Macro> generate_macros(std::uint64_t seed, std::size_t count);

}  // namespace tabulorix::json

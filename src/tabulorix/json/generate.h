#pragma once
// Deterministic rich records of the JSON workbook format, from a seed: cell stores holding every
// kind of value (nested arrays too), formulas that parse and that do not, array ranges, dynamic
// flags, Python cells and styles; style tables with every colour kind, enumeration and optional
// field; themes; filter criteria. They drive the round-trip checks (read → write → read equal,
// write → read → write byte-identical) and seed the fuzzer.

#include <cstdint>
#include <vector>

#include "tabulorix/model/cell_store.h"
#include "tabulorix/model/color.h"
#include "tabulorix/model/records/tables.h"
#include "tabulorix/model/style.h"

namespace tabulorix::json {

// About `cells` cells spread over rows 0-4,095 (a few beyond the grid's last row and column,
// which the open command drops), filed as the reader files them.
model::CellStore generate_cell_store(std::uint64_t seed, std::size_t cells);
std::vector<model::Style> generate_styles(std::uint64_t seed, std::size_t count);
model::Theme generate_theme(std::uint64_t seed);
std::vector<model::FilterCriterion> generate_filter_criteria(std::uint64_t seed, std::size_t count);

}  // namespace tabulorix::json

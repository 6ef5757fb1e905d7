#pragma once
// Finishing passes over an opened workbook's Python cells: formulas turned back into Python cells
// with their spilled results rebuilt within a budget, and code too long for a package stripped.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tabulorix/model/workbook.h"

namespace tabulorix::files {

// Results are rebuilt for at most this many cells in all, and only from areas of at most
// kMaxPythonSpillCells: a file with huge results cannot make opening slow.
inline constexpr std::uint64_t kPythonRestoreBudget = 4'000'000;
inline constexpr std::uint64_t kMaxPythonSpillCells = 1'000'000;
// What a package can store for one formula.
inline constexpr std::size_t kMaxFormulaChars = 8'192;
inline constexpr std::uint64_t kMaxPythonOutputElements = 1'000'000;

// Copy-on-write: only sheets with something to change are copied. At most one notice.
std::optional<std::string> restore_python_cells(model::Workbook& workbook);
// Python cells whose code (or package formula) is over kMaxFormulaChars keep only their value;
// malformed or oversized result arrays are dropped. At most one notice.
std::vector<std::string> check_python_code_lengths(model::Workbook& workbook);

}  // namespace tabulorix::files

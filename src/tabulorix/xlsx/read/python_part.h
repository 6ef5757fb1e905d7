#pragma once
// The workbook's Python part ("xl/python.xml"): the code of its Python cells, one script per
// position that PY(index,…) formulas name. Read when a package opens, written when one is saved.

#include <cstdint>
#include <string>
#include <vector>

#include "tabulorix/xlsx/read/package.h"

namespace tabulorix::xlsx {

inline constexpr std::uint64_t kMaxPythonPartBytes = 67'108'864;  // 64 MiB
inline constexpr std::size_t kMaxPythonScripts = 1'000'000;
// Raw code characters decoded per script; no stored script exceeds kMaxPythonScriptChars.
inline constexpr std::size_t kMaxRawPythonScriptChars = 229'460;
inline constexpr std::size_t kMaxPythonScriptChars = 8'193;

// The scripts read so far and how many were left out because the list was full.
struct PythonScriptList {
  std::vector<std::string> scripts;
  std::uint64_t dropped = 0;
};

// Appends the code of one pythonScript element (cut, unescaped, line endings normalised).
void collect_python_script(PythonScriptList& list, const XlsxElement& python_script);

// The part's text for the code texts, in order. Never fails.
std::string write_python_part(const std::vector<std::string>& code);

// The scripts of the part the workbook relationships name; empty without one. Problems become
// notices of the reader; nothing fails.
std::vector<std::string> read_python_part(XlsxReader& reader, const RelList& workbook_rels);

}  // namespace tabulorix::xlsx

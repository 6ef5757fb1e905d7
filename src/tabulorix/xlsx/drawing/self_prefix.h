#pragma once
// Package formula texts of charts may name the workbook itself ("[0]!Sales") and start with '='.

#include <string>
#include <string_view>

namespace tabulorix::xlsx {

// Trimmed, one leading '=' dropped, every "[0]!" directly before a name removed; quoted runs
// and everything else copied unchanged.
std::string strip_self_workbook_prefix(std::string_view text);

}  // namespace tabulorix::xlsx

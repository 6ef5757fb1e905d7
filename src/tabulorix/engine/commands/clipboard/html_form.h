#pragma once
// The HTML form of the clipboard: the styled table a copy offers beside its text, and the numbers
// an HTML flavour recorded for the cells of pasted text.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tabulorix/core/references.h"
#include "tabulorix/files/html_table.h"
#include "tabulorix/model/cell.h"
#include "tabulorix/model/workbook.h"

namespace tabulorix::engine {

// Row r, column c stands for field c of row r of the pasted text; may be short or empty.
using HtmlGrid = std::vector<files::HtmlRow>;

// None when the block or its text is too large for the HTML form.
std::optional<std::string> clipboard_html(const model::Workbook& workbook, std::size_t sheet,
                                          const core::RangeRef& range, std::string_view text);

// A field that typing kept as text becomes the number its HTML cell recorded (same text, spaces
// normalised), with a number format that shows it as typed on a General cell.
void apply_html_number(model::Cell& cell, std::string_view field, const files::HtmlCell* html,
                       model::Workbook& workbook);

}  // namespace tabulorix::engine

#pragma once
// The tab-separated text other programs put on the clipboard, split into rows of fields.
//
// Grammar: fields end at TAB, rows at LF; CR outside quotes is ignored. A field that starts with
// a double quote is quoted until a double quote followed by TAB, CR, LF or the end ("" inside is
// one quote). A quote followed by anything else, or a quote never closed, shows the field was not
// quoted: it is read again as plain text from its opening quote. Re-reading is charged to a budget
// of the text's length, so the work stays linear.

#include <string>
#include <string_view>
#include <vector>

namespace tabulorix::engine {

using TsvRows = std::vector<std::vector<std::string>>;

// An empty text gives no row; a final LF adds no empty row.
TsvRows parse_tab_separated(std::string_view text);

}  // namespace tabulorix::engine

#pragma once
// List routines of the sheet commands: the names that go with a deleted or copied sheet and the
// sheets the unhide command offers. (The undo routines that keep view modes and the watch list are
// in history.h; the windows to arrange in windows.h.)

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "tabulorix/model/workbook.h"

namespace tabulorix::engine {

// Removes every name scoped to the sheet; the others keep their order.
void drop_sheet_names(std::vector<model::DefinedName>& names, std::size_t sheet);
// One new name per name scoped to `source`, scoped to `copy`, its references to the source sheet
// pointing at the copy; a formula that does not parse is copied as it is.
std::vector<model::DefinedName> copy_sheet_names(const std::vector<model::DefinedName>& names,
                                                 std::size_t source, std::size_t copy,
                                                 std::string_view source_name,
                                                 std::string_view copy_name);
// The names of the sheets that are not visible (hidden and very hidden), in sheet order.
std::vector<std::string> hidden_sheet_names(const std::vector<base::Arc<model::Sheet>>& sheets);

}  // namespace tabulorix::engine

#pragma once
// Macros travel in workbook packages as engine data in hidden names, one compact JSON text per
// macro under the keys "macro_0", "macro_1", …; the JSON workbook format keeps them itself.

#include <expected>
#include <optional>
#include <string>

#include "tabulorix/model/workbook.h"

namespace tabulorix::engine {

// None when there is nothing to store; otherwise a copy holding every macro, then every macro of
// a newer format kept as it came, under the next free keys (a visible name of the data form
// reserves its key); or the user's sentence when one is too large.
std::expected<std::optional<model::Workbook>, std::string> store_macros(
    const model::Workbook& workbook);
// Moves the stored macro texts of the hidden names into the workbook's stored macro values, in
// key order, and drops those names; the macro loader reads them next.
void collect_stored_macros(model::Workbook& workbook);

}  // namespace tabulorix::engine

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

// The same for the actions of form controls, as one list [{sheet, index, action}] under the key
// "control_actions": none when no control has an action.
std::expected<std::optional<model::Workbook>, std::string> store_control_actions(
    const model::Workbook& workbook);
// Puts stored actions back onto the controls that still lack one, and drops the stored list.
void load_control_actions(model::Workbook& workbook);
// store_macros, then store_control_actions on its copy: what a package save stores first.
std::expected<std::optional<model::Workbook>, std::string> store_engine_data(
    const model::Workbook& workbook);
// collect_stored_macros and load_control_actions: what every open reads back.
void collect_engine_data(model::Workbook& workbook);

}  // namespace tabulorix::engine

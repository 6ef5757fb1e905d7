#pragma once
// Menus: menu buttons that open a popup below them, items that close the whole menu when
// clicked, submenus that open on hover to the side, and context menus at the pointer. A menu is
// the window's one open popup; its submenus belong to it.

#include <functional>
#include <optional>
#include <string_view>

#include "vexil/ui/containers.h"

namespace vexil::ui {

// A row of menu buttons.
Response menu_bar(Ui& ui, const std::function<void(Ui&)>& contents);
// A button that opens (or closes) its menu, drawn in the open look while the menu shows.
// Returns the menu's area response when shown.
std::optional<Response> menu_button(Ui& ui, std::string_view label,
                                    const std::function<void(Ui&)>& contents);
// A row of a menu: true when clicked, and then the whole menu closes.
bool menu_item(Ui& ui, std::string_view label, bool enabled = true);
// A row that opens `contents` to its side while hovered; it stays open while the pointer is in
// it, until a sibling row is hovered or the menu closes.
std::optional<Response> submenu(Ui& ui, std::string_view label,
                                const std::function<void(Ui&)>& contents);
// A menu at the pointer, opened by a secondary click or a long touch on `response`, kept on
// the screen. Returns its area response when shown.
std::optional<Response> context_menu(Ui& ui, const Response& response,
                                     const std::function<void(Ui&)>& contents);

}  // namespace vexil::ui

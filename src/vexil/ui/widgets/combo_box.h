#pragma once
#include <span>
#include <string>
#include <string_view>

#include "vexil/ui/ui.h"

namespace vexil::ui {

struct ComboBoxOptions {
  float width = 0.0f;       // of the closed field; the style's combo width when not positive
  bool filterable = false;  // a text field above the list narrows it (case-insensitive)
};

// A field showing `items[selected]` that opens a list below it (above when there is no room).
// The list follows the pointer and the keyboard: Up/Down move the highlight, Enter chooses,
// Escape closes; Down or Enter on the focused closed field opens it. Choosing sets `selected`
// and marks the response changed.
Response combo_box(Ui& ui, Id id, std::string_view label, std::size_t& selected,
                   std::span<const std::string> items, const ComboBoxOptions& options = {});
// The popup of the combo box `id`, for opening or closing it from outside.
Id combo_box_popup_id(Id id);

}  // namespace vexil::ui

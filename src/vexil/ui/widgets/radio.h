#pragma once
#include <string_view>

#include "vexil/ui/ui.h"

namespace vexil::ui {

// A round button that shows whether it is the chosen one; the caller acts on the click.
Response radio(Ui& ui, bool selected, std::string_view text);
Response radio(Ui& ui, Id id, bool selected, std::string_view text);
// Sets `current` to `value` when clicked (changed only when it was another value).
template <class T>
Response radio_value(Ui& ui, T& current, const T& value, std::string_view text) {
  Response r = radio(ui, current == value, text);
  if (r.clicked() && !(current == value)) {
    current = value;
    r.mark_changed();
  }
  return r;
}

}  // namespace vexil::ui

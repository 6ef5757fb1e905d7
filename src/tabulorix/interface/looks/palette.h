#pragma once
// The interface's colour palette: 94 slots with a light and a dark variant. Painters ask for
// the palette of the current look every frame.

#include <array>
#include <cstddef>

#include "vexil/ui/color.h"
#include "vexil/ui/context.h"

namespace tabulorix::interface {

inline constexpr std::size_t kPaletteSlots = 94;

struct UiPalette {
  std::array<vexil::ui::Color32, kPaletteSlots> slots{};
  bool dark = false;
  const vexil::ui::Color32& operator[](std::size_t slot) const { return slots[slot]; }

  // Slots with a fixed meaning.
  static constexpr std::size_t kPanel = 0;
  static constexpr std::size_t kText = 3;
  static constexpr std::size_t kSecondaryText = 4;
  static constexpr std::size_t kAccent = 6;
  static constexpr std::size_t kSelection = 8;
  static constexpr std::size_t kSeparator = 11;
  static constexpr std::size_t kFieldBackground = 24;
  static constexpr std::size_t kOutline = 25;
  static constexpr std::size_t kStatusBar = 28;
  static constexpr std::size_t kWindow = 30;
  static constexpr std::size_t kTextOnAccent = 40;
};

UiPalette ui_palette(bool dark);
UiPalette current_ui_palette(vexil::ui::Context& ctx);

}  // namespace tabulorix::interface

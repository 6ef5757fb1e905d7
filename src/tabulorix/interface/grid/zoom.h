#pragma once
// Stepped zoom: the fixed stops, wheel notches accumulated with hysteresis, and the eased steps
// towards the target.

#include <cstdint>
#include <optional>

namespace tabulorix::interface::grid {

// The next stop from `percent` (clamped to 10..400) in one direction: the first stop that is 100
// or at least 5 % away; the end stop when none is.
std::uint16_t next_zoom_preset(std::uint16_t percent, bool up) noexcept;

struct ZoomGesture {
  enum class State : std::uint8_t { None, Idle, Pending };
  State state = State::None;
  std::uint64_t document = 0;
  std::uint64_t sheet = 0;
  double last_input = 0;  // seconds
  float remainder = 0;    // steps
  std::uint16_t target = 100;
  std::uint16_t base = 100;
};

// Takes `steps` notches (positive zooms in) for the sheet whose stored zoom is `zoom`; a
// remainder older than 0.75 s is dropped. True when the gesture now has a target to ease to.
bool zoom_gesture_input(ZoomGesture& g, std::uint64_t document, std::uint64_t sheet,
                        std::uint16_t zoom, float steps, double now) noexcept;

// The geometric blend base × (target / base)^t, moving at least one percent and never past the
// target.
std::uint16_t zoom_interpolate(std::uint16_t base, std::uint16_t target, float t) noexcept;

// The zoom to set this frame while the gesture eases; none when it is not pending for this sheet
// (or the zoom was changed by other means). `animate` false jumps to the target.
std::optional<std::uint16_t> zoom_gesture_next(ZoomGesture& g, std::uint64_t document,
                                               std::uint64_t sheet, std::uint16_t zoom,
                                               bool animate, float dt) noexcept;

}  // namespace tabulorix::interface::grid

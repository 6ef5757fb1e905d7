#pragma once
// Containers: areas floating on a layer, popups (one open per window), modals and tooltips.

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "vexil/ui/ui.h"

namespace vexil::ui {

// A region on its own layer at a fixed position, framed, sized by its contents. Its frame takes
// the pointer from whatever lies below it (from the frame after it first shows).
struct Area {
  Id id;
  Order order = Order::Foreground;
  Pos2 pos;
  std::optional<float> width;  // contents width; the room to the screen's edge when absent
  bool frame = true;
  bool interactable = true;        // false: the pointer passes through (tooltips)
  std::optional<float> max_width;  // without `width`: the contents' room is at most this wide

  // Runs `contents` in the area; returns the area's response (its rectangle as drawn).
  Response show(Context& ctx, const std::function<void(Ui&)>& contents) const;
};

// Which pointer clicks close an open popup.
enum class PopupCloseBehavior : std::uint8_t {
  CloseOnClick,         // any click
  CloseOnClickOutside,  // a click outside the popup
  IgnoreClicks,         // none
};

// Popup memory: at most one popup is open per window (viewport).
bool is_popup_open(Context& ctx, Id popup_id);
// Opens `popup_id`, closing whatever popup was open in the window.
void open_popup(Context& ctx, Id popup_id);
void toggle_popup(Context& ctx, Id popup_id);
void close_popup(Context& ctx);

// Where a popup opens: the point of the anchor at `anchor` meets the point of the popup at
// `popup` (below: the anchor's left-bottom meets the popup's left-top).
struct PopupSide {
  Align2 anchor = Align2::LEFT_BOTTOM;
  Align2 popup = Align2::LEFT_TOP;
  static constexpr PopupSide below() { return {Align2::LEFT_BOTTOM, Align2::LEFT_TOP}; }
  static constexpr PopupSide above() { return {Align2::LEFT_TOP, Align2::LEFT_BOTTOM}; }
  static constexpr PopupSide right_of() { return {Align2::RIGHT_TOP, Align2::LEFT_TOP}; }
  static constexpr PopupSide left_of() { return {Align2::LEFT_TOP, Align2::RIGHT_TOP}; }
  // Start and end exchanged on the vertical axis, for the anchor's point and the popup's.
  PopupSide flipped_vertically() const;
  // The popup's rectangle of `size` on this side of `anchor`.
  Rect place(const Rect& anchor, Vec2 size) const;
  bool operator==(const PopupSide&) const = default;
};

// A popup to open beside a widget.
struct PopupPlacement {
  Id id;
  Rect anchor;
  PopupSide preferred = PopupSide::below();
  std::vector<PopupSide> alternatives = {PopupSide::above()};
  std::optional<float> width;  // the popup's width before it has been measured
};

struct PopupSideChoice {
  PopupSide side;
  bool settled = false;  // the side stays while the popup stays open
};

// The side a popup opens on this frame. The best side is the first of the preferred and the
// alternative sides whose rectangle, at the popup's size remembered from the previous frame
// (else its width by zero height), lies inside the screen; else the preferred one. A popup
// not open, or open but not shown in the previous frame, forgets its stored side and gets the
// best side, unsettled. A stored side is returned settled. With `remeasure` the best side is
// returned unsettled and nothing is stored. Otherwise the best side is flipped vertically when
// the remembered height exceeds its room and the flipped side has more room, then stored.
PopupSideChoice choose_popup_side(Context& ctx, const PopupPlacement& placement,
                                  bool remeasure = false);

// A popup beside `placement.anchor`: on the side `choose_popup_side` picks, at the size it had
// last frame, moved inside the screen; one larger than the screen is cut to it and its contents
// scroll. Closing rules as `popup_below_widget`. Returns the popup area's response when shown.
std::optional<Response> show_popup(Ui& ui, const PopupPlacement& placement,
                                   PopupCloseBehavior close,
                                   const std::function<void(Ui&)>& contents);
// Counts `rect` (a submenu's area shown from the open popup's contents this frame) as inside
// the popup for its click-outside rule.
void extend_popup_area(Context& ctx, const Rect& rect);

// Shows the popup `popup_id` under `anchor` when it is open (above it when there is no room
// below), running `contents` in it, and
// applies the closing rules: a click (by `close`; only a click whose press began while the
// popup was shown, or whose press and release fall in one frame; never in the frame it opened),
// Escape, or `close_popup` from the contents. A popup not shown in a frame is closed at its end.
// Returns the popup area's response when it was shown.
std::optional<Response> popup_below_widget(Ui& ui, Id popup_id, const Response& anchor,
                                           PopupCloseBehavior close,
                                           const std::function<void(Ui&)>& contents);

// A header that opens and closes the body below it (kept by id; `default_open` the first time).
// The body unfolds over the animation time, indented.
struct CollapsingResponse {
  Response header;
  bool open = false;
  std::optional<Response> body;  // when any of it shows
};
CollapsingResponse collapsing_header(Ui& ui, std::string_view title, bool default_open,
                                     const std::function<void(Ui&)>& contents);

// A modal window centred on the screen over a dimmed backdrop that takes every pointer event
// below it; keyboard focus outside its contents is dropped. Returns the contents' area response and
// whether the backdrop was clicked.
struct ModalResponse {
  Response area;
  bool backdrop_clicked = false;
};
ModalResponse show_modal(Context& ctx, Id id, const std::function<void(Ui&)>& contents);

// A tooltip beside the pointer, running `contents` in a region at most the style's tooltip width
// wide, once `response` has been hovered for the style's tooltip delay without a break (a frame
// in which it is not hovered, or not drawn, starts the wait afresh). While waiting it asks for
// a repaint when the delay runs out. Returns whether it was shown.
bool show_tooltip(Context& ctx, const Response& response, const std::function<void(Ui&)>& contents);
// A tooltip of one label wrapped at the tooltip width.
bool show_tooltip_text(Context& ctx, const Response& response, std::string_view text);

}  // namespace vexil::ui

#include "vexil/window/shell.h"

#include <SDL.h>
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "base/hash.h"
#include "base/log.h"
#include "vexil/window/detail/keep_loaded.h"

namespace vexil::window {
namespace {

using ui::Key;

std::optional<Key> key_from_keycode(SDL_Keycode k) {
  switch (k) {
    case SDLK_DOWN:
      return Key::ArrowDown;
    case SDLK_LEFT:
      return Key::ArrowLeft;
    case SDLK_RIGHT:
      return Key::ArrowRight;
    case SDLK_UP:
      return Key::ArrowUp;
    case SDLK_ESCAPE:
      return Key::Escape;
    case SDLK_TAB:
      return Key::Tab;
    case SDLK_BACKSPACE:
      return Key::Backspace;
    case SDLK_RETURN:
    case SDLK_RETURN2:
    case SDLK_KP_ENTER:
      return Key::Enter;
    case SDLK_SPACE:
      return Key::Space;
    case SDLK_INSERT:
      return Key::Insert;
    case SDLK_DELETE:
      return Key::Delete;
    case SDLK_HOME:
      return Key::Home;
    case SDLK_END:
      return Key::End;
    case SDLK_PAGEUP:
      return Key::PageUp;
    case SDLK_PAGEDOWN:
      return Key::PageDown;
    case SDLK_COPY:
      return Key::Copy;
    case SDLK_CUT:
      return Key::Cut;
    case SDLK_PASTE:
      return Key::Paste;
    case SDLK_KP_PLUS:
      return Key::Plus;
    case SDLK_KP_MINUS:
      return Key::Minus;
    case SDLK_KP_PERIOD:
      return Key::Period;
    case SDLK_KP_DIVIDE:
      return Key::Slash;
    case SDLK_KP_EQUALS:
      return Key::Equals;
    case SDLK_KP_COMMA:
      return Key::Comma;
    default:
      break;
  }
  if (k >= SDLK_KP_1 && k <= SDLK_KP_9)
    return static_cast<Key>(static_cast<int>(Key::Num1) + (k - SDLK_KP_1));
  if (k == SDLK_KP_0) return Key::Num0;
  if (k >= SDLK_F1 && k <= SDLK_F12)
    return static_cast<Key>(static_cast<int>(Key::F1) + (k - SDLK_F1));
  if (k >= SDLK_F13 && k <= SDLK_F24)
    return static_cast<Key>(static_cast<int>(Key::F13) + (k - SDLK_F13));
  // Printable keys have the character of their unshifted place on the layout as keycode.
  if (k > 32 && k < 127) return ui::key_from_name(std::string(1, static_cast<char>(k)));
  switch (k) {
    case SDLK_LALT:
      return Key::AltLeft;
    case SDLK_RALT:
      return Key::AltRight;
    case SDLK_LCTRL:
      return Key::ControlLeft;
    case SDLK_RCTRL:
      return Key::ControlRight;
    case SDLK_LSHIFT:
      return Key::ShiftLeft;
    case SDLK_RSHIFT:
      return Key::ShiftRight;
    case SDLK_LGUI:
      return Key::CommandLeft;
    case SDLK_RGUI:
      return Key::CommandRight;
    default:
      break;
  }
  return std::nullopt;
}

// Where the key sits on a US layout.
std::optional<Key> key_from_scancode(SDL_Scancode s) {
  if (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_Z)
    return static_cast<Key>(static_cast<int>(Key::A) + (s - SDL_SCANCODE_A));
  if (s >= SDL_SCANCODE_1 && s <= SDL_SCANCODE_9)
    return static_cast<Key>(static_cast<int>(Key::Num1) + (s - SDL_SCANCODE_1));
  if (s >= SDL_SCANCODE_F1 && s <= SDL_SCANCODE_F12)
    return static_cast<Key>(static_cast<int>(Key::F1) + (s - SDL_SCANCODE_F1));
  if (s >= SDL_SCANCODE_F13 && s <= SDL_SCANCODE_F24)
    return static_cast<Key>(static_cast<int>(Key::F13) + (s - SDL_SCANCODE_F13));
  switch (s) {
    case SDL_SCANCODE_0:
      return Key::Num0;
    case SDL_SCANCODE_RETURN:
      return Key::Enter;
    case SDL_SCANCODE_ESCAPE:
      return Key::Escape;
    case SDL_SCANCODE_BACKSPACE:
      return Key::Backspace;
    case SDL_SCANCODE_TAB:
      return Key::Tab;
    case SDL_SCANCODE_SPACE:
      return Key::Space;
    case SDL_SCANCODE_MINUS:
      return Key::Minus;
    case SDL_SCANCODE_EQUALS:
      return Key::Equals;
    case SDL_SCANCODE_LEFTBRACKET:
      return Key::OpenBracket;
    case SDL_SCANCODE_RIGHTBRACKET:
      return Key::CloseBracket;
    case SDL_SCANCODE_BACKSLASH:
      return Key::Backslash;
    case SDL_SCANCODE_SEMICOLON:
      return Key::Semicolon;
    case SDL_SCANCODE_APOSTROPHE:
      return Key::Quote;
    case SDL_SCANCODE_GRAVE:
      return Key::Backtick;
    case SDL_SCANCODE_COMMA:
      return Key::Comma;
    case SDL_SCANCODE_PERIOD:
      return Key::Period;
    case SDL_SCANCODE_SLASH:
      return Key::Slash;
    case SDL_SCANCODE_INSERT:
      return Key::Insert;
    case SDL_SCANCODE_HOME:
      return Key::Home;
    case SDL_SCANCODE_PAGEUP:
      return Key::PageUp;
    case SDL_SCANCODE_DELETE:
      return Key::Delete;
    case SDL_SCANCODE_END:
      return Key::End;
    case SDL_SCANCODE_PAGEDOWN:
      return Key::PageDown;
    case SDL_SCANCODE_COPY:
      return Key::Copy;
    case SDL_SCANCODE_CUT:
      return Key::Cut;
    case SDL_SCANCODE_PASTE:
      return Key::Paste;
    case SDL_SCANCODE_RIGHT:
      return Key::ArrowRight;
    case SDL_SCANCODE_LEFT:
      return Key::ArrowLeft;
    case SDL_SCANCODE_DOWN:
      return Key::ArrowDown;
    case SDL_SCANCODE_UP:
      return Key::ArrowUp;
    case SDL_SCANCODE_KP_ENTER:
      return Key::Enter;
    default:
      return std::nullopt;
  }
}

// Ctrl is the command key on this platform.
ui::Modifiers modifiers_from(Uint16 mod) {
  ui::Modifiers m;
  m.alt = (mod & KMOD_ALT) != 0;
  m.ctrl = (mod & KMOD_CTRL) != 0;
  m.shift = (mod & KMOD_SHIFT) != 0;
  m.command = m.ctrl;
  return m;
}

std::optional<ui::PointerButton> button_from(Uint8 b) {
  switch (b) {
    case SDL_BUTTON_LEFT:
      return ui::PointerButton::Primary;
    case SDL_BUTTON_RIGHT:
      return ui::PointerButton::Secondary;
    case SDL_BUTTON_MIDDLE:
      return ui::PointerButton::Middle;
    case SDL_BUTTON_X1:
      return ui::PointerButton::Extra1;
    case SDL_BUTTON_X2:
      return ui::PointerButton::Extra2;
    default:
      return std::nullopt;
  }
}

// The kit's cursor icons on SDL's twelve system cursors (the nearest where SDL has no match).
SDL_SystemCursor system_cursor(ui::CursorIcon icon) {
  using C = ui::CursorIcon;
  switch (icon) {
    case C::Text:
    case C::VerticalText:
      return SDL_SYSTEM_CURSOR_IBEAM;
    case C::Wait:
      return SDL_SYSTEM_CURSOR_WAIT;
    case C::Progress:
      return SDL_SYSTEM_CURSOR_WAITARROW;
    case C::Crosshair:
    case C::Cell:
      return SDL_SYSTEM_CURSOR_CROSSHAIR;
    case C::ResizeNwSe:
    case C::ResizeNorthWest:
    case C::ResizeSouthEast:
      return SDL_SYSTEM_CURSOR_SIZENWSE;
    case C::ResizeNeSw:
    case C::ResizeNorthEast:
    case C::ResizeSouthWest:
      return SDL_SYSTEM_CURSOR_SIZENESW;
    case C::ResizeHorizontal:
    case C::ResizeEast:
    case C::ResizeWest:
    case C::ResizeColumn:
      return SDL_SYSTEM_CURSOR_SIZEWE;
    case C::ResizeVertical:
    case C::ResizeNorth:
    case C::ResizeSouth:
    case C::ResizeRow:
      return SDL_SYSTEM_CURSOR_SIZENS;
    case C::Move:
    case C::AllScroll:
    case C::Grab:
    case C::Grabbing:
      return SDL_SYSTEM_CURSOR_SIZEALL;
    case C::NoDrop:
    case C::NotAllowed:
      return SDL_SYSTEM_CURSOR_NO;
    case C::PointingHand:
    case C::Alias:
    case C::Copy:
      return SDL_SYSTEM_CURSOR_HAND;
    default:
      return SDL_SYSTEM_CURSOR_ARROW;
  }
}

SDL_HitTestResult hit_result(HitTest h) {
  switch (h) {
    case HitTest::Normal:
      return SDL_HITTEST_NORMAL;
    case HitTest::Draggable:
      return SDL_HITTEST_DRAGGABLE;
    case HitTest::ResizeTopLeft:
      return SDL_HITTEST_RESIZE_TOPLEFT;
    case HitTest::ResizeTop:
      return SDL_HITTEST_RESIZE_TOP;
    case HitTest::ResizeTopRight:
      return SDL_HITTEST_RESIZE_TOPRIGHT;
    case HitTest::ResizeRight:
      return SDL_HITTEST_RESIZE_RIGHT;
    case HitTest::ResizeBottomRight:
      return SDL_HITTEST_RESIZE_BOTTOMRIGHT;
    case HitTest::ResizeBottom:
      return SDL_HITTEST_RESIZE_BOTTOM;
    case HitTest::ResizeBottomLeft:
      return SDL_HITTEST_RESIZE_BOTTOMLEFT;
    case HitTest::ResizeLeft:
      return SDL_HITTEST_RESIZE_LEFT;
  }
  return SDL_HITTEST_NORMAL;
}

// A move or resize the shell carries out itself while the button that began it stays down
// (SDL2 cannot hand a drag in progress to the window manager).
struct Grab {
  bool resize = false;
  ui::ResizeDirection direction = ui::ResizeDirection::East;
  int mouse_x = 0, mouse_y = 0;  // global, at the start
  int x = 0, y = 0, w = 0, h = 0;
};

struct Window {
  SDL_Window* sdl = nullptr;
  ui::ViewportId id;
  ui::ViewportInfo info;
  std::vector<ui::Event> events;
  std::vector<ui::DroppedFile> dropped;
  std::vector<std::uint64_t> screenshot_tokens;  // captured at the next present
  HitTestFn hit_test;
  std::optional<Grab> grab;
  std::optional<ui::ViewportId> immediate_parent;  // set for immediate viewports
  bool ime_active = false;
  bool paint_while_hidden = false;  // asked by the viewport's last frame
};

SDL_HitTestResult SDLCALL on_hit_test(SDL_Window*, const SDL_Point* p, void* data) {
  auto* w = static_cast<Window*>(data);
  if (!w->hit_test) return SDL_HITTEST_NORMAL;
  return hit_result(w->hit_test({static_cast<float>(p->x), static_cast<float>(p->y)}));
}

}  // namespace

void Waker::wake() const {
  SDL_Event e{};
  e.type = event_type_;
  SDL_PushEvent(&e);
}

struct Shell::Impl {
  SDL_GLContext gl = nullptr;
  std::unique_ptr<GlRenderer> renderer;
  std::vector<std::unique_ptr<Window>> windows;  // the root first
  std::uint32_t wake_event = 0;
  Uint64 start = 0;
  bool quit = false;
  std::array<SDL_Cursor*, SDL_NUM_SYSTEM_CURSORS> cursors{};
  ui::CursorIcon cursor_icon = ui::CursorIcon::Default;
  std::vector<std::string> modules_before;  // before SDL loaded any GL library

  ~Impl() {
    renderer.reset();
    for (SDL_Cursor* c : cursors)
      if (c) SDL_FreeCursor(c);
    if (gl) SDL_GL_DeleteContext(gl);
    for (auto& w : windows) SDL_DestroyWindow(w->sdl);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  Window* find(ui::ViewportId id) {
    for (auto& w : windows)
      if (w->id == id) return w.get();
    return nullptr;
  }
  Window* find_sdl(Uint32 window_id) {
    SDL_Window* sdl = SDL_GetWindowFromID(window_id);
    for (auto& w : windows)
      if (w->sdl == sdl && sdl) return w.get();
    return nullptr;
  }
  // Events without a window go to the focused window, else the root; those for a window now
  // gone are dropped.
  Window* target(Uint32 window_id) {
    if (window_id != 0) return find_sdl(window_id);
    for (auto& w : windows)
      if (w->info.focused) return w.get();
    return windows.empty() ? nullptr : windows.front().get();
  }

  std::expected<Window*, std::string> open(ui::ViewportId id, const ViewportBuilder& b) {
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (b.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (!b.decorations) flags |= SDL_WINDOW_BORDERLESS;
    flags |= b.visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
    auto size = [](float v) { return std::isfinite(v) ? std::clamp(int(v), 1, 16384) : 1; };
    int x = b.position ? int(b.position->x) : int(SDL_WINDOWPOS_UNDEFINED);
    int y = b.position ? int(b.position->y) : int(SDL_WINDOWPOS_UNDEFINED);
    SDL_Window* sdl =
        SDL_CreateWindow(b.title.c_str(), x, y, size(b.inner_size.x), size(b.inner_size.y), flags);
    if (!sdl) return std::unexpected(std::string("cannot open a window: ") + SDL_GetError());
    auto w = std::make_unique<Window>();
    w->sdl = sdl;
    w->id = id;
    w->info.title = b.title;
    if (!gl) {
      gl = SDL_GL_CreateContext(sdl);
      detail::keep_loaded_since(modules_before);
      if (!gl) {
        SDL_DestroyWindow(sdl);
        return std::unexpected(std::string("no OpenGL 3.3 core context: ") + SDL_GetError());
      }
      SDL_GL_MakeCurrent(sdl, gl);
      auto r = GlRenderer::create();
      if (!r) {
        SDL_DestroyWindow(sdl);
        return std::unexpected(r.error());
      }
      renderer = std::move(*r);
    }
    windows.push_back(std::move(w));
    return windows.back().get();
  }

  void refresh_info(Window& w) {
    int x = 0, y = 0, iw = 0, ih = 0;
    SDL_GetWindowPosition(w.sdl, &x, &y);
    SDL_GetWindowSize(w.sdl, &iw, &ih);
    w.info.inner_rect = ui::Rect::from_min_size({float(x), float(y)}, {float(iw), float(ih)});
    int top = 0, left = 0, bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(w.sdl, &top, &left, &bottom, &right) != 0)
      top = left = bottom = right = 0;
    w.info.outer_rect = ui::Rect::from_min_max({float(x - left), float(y - top)},
                                               {float(x + iw + right), float(y + ih + bottom)});
    SDL_DisplayMode mode;
    int display = SDL_GetWindowDisplayIndex(w.sdl);
    if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0)
      w.info.monitor_size = ui::Vec2{float(mode.w), float(mode.h)};
    w.info.native_pixels_per_point = ppp(w);
    Uint32 flags = SDL_GetWindowFlags(w.sdl);
    w.info.minimized = (flags & SDL_WINDOW_MINIMIZED) != 0;
    w.info.maximized = (flags & SDL_WINDOW_MAXIMIZED) != 0;
    w.info.fullscreen = (flags & SDL_WINDOW_FULLSCREEN) != 0;
  }

  float ppp(const Window& w) const {
    int iw = 0, ih = 0, dw = 0, dh = 0;
    SDL_GetWindowSize(w.sdl, &iw, &ih);
    SDL_GL_GetDrawableSize(w.sdl, &dw, &dh);
    return iw > 0 && dw > 0 ? float(dw) / float(iw) : 1.0f;
  }

  void translate(const SDL_Event& e);
  base::FlatSet<SDL_Keycode> unnamed_keys;  // logged once each
  void apply(Window& w, const ui::ViewportCommand& command);
  void follow_grab(Window& w);
};

void Shell::Impl::follow_grab(Window& w) {
  if (!w.grab) return;
  int gx = 0, gy = 0;
  Uint32 buttons = SDL_GetGlobalMouseState(&gx, &gy);
  if (!(buttons & SDL_BUTTON_LMASK)) {
    w.grab.reset();
    return;
  }
  const Grab& g = *w.grab;
  const int dx = gx - g.mouse_x, dy = gy - g.mouse_y;
  if (!g.resize) {
    SDL_SetWindowPosition(w.sdl, g.x + dx, g.y + dy);
    return;
  }
  using D = ui::ResizeDirection;
  int x = g.x, y = g.y, wd = g.w, ht = g.h;
  const D d = g.direction;
  if (d == D::East || d == D::NorthEast || d == D::SouthEast) wd = g.w + dx;
  if (d == D::West || d == D::NorthWest || d == D::SouthWest) {
    wd = g.w - dx;
    x = g.x + dx;
  }
  if (d == D::South || d == D::SouthEast || d == D::SouthWest) ht = g.h + dy;
  if (d == D::North || d == D::NorthEast || d == D::NorthWest) {
    ht = g.h - dy;
    y = g.y + dy;
  }
  SDL_SetWindowPosition(w.sdl, x, y);
  SDL_SetWindowSize(w.sdl, std::max(wd, 1), std::max(ht, 1));
}

void Shell::Impl::translate(const SDL_Event& e) {
  if (e.type == wake_event) return;  // its only job was to end the wait
  switch (e.type) {
    case SDL_QUIT:
      quit = true;
      return;
    case SDL_TEXTINPUT: {
      Window* w = target(e.text.windowID);
      if (!w) return;
      std::string text = e.text.text;
      if (w->ime_active) {
        w->events.emplace_back(ui::event::Ime{ui::event::Ime::Kind::Commit, text});
        w->ime_active = false;
      } else if (!text.empty() && static_cast<unsigned char>(text[0]) >= 0x20 && text != "\x7f") {
        w->events.emplace_back(ui::event::Text{std::move(text)});
      }
      return;
    }
    case SDL_TEXTEDITING: {
      Window* w = target(e.edit.windowID);
      if (!w) return;
      if (!w->ime_active) {
        w->events.emplace_back(ui::event::Ime{ui::event::Ime::Kind::Enabled, {}});
        w->ime_active = true;
      }
      w->events.emplace_back(ui::event::Ime{ui::event::Ime::Kind::Preedit, e.edit.text});
      return;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      Window* w = target(e.key.windowID);
      if (!w) return;
      const bool pressed = e.type == SDL_KEYDOWN;
      const ui::Modifiers mods = modifiers_from(e.key.keysym.mod);
      std::optional<Key> physical = key_from_scancode(e.key.keysym.scancode);
      std::optional<Key> key = key_from_keycode(e.key.keysym.sym);
      if (!key) key = physical;
      if (key && !physical && ui::is_modifier_key(*key)) physical = key;
      if (!key) {
        // Keys the kit has no name for are dropped, but said once each, so a missing mapping
        // shows up in the log rather than as a dead key.
        if (unnamed_keys.insert(e.key.keysym.sym).second) {
          base::log(base::LogLevel::Debug, "window",
                    std::string("key without a name: ") + SDL_GetKeyName(e.key.keysym.sym));
        }
        return;
      }
      // The clipboard shortcuts and the keyboard's own clipboard keys also arrive as their own
      // events.
      const bool shortcut = pressed && mods.command && !mods.alt;
      if ((shortcut && *key == Key::C) || (pressed && *key == Key::Copy)) {
        w->events.emplace_back(ui::event::Copy{});
      }
      if ((shortcut && *key == Key::X) || (pressed && *key == Key::Cut)) {
        w->events.emplace_back(ui::event::Cut{});
      }
      if ((shortcut && *key == Key::V) || (pressed && *key == Key::Paste) ||
          (pressed && !mods.command && *key == Key::Insert && mods.shift)) {
        if (char* clip = SDL_GetClipboardText()) {
          std::string text = clip;
          SDL_free(clip);
          if (!text.empty()) w->events.emplace_back(ui::event::Paste{std::move(text)});
        }
      }
      w->events.emplace_back(ui::event::KeyEvent{*key, physical, pressed, e.key.repeat != 0, mods});
      return;
    }
    case SDL_MOUSEMOTION: {
      if (e.motion.which == SDL_TOUCH_MOUSEID) return;  // touches come as touch events
      Window* w = target(e.motion.windowID);
      if (!w) return;
      follow_grab(*w);
      w->events.emplace_back(ui::event::PointerMoved{{float(e.motion.x), float(e.motion.y)}});
      return;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (e.button.which == SDL_TOUCH_MOUSEID) return;
      Window* w = target(e.button.windowID);
      if (!w) return;
      if (e.type == SDL_MOUSEBUTTONUP) w->grab.reset();
      auto button = button_from(e.button.button);
      if (!button) return;
      w->events.emplace_back(
          ui::event::PointerButtonEvent{{float(e.button.x), float(e.button.y)},
                                        *button,
                                        e.type == SDL_MOUSEBUTTONDOWN,
                                        modifiers_from(static_cast<Uint16>(SDL_GetModState()))});
      return;
    }
    case SDL_MOUSEWHEEL: {
      if (e.wheel.which == SDL_TOUCH_MOUSEID) return;
      Window* w = target(e.wheel.windowID);
      if (!w) return;
      float dx = e.wheel.preciseX, dy = e.wheel.preciseY;
      if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) {
        dx = -dx;
        dy = -dy;
      }
      w->events.emplace_back(
          ui::event::MouseWheel{ui::MouseWheelUnit::Line,
                                {dx, dy},
                                modifiers_from(static_cast<Uint16>(SDL_GetModState()))});
      return;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      Window* w = target(e.tfinger.windowID);
      if (!w) return;
      int iw = 0, ih = 0;
      SDL_GetWindowSize(w->sdl, &iw, &ih);
      const ui::TouchPhase phase = e.type == SDL_FINGERDOWN ? ui::TouchPhase::Start
                                   : e.type == SDL_FINGERUP ? ui::TouchPhase::End
                                                            : ui::TouchPhase::Move;
      w->events.emplace_back(ui::event::Touch{static_cast<std::uint64_t>(e.tfinger.touchId),
                                              static_cast<std::uint64_t>(e.tfinger.fingerId),
                                              phase,
                                              {e.tfinger.x * float(iw), e.tfinger.y * float(ih)},
                                              e.tfinger.pressure});
      return;
    }
    case SDL_DROPFILE: {
      Window* w = target(e.drop.windowID);
      if (e.drop.file) {
        if (w) {
          std::string path = e.drop.file;
          std::string name = path.substr(path.find_last_of('/') + 1);
          w->dropped.push_back({path, name, {}, std::nullopt});
        }
        SDL_free(e.drop.file);
      }
      return;
    }
    case SDL_WINDOWEVENT: {
      Window* w = find_sdl(e.window.windowID);
      if (!w) return;
      switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          w->info.focused = true;
          w->events.emplace_back(ui::event::WindowFocused{true});
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          w->info.focused = false;
          w->events.emplace_back(ui::event::WindowFocused{false});
          break;
        case SDL_WINDOWEVENT_LEAVE:
          w->events.emplace_back(ui::event::PointerGone{});
          break;
        case SDL_WINDOWEVENT_CLOSE:
          w->info.close_requested = true;
          break;
        default:
          break;
      }
      return;
    }
    default:
      return;
  }
}

void Shell::Impl::apply(Window& w, const ui::ViewportCommand& command) {
  namespace vc = ui::viewport_command;
  std::visit(
      [&](const auto& c) {
        using T = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<T, vc::Close>) {
          w.info.close_requested = false;
          if (&w == windows.front().get()) quit = true;
        } else if constexpr (std::is_same_v<T, vc::CancelClose>) {
          w.info.close_requested = false;
        } else if constexpr (std::is_same_v<T, vc::Title>) {
          SDL_SetWindowTitle(w.sdl, c.title.c_str());
          w.info.title = c.title;
        } else if constexpr (std::is_same_v<T, vc::OuterPosition>) {
          if (std::isfinite(c.pos.x) && std::isfinite(c.pos.y))
            SDL_SetWindowPosition(w.sdl, int(std::clamp(c.pos.x, -1e6f, 1e6f)),
                                  int(std::clamp(c.pos.y, -1e6f, 1e6f)));
        } else if constexpr (std::is_same_v<T, vc::InnerSize>) {
          if (std::isfinite(c.size.x) && std::isfinite(c.size.y))
            SDL_SetWindowSize(w.sdl, std::clamp(int(c.size.x), 1, 16384),
                              std::clamp(int(c.size.y), 1, 16384));
        } else if constexpr (std::is_same_v<T, vc::Focus>) {
          SDL_RaiseWindow(w.sdl);
        } else if constexpr (std::is_same_v<T, vc::Visible>) {
          c.visible ? SDL_ShowWindow(w.sdl) : SDL_HideWindow(w.sdl);
        } else if constexpr (std::is_same_v<T, vc::Minimized>) {
          c.minimized ? SDL_MinimizeWindow(w.sdl) : SDL_RestoreWindow(w.sdl);
        } else if constexpr (std::is_same_v<T, vc::Maximized>) {
          c.maximized ? SDL_MaximizeWindow(w.sdl) : SDL_RestoreWindow(w.sdl);
        } else if constexpr (std::is_same_v<T, vc::Decorations>) {
          SDL_SetWindowBordered(w.sdl, c.decorations ? SDL_TRUE : SDL_FALSE);
        } else if constexpr (std::is_same_v<T, vc::StartDrag> ||
                             std::is_same_v<T, vc::BeginResize>) {
          Grab g;
          if constexpr (std::is_same_v<T, vc::BeginResize>) {
            g.resize = true;
            g.direction = c.direction;
          }
          SDL_GetGlobalMouseState(&g.mouse_x, &g.mouse_y);
          SDL_GetWindowPosition(w.sdl, &g.x, &g.y);
          SDL_GetWindowSize(w.sdl, &g.w, &g.h);
          w.grab = g;
        } else if constexpr (std::is_same_v<T, vc::PaintWhileHidden>) {
          w.paint_while_hidden = true;
        } else if constexpr (std::is_same_v<T, vc::Screenshot>) {
          w.screenshot_tokens.push_back(c.token);
        }
      },
      command);
}

Shell::Shell() : impl_(std::make_unique<Impl>()) {}
Shell::~Shell() = default;

std::expected<std::unique_ptr<Shell>, std::string> Shell::create(ViewportBuilder root) {
  std::vector<std::string> modules = detail::loaded_modules();
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    return std::unexpected(std::string("cannot start SDL video: ") + SDL_GetError());
  std::unique_ptr<Shell> shell(new Shell());
  Impl& im = *shell->impl_;
  im.modules_before = std::move(modules);
  im.start = SDL_GetPerformanceCounter();
  im.wake_event = SDL_RegisterEvents(1);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  auto w = im.open(ui::ViewportId::ROOT, root);
  if (!w) return std::unexpected(w.error());
  SDL_StartTextInput();
  return shell;
}

std::expected<void, std::string> Shell::open_viewport(ui::ViewportId id, ViewportBuilder builder) {
  if (impl_->find(id)) return {};
  auto w = impl_->open(id, builder);
  if (!w) return std::unexpected(w.error());
  return {};
}

void Shell::close_viewport(ui::ViewportId id) {
  auto& ws = impl_->windows;
  for (std::size_t i = 1; i < ws.size(); ++i) {
    if (ws[i]->id != id) continue;
    // The context stays alive on the root window.
    SDL_GL_MakeCurrent(ws.front()->sdl, impl_->gl);
    SDL_DestroyWindow(ws[i]->sdl);
    ws.erase(ws.begin() + static_cast<std::ptrdiff_t>(i));
    return;
  }
}

bool Shell::has_viewport(ui::ViewportId id) const { return impl_->find(id) != nullptr; }

bool Shell::wants_frames(ui::ViewportId id) const {
  const Window* w = impl_->find(id);
  if (!w) return false;
  if (w->paint_while_hidden) return true;
  const Uint32 flags = SDL_GetWindowFlags(w->sdl);
  return (flags & SDL_WINDOW_SHOWN) != 0 &&
         (flags & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) == 0;
}

std::vector<ui::ViewportId> Shell::viewports() const {
  std::vector<ui::ViewportId> out;
  for (const auto& w : impl_->windows) out.push_back(w->id);
  return out;
}

bool Shell::pump_events(double timeout) {
  SDL_Event e;
  int ms = std::isfinite(timeout) && timeout > 0 ? int(std::min(timeout, 3600.0) * 1000.0) : 0;
  if (ms > 0 && SDL_WaitEventTimeout(&e, ms)) impl_->translate(e);
  while (SDL_PollEvent(&e)) impl_->translate(e);
  return !impl_->quit;
}

ui::RawInput Shell::take_raw_input(ui::ViewportId id) {
  Impl& im = *impl_;
  ui::RawInput raw;
  raw.viewport_id = id;
  raw.time = double(SDL_GetPerformanceCounter() - im.start) / double(SDL_GetPerformanceFrequency());
  for (auto& w : im.windows) {
    im.refresh_info(*w);
    raw.viewports[w->id] = w->info;
  }
  Window* w = im.find(id);
  if (!w) return raw;
  int iw = 0, ih = 0;
  SDL_GetWindowSize(w->sdl, &iw, &ih);
  raw.screen_rect = ui::Rect::from_min_size({0, 0}, {float(iw), float(ih)});
  raw.events = std::move(w->events);
  w->events.clear();
  raw.dropped_files = std::move(w->dropped);
  w->dropped.clear();
  raw.modifiers = modifiers_from(static_cast<Uint16>(SDL_GetModState()));
  raw.focused = w->info.focused;
  w->info.close_requested = false;  // reported once
  return raw;
}

void Shell::present(ui::ViewportId id, ui::Context& ctx, const ui::FullOutput& output) {
  Impl& im = *impl_;
  // Painting while hidden lasts as long as the viewport's frames keep asking for it.
  if (Window* self = im.find(id)) self->paint_while_hidden = false;
  for (const auto& [vid, vo] : output.viewport_output) {
    Window* target = im.find(vid);
    if (!target) continue;
    for (const ui::ViewportCommand& c : vo.commands) im.apply(*target, c);
  }
  // Immediate viewports this frame no longer showed close with it.
  std::vector<ui::ViewportId> gone;
  for (const auto& win : im.windows) {
    if (win->immediate_parent != id) continue;
    auto it = output.viewport_output.find(win->id);
    if (it == output.viewport_output.end() || !it->second.builder) gone.push_back(win->id);
  }
  for (ui::ViewportId g : gone) close_viewport(g);
  Window* w = im.find(id);
  if (!w) return;
  SDL_GL_MakeCurrent(w->sdl, im.gl);
  int dw = 0, dh = 0;
  SDL_GL_GetDrawableSize(w->sdl, &dw, &dh);
  const SizePx size{dw, dh};
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  render_output(ctx, *im.renderer, output, size, ctx.style().visuals.panel_fill);
  if (!w->screenshot_tokens.empty()) {
    auto image = base::make_arc<ui::ColorImage>(im.renderer->read_pixels(size));
    for (std::uint64_t token : w->screenshot_tokens)
      w->events.emplace_back(ui::event::Screenshot{id, token, image});
    w->screenshot_tokens.clear();
  }
  SDL_GL_SwapWindow(w->sdl);

  const ui::PlatformOutput& po = output.platform_output;
  if (po.cursor_icon == ui::CursorIcon::None) {
    SDL_ShowCursor(SDL_DISABLE);
  } else {
    SDL_ShowCursor(SDL_ENABLE);
    SDL_SystemCursor sc = system_cursor(po.cursor_icon);
    SDL_Cursor*& c = im.cursors[sc];
    if (!c) c = SDL_CreateSystemCursor(sc);
    if (c && po.cursor_icon != im.cursor_icon) SDL_SetCursor(c);
  }
  im.cursor_icon = po.cursor_icon;
  if (po.copied_text) SDL_SetClipboardText(po.copied_text->c_str());
  if (po.open_url && SDL_OpenURL(po.open_url->c_str()) != 0)
    base::log_warn("window", std::string("cannot open a URL: ") + SDL_GetError());
  if (po.ime) {
    SDL_Rect r{int(po.ime->cursor_rect.min.x), int(po.ime->cursor_rect.min.y),
               int(po.ime->cursor_rect.width()), int(po.ime->cursor_rect.height())};
    SDL_SetTextInputRect(&r);
  }
}

void Shell::attach(ui::Context& ctx) {
  ctx.set_immediate_viewport_renderer([this](ui::Context& c, ui::ViewportId id,
                                             const ui::ViewportBuilder& builder,
                                             const std::function<void(ui::Context&)>& ui) {
    const ui::ViewportId parent = c.viewport_id();
    if (!has_viewport(id)) {
      if (auto opened = open_viewport(id, builder); !opened) {
        base::log_warn("window", "immediate viewport not shown: " + opened.error());
        return;
      }
      impl_->find(id)->immediate_parent = parent;
    }
    pump_events(0);
    ui::FullOutput output = c.run(take_raw_input(id), ui);
    present(id, c, output);
  });
}

void Shell::set_hit_test(ui::ViewportId id, HitTestFn fn) {
  Window* w = impl_->find(id);
  if (!w) return;
  w->hit_test = std::move(fn);
  if (SDL_SetWindowHitTest(w->sdl, w->hit_test ? on_hit_test : nullptr, w) != 0)
    base::log_warn("window", std::string("no hit test on this platform: ") + SDL_GetError());
}

Waker Shell::waker() const { return Waker(impl_->wake_event); }
GlRenderer& Shell::renderer() { return *impl_->renderer; }

float Shell::native_pixels_per_point(ui::ViewportId id) const {
  const Window* w = impl_->find(id);
  return w ? impl_->ppp(*w) : 1.0f;
}

}  // namespace vexil::window

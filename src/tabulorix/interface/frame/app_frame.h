#pragma once
// The per-frame functions of the interface: app_frame keeps the interface in step with the
// engine and the platform before anything is drawn (fonts, looks, zoom, title, close requests,
// delivered files, automatic saves); app_ui turns key tips into actions and draws the regions of
// the window in their fixed order.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tabulorix/interface/frame/ui_app.h"
#include "tabulorix/interface/looks/fonts.h"
#include "vexil/ui/context.h"

namespace tabulorix::interface {

// One action of the frame, by the kinds of the key-tip table.
struct InterfaceAction {
  enum class Kind : std::uint8_t {
    Tab,
    Command,
    CommandWithArgs,
    Dialog,
    DialogWithArgs,
    CommandIfKnown,
    Reveal,
    TabEntry,  // table only: the sequence selects a tab
    Group,     // table only: the sequence opens a group whose key tips follow
  };
  Kind kind = Kind::Command;
  std::string name;  // tab, command id or dialog name
  std::string args;  // JSON text for the kinds with arguments
};

// The key-tip table the ribbon provides: the entry of a whole sequence, and whether any entry
// begins with a sequence.
struct KeytipTable {
  std::function<std::optional<InterfaceAction>(std::string_view sequence)> find;
  std::function<bool(std::string_view prefix)> has_prefix;
};
// A small table until the ribbon brings its own: File, Home and its borders group.
KeytipTable fixture_keytip_table();

// How the interface's fonts are found; tests pass candidates and defaults of their own.
struct FontSource {
  bool discover = true;
  std::function<vexil::ui::FontDefinitions()> defaults;
  FontCandidates candidates;
};
FontSource system_font_source();

struct FrameEnv {
  bool close_requested = false;  // the user asked to close the main window this frame
  std::optional<vexil::ui::Theme> system_theme;
  FontSource fonts = system_font_source();
  KeytipTable keytips = fixture_keytip_table();
};

void app_frame(UiApp& app, vexil::ui::Context& ctx, const FrameEnv& env);
void app_ui(UiApp& app, vexil::ui::Context& ctx, const FrameEnv& env);

// Key tips: consumes the key events it uses and returns the actions they chose.
std::vector<InterfaceAction> collect_keytip_actions(KeytipState& keytips, vexil::ui::Context& ctx,
                                                    bool may_take_keys, const KeytipTable& table);
void toggle_keytips(KeytipState& keytips);
void run_actions(UiApp& app, std::vector<InterfaceAction> actions);

// The window title for the active document ("Book1 — Edited - Quenbyledger").
std::optional<std::string> window_title_text(UiApp& app);
// Heights of the stacked regions, in points, for the current preferences.
struct RegionHeights {
  float title_bar = 32, ribbon = 122, formula_bar = 28, sheet_tabs = 30, status_bar = 24;
};
RegionHeights region_heights(const UiApp& app);

}  // namespace tabulorix::interface

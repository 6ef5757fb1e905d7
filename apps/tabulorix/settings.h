#pragma once
// The settings files: ui.json (the interface's UiState) and prefs.json (the engine's Prefs), read
// once at start-up and written once at exit, unless TABULORIX_NO_PREFS is set. A file that does
// not decode is ignored whole.

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "tabulorix/interface/frame/ui_app.h"

namespace tabulorix::app {

using interface::Prefs;
using interface::StatusBarStats;
using interface::UiState;

inline constexpr std::size_t MAX_RECENT_FUNCTIONS = 10;

std::expected<Prefs, std::string> parse_prefs(std::string_view bytes);
std::expected<UiState, std::string> parse_ui_state(std::string_view bytes);
std::string write_prefs_json(const Prefs& prefs);
std::string write_ui_state_json(const UiState& state);

// The folder of the settings files: $XDG_CONFIG_HOME/Tabulorix, else $HOME/.config/Tabulorix.
std::optional<std::string> settings_dir();
// settings_dir()/logs.
std::optional<std::string> logs_dir();

// Start-up: the system language and "systemTheme" first, then the files over them.
void load_settings(interface::UiApp& app);
// Exit: writes both files (each replaced whole, never truncated in place).
void save_settings(const interface::UiApp& app);
// The engine takes the preferences it acts on.
void apply_prefs_to_engine(interface::UiApp& app);

}  // namespace tabulorix::app

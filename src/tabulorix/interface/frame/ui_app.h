#pragma once
// UiApp: the one record the desktop interface works on. It owns the engine with the open
// documents, the platform's services, the user's interface preferences and every piece of view
// state that lives from one frame to the next. Main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/value.h"
#include "tabulorix/engine/engine_state.h"
#include "tabulorix/interface/frame/dialog_state.h"
#include "tabulorix/interface/frame/platform_hooks.h"
#include "tabulorix/interface/i18n/language.h"
#include "vexil/ui/output.h"

namespace tabulorix::interface {

inline constexpr std::string_view kProductName = "Quenbyledger";
inline constexpr std::string_view kVersion = "0.19.1";
inline constexpr std::size_t kMaxRecent = 20;
inline constexpr std::uint16_t INTERFACE_SCALE_MIN = 75;
inline constexpr std::uint16_t INTERFACE_SCALE_MAX = 200;

// The interface preferences, kept in ui.json under these names.
struct UiState {
  bool dark = false;
  bool systemTheme = false;
  std::string ribbonTab = "Home";
  bool ribbonCollapsed = false;
  bool formulaBarExpanded = false;
  std::uint64_t formulaBarLines = 5;
  bool statusBar = true;
  bool animations = true;
  bool autocomplete = true;
  bool highlightActiveRow = false;
  bool autosave = false;
  std::vector<std::string> recent;  // newest first
  Language language = Language::English;
  std::uint16_t interfaceScale = 100;  // percent
  friend bool operator==(const UiState&, const UiState&) = default;
};

// Which statistics of the selection the status bar shows.
struct StatusBarStats {
  bool average = true;
  bool count = true;
  bool numericalCount = false;
  bool minimum = false;
  bool maximum = false;
  bool sum = true;
  friend bool operator==(const StatusBarStats&, const StatusBarStats&) = default;
};

// The engine's preferences, kept in prefs.json.
struct Prefs {
  std::string enterDirection = "down";
  bool autocomplete = true;
  std::string userName = "Tabulorix User";
  std::string defaultFont = "Calibri";
  float defaultFontSize = 11.0f;
  std::uint64_t sheetsInNewWorkbook = 1;
  bool r1c1 = false;
  std::vector<std::string> userDictionary;
  bool formulaBar = true;
  StatusBarStats statusBar;
  std::vector<std::string> recentFunctions = {"SUM", "AVERAGE", "IF",      "COUNT", "MAX",
                                              "MIN", "SUMIF",   "XLOOKUP", "PMT",   "TODAY"};
  friend bool operator==(const Prefs&, const Prefs&) = default;
};

enum class BackstagePage : std::uint8_t {
  Home,
  New,
  Open,
  Info,
  SaveAs,
  Print,
  Export,
  Options,
  Account
};
std::optional<BackstagePage> parse_backstage_page(std::string_view text);
std::string_view backstage_page_name(BackstagePage page);

struct BackstageState {
  BackstagePage page = BackstagePage::Home;
  std::string save_as_type = "xlsx";
};

struct MessageBox {
  std::string title;
  std::string text;
};
struct Toast {
  std::string text;
  double shown_at = 0;  // ms since the Unix epoch
};
struct NoticeAction {
  std::string label;
  std::string dialog;
};
struct NoticeBar {
  std::string text;
  std::optional<NoticeAction> action;
  bool emphasis = false;  // a warning rather than information
};

using ResizeDirection = vexil::ui::ResizeDirection;
std::optional<ResizeDirection> parse_resize_direction(std::string_view text);

struct WindowCommand {
  enum class Kind : std::uint8_t { Close, CancelClose, Title, BeginResize, Minimize, Maximize };
  Kind kind = Kind::Close;
  std::string title;
  ResizeDirection direction = ResizeDirection::North;
  bool on = true;
};

struct KeytipState {
  std::optional<std::string> sequence;  // none: key tips hidden
  std::vector<int> held;                // key codes held down
  bool alt_pressed = false;             // Alt went down with no other key yet
  bool alt_held = false;
};

// Print status kinds: 0 finding printers, 1 none found, 2 discovery failed, 3 submitting,
// 4 submitted (text: the receipt), 5 failed (text: the error), 6 the worker stopped.
struct PrintStatus {
  std::uint8_t kind = 0;
  std::string text;
  friend bool operator==(const PrintStatus&, const PrintStatus&) = default;
};

struct PrintState {
  bool discovery_running = false;
  bool submission_pending = false;
  // Polled each frame; answers the finished job's status once.
  std::function<std::optional<PrintStatus>()> pending_job;
  std::optional<PrintStatus> status;
  std::string printer;
  std::uint32_t copies = 1;
  bool two_sided = false;
  bool grayscale = false;
  std::vector<std::string> printers;
};

// Clocks the interface reads; tests pin them.
struct UiClock {
  std::function<double()> unix_ms;     // ms since the Unix epoch, UTC
  std::function<double()> process_ms;  // ms since the process started
};
UiClock system_clock();

struct UiApp {
  engine::EngineState engine;
  PlatformHooks hooks;
  UiState prefs;
  Prefs engine_prefs;
  UiClock clock;
  // Told of every command the executor ran (id, parameters, result or error); for tools.
  std::function<void(std::string_view id, const base::json::Value& args,
                     const base::json::Value* result, const std::string* error)>
      command_observer;

  // View and interaction.
  std::optional<std::string> ribbon_highlight;
  std::optional<std::string> next_ribbon_highlight;
  KeytipState keytips;
  std::optional<std::string> last_border_preset;
  std::optional<std::string> cell_edit;  // the in-cell edit's text while one is open
  std::map<std::pair<std::uint64_t, std::uint64_t>, std::pair<float, float>> sheet_scroll;
  std::optional<std::string> copied_text;
  std::optional<std::string> clipboard_out;  // text for the system clipboard at the frame's end
  std::optional<std::string> cut_text;
  bool switch_windows_menu_requested = false;
  bool backstage_enabled = true;
  std::optional<std::pair<std::uint32_t, std::uint8_t>> selected_object;  // (id, kind)

  // Dialogs, messages, pages.
  std::optional<DialogState> dialog;
  std::optional<MessageBox> message_box;
  std::optional<Toast> toast;
  std::optional<NoticeBar> notice_bar;
  std::optional<BackstageState> backstage;
  std::vector<WindowCommand> window_commands;
  PrintState print_state;
  std::optional<PrintStatus> last_print_status;
  bool grid_selecting = false;
  // Documents whose opening dropped content: saving them over the original would lose it.
  std::vector<std::uint64_t> autosave_suspended;
  std::vector<std::string> autosave_warned;  // "{document}\n{error}" already logged

  // Per-frame bookkeeping.
  bool fonts_installed = false;
  bool fonts_set = false;
  std::uint8_t font_language_class = 2;  // 0 not Japanese, 1 Japanese, 2 none yet
  std::function<std::optional<std::uint8_t>()> desktop_theme_receiver;  // next reading, if any
  std::uint8_t desktop_theme_reading = 2;
  bool effective_dark = false;
  std::optional<std::string> last_title;
  double last_autosave = 0;
  bool close_confirmed = false;
  bool raise_front_window = false;
  double frame_ms = 0;
  double fps = 0;
  double last_frame_end = 0;
};

// A fresh state around the engine and the services, with the default preferences.
std::unique_ptr<UiApp> app_new(engine::EngineState engine, PlatformHooks hooks);
// The fourteen preference keys with their current values.
base::json::Value prefs_to_json(const UiState& prefs);

// The document shown now, or null.
engine::Document* active_doc(UiApp& app);

}  // namespace tabulorix::interface

#pragma once
// The engine state: one per process, on the main thread. It owns the open documents (looked up
// again by id after anything that can add or remove one), their windows, the open undo groups, the
// macro recording and debugging session, the command log and the options. Every handler gets it.

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/value.h"
#include "tabulorix/core/references.h"
#include "tabulorix/engine/command_log.h"
#include "tabulorix/engine/command_types.h"
#include "tabulorix/engine/document.h"
#include "tabulorix/engine/recording.h"
#include "tabulorix/engine/undo_groups.h"
#include "tabulorix/engine/windows.h"

namespace tabulorix::engine {

struct AppOptions {
  std::string user_name = "Tabulorix User";
  std::uint32_t sheets_in_new_workbook = 1;
};
AppOptions default_app_options();

enum class EntryMode : std::uint8_t { Ready, Enter, Edit, Point };

// The macro debugging session as the command system sees it (the debugger owns the rest).
struct MacroDebugSession {
  std::uint64_t document = 0;            // the document it runs on
  std::vector<std::uint64_t> documents;  // the documents of its run, ascending
  bool paused = true;                    // waiting for the user, not running a step
  std::optional<std::uint64_t> group;    // its undo group's token
};
bool debug_session_has_document(const MacroDebugSession& session, std::uint64_t document);
// A paused session whose undo group is gone (or that holds none) is removed.
void end_stale_debug_session(EngineState& engine);

// A request the interface carries out after a command.
struct PendingEffect {
  enum class Kind : std::uint8_t { OpenLink, InterfaceAction, Other };
  Kind kind = Kind::Other;
  std::string name;
  base::json::Value args;
};

// What the last copy or cut recorded; every paste inside the application reads it.
struct ClipboardState {
  std::string text;                   // the text form answered by the copy
  std::vector<core::RangeRef> parts;  // areas of a compacted copy in the source sheet; else empty
  base::Arc<model::Workbook> snapshot;  // the workbook pasted from (shared, never changed)
  std::uint64_t sheet = 0;              // source sheet index in `snapshot`
  core::RangeRef range;                 // the copied block in `snapshot`
  core::RangeRef selected;              // the request's first area before clipping
  std::uint64_t document_id = 0;
  bool cut = false;
  bool from_file = false;  // the source document's trust mark
};

// What the format painter picked up.
struct PickedUpFormat {
  base::Arc<model::Workbook> source;
  std::uint64_t sheet = 0;
  core::RangeRef range;
  bool sticky = false;
};

struct RunningCommand {
  std::uint64_t document = 0;
  std::size_t undo_len = 0;
};

// Measures one line of cell text in pixels with the interface's fonts; `detailed` asks for the full
// layout rather than the sum of advances. Installed by the interface; absent in tests and tools.
using TextMeasurer =
    std::function<float(std::string_view line, const model::Style& style, bool detailed)>;

struct EngineState {
  std::vector<std::unique_ptr<Document>> documents;
  std::vector<DocWindow> windows;
  std::optional<std::uint64_t> active_window;
  std::size_t active_document = 0;
  std::uint64_t next_window_id = 0;
  std::uint64_t activation_counter = 0;
  std::vector<UndoGroup> undo_groups;
  std::uint64_t next_group_token = 0;
  std::uint64_t groups_begun_and_taken = 0;
  std::optional<MacroDebugSession> debug_session;
  std::optional<MacroRecording> recording;
  CommandLog command_log;
  std::vector<PendingEffect> pending_effects;
  std::optional<CoalescingState> coalescing;
  std::uint32_t nesting_depth = 0;
  AppOptions options;
  std::vector<RunningCommand> running_commands;
  std::uint32_t dry_run_depth = 0;
  std::optional<RunLog> pending_run_log;
  std::optional<ClipboardState> clipboard;
  std::optional<PickedUpFormat> format_painter;
  EntryMode mode = EntryMode::Ready;
  std::vector<std::string> recent_functions = default_recent_functions();
  std::shared_ptr<const TextMeasurer> text_measurer;
  bool formula_bar_visible = true;
  bool rulers_hidden = false;
};

EngineState new_engine_state();

// The active document, or "no workbook open".
std::expected<Document*, CommandError> active_document(EngineState& engine);
const Document* active_document_or_null(const EngineState& engine);
Document* active_document_or_null(EngineState& engine);
Document* find_document(EngineState& engine, std::uint64_t id);
const Document* find_document(const EngineState& engine, std::uint64_t id);
std::optional<std::size_t> document_index(const EngineState& engine, std::uint64_t id);

}  // namespace tabulorix::engine

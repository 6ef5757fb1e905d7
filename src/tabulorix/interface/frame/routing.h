#pragma once
// Every button, key and agent request reaches the engine through these routines: run_command
// (the interface's front door, showing failures), ui_execute_command (guards, interface-level
// commands, the engine call and the synchronisation after it), dialogs by name, and opening,
// saving and closing workbooks.

#include <expected>
#include <string>
#include <string_view>

#include "base/json/value.h"
#include "tabulorix/interface/frame/ui_app.h"

namespace tabulorix::interface {

using CommandOutcome = std::expected<base::json::Value, std::string>;

// Runs a command for a button or key; an error is shown (never the same box twice).
void run_command(UiApp& app, std::string_view id, base::json::Value args);
// The executor plus the copy bookkeeping of edit.copy and edit.cut.
CommandOutcome ui_execute_tracking_copy(UiApp& app, std::string_view id, base::json::Value args);
// The single road from the interface to the engine.
CommandOutcome ui_execute_command(UiApp& app, std::string_view id, base::json::Value args);
// A toast for "is not available right now", else the message box (without the command prefix).
void show_error(UiApp& app, std::string_view message);
void open_backstage(UiApp& app, BackstagePage page);
// The in-cell edit is committed before commands that would lose it; none open: true.
bool commit_pending_edit(UiApp& app);

// The interface-level ids carried out without the engine; none when `id` is not one.
std::optional<CommandOutcome> run_interface_command(UiApp& app, std::string_view id,
                                                    const base::json::Value& args);
// Errors quote user text with backslash escapes for quotes, backslashes and control characters.
std::string quote_for_message(std::string_view text);

// Opens a dialog by name: the file dialogs, the File view, or a dialog of the table; one at a time.
void open_dialog(UiApp& app, std::string_view name, base::json::Value params);
// Agents' access to the open dialog: set one field ({"field", "value"}), or check that OK may run.
CommandOutcome set_dialog_field(UiApp& app, const base::json::Value& args);
std::expected<void, std::string> check_dialog_confirm(UiApp& app);

// Brings the interface in line with the engine after a command: the outbox of requests, the
// selected object, scroll positions of closed windows.
void sync_after_command(UiApp& app);

// Opening, saving and closing.
void open_workbook_file(UiApp& app, const std::string& path);
void finish_open(UiApp& app, const std::optional<std::string>& path,
                 const base::json::Value& result);
void show_open_notices(UiApp& app, const base::json::Value& result);
// Adds a path to the front of the recent list (byte-equal entries removed, at most 20).
void remember_recent(std::vector<std::string>& recent, const std::string& path);
// One step of quitting: asks about the next modified document, or confirms the close.
void ask_save_changes(UiApp& app);
// 0 Save, 1 Don't Save, anything else Cancel; false only when the edit would not commit.
bool answer_save_changes(UiApp& app, int answer, bool quit);
// The save-as name a chosen path gets: unchanged with an extension, else ".xlsx" added.
std::string save_as_path(std::string path);

// Print and export delivery.
CommandOutcome submit_print_job(UiApp& app, const base::json::Value& args);
// Reports a finished print job once: a toast when submitted, an error when it failed.
void poll_print_status(UiApp& app);
// A PDF export that came back as bytes goes to the save-bytes hook.
void deliver_export_bytes(UiApp& app, const base::json::Value& result);

// Scroll positions per window and sheet, and the name box.
std::pair<float, float> initial_sheet_scroll(UiApp& app);
std::pair<float, float> sheet_scroll_offset(UiApp& app);
std::pair<float, float>* sheet_scroll_offset_mut(UiApp& app);
// The active window's positions written into the document as top-left cells (not a change).
void store_scroll_positions(UiApp& app);
std::string name_box_text(UiApp& app);

// Clipboard: the engine's copy with the text put on the system clipboard, and the paste that
// chooses between the engine's own cells and foreign text.
void copy_to_clipboard(UiApp& app, bool cut);
void paste_from_clipboard(UiApp& app);
void paste_external_text(UiApp& app, const std::string& text);
// A picture with one 32-bit value per pixel (red, green, blue, alpha bytes in memory order).
void paste_clipboard_picture(UiApp& app, std::uint32_t width, std::uint32_t height,
                             const std::vector<std::uint32_t>& pixels);
void insert_clipboard_picture(UiApp& app, const ClipboardImage& picture);
// The clipboard's text with CR LF as LF; none without a reader or text.
std::optional<std::string> read_clipboard_text(UiApp& app);

}  // namespace tabulorix::interface

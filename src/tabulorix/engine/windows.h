#pragma once
// Windows on documents. Exactly one window of a document is live: its view is the document's own
// selection and active sheet; every other window keeps a saved copy. Activating a window swaps
// the two. Window ids and activation stamps count up from 1 and saturate.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/json/value.h"
#include "tabulorix/engine/command_types.h"
#include "tabulorix/json/action_record.h"

namespace tabulorix::engine {

// The engine's selection and recorded actions are the JSON format's records.
using json::ActionRecord;
using json::NamedValues;
using json::Selection;

struct Document;

struct ViewState {
  Selection selection;
  std::string sheet_name;
  std::vector<Selection> sheet_selections;
  std::size_t sheet = 0;
};

struct DocWindow {
  std::optional<ViewState> view;  // none while live
  std::uint64_t id = 0;
  std::uint64_t document = 0;
  std::uint64_t activation_stamp = 0;
  bool hidden = false;
};

ViewState capture_view_state(const Document& document);
void apply_view_state(Document& document, const ViewState& view);

// The window with the greatest (not hidden, activation stamp); ties go to the later one.
std::optional<std::uint64_t> preferred_window(const std::vector<DocWindow>& windows,
                                              std::optional<std::uint64_t> document = {});

void activate_window(EngineState& engine, std::uint64_t id, bool count);
void activate_document(EngineState& engine, std::size_t index);
std::expected<std::uint64_t, CommandError> open_new_window(EngineState& engine);
void close_window(EngineState& engine, std::uint64_t id);
// "Book1", or "Book1:2" when the document has two or more windows.
std::optional<std::string> window_title(const EngineState& engine, std::uint64_t id);

struct WindowId {
  std::uint64_t id;
};
struct DocumentId {
  std::uint64_t id;
};
using WindowReference = std::variant<std::monostate, WindowId, DocumentId>;
// Commands that pick their window themselves ("window.*" and the View tab's window commands);
// control requests for other commands first resolve the document they name.
bool is_window_command(std::string_view id);

std::expected<std::uint64_t, CommandError> resolve_window(const EngineState& engine,
                                                          WindowReference reference);

// {"active","dirty","doc","hidden","index","title","window"}; none when the document is gone.
std::optional<base::json::Value> window_list_entry(const EngineState& engine,
                                                   const DocWindow& window);
// Visible windows, only those of the active document when `active_workbook` is set.
std::vector<std::uint64_t> windows_to_arrange(const std::vector<DocWindow>& windows,
                                              bool active_workbook,
                                              std::optional<std::uint64_t> active_document);

}  // namespace tabulorix::engine

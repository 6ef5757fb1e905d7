#pragma once
// edit.paste and range.move. Paste takes the clipboard road (through paste special) when the
// offered text is the one the engine's record made, else the text road: fields typed into cells,
// with numbers the HTML form recorded. range.move is a cut and paste that asks before replacing.

#include <cstddef>
#include <string_view>

#include "base/json/value.h"
#include "tabulorix/core/references.h"
#include "tabulorix/engine/command_types.h"
#include "tabulorix/engine/commands/clipboard/html_form.h"
#include "tabulorix/engine/commands/clipboard/tsv.h"
#include "tabulorix/engine/edit.h"

namespace tabulorix::engine {

// The body of the text road: every field typed into its cell from `origin`; fields beyond the grid
// are skipped; selects the pasted block.
CommandResult paste_text_edit(EditContext& ctx, std::size_t sheet, core::CellRef origin,
                              const TsvRows& rows, std::size_t cols, const HtmlGrid& grid);

CommandResult handle_edit_paste(EngineState& engine, const base::json::Value& params);
CommandResult handle_range_move(EngineState& engine, const base::json::Value& params);

}  // namespace tabulorix::engine

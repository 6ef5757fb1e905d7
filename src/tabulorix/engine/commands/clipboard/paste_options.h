#pragma once
// edit.pasteSpecial: the one paste engine behind paste, paste special and drag-and-drop. The
// handler fixes a plan (what, where, how often the block repeats) and refuses what cannot be done;
// the body writes it inside one edit transaction, moving the cells of a cut pasted in the same
// document and rewriting every reference to them.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/arc.h"
#include "base/json/value.h"
#include "tabulorix/core/references.h"
#include "tabulorix/engine/command_types.h"
#include "tabulorix/engine/edit.h"
#include "tabulorix/model/workbook.h"

namespace tabulorix::engine {

enum class PasteWhat : std::uint8_t {
  All,
  Formulas,
  Values,
  Formats,
  Comments,
  Validation,
  AllExceptBorders,
  ColumnWidths,
  FormulasAndNumberFormats,
  ValuesAndNumberFormats,
};
// The "what" texts, exact case; "notes" is another name of "comments".
std::optional<PasteWhat> paste_what_from_text(std::string_view text);

enum class PasteOperation : std::uint8_t { None, Add, Subtract, Multiply, Divide, Other };

// Everything the body needs, fixed before the edit starts.
struct PastePlan {
  std::size_t target_sheet = 0;
  bool same_document = false;
  base::Arc<model::Workbook> snapshot;
  bool move = false;
  std::size_t source_sheet = 0;
  core::RangeRef source_area;
  core::RangeRef copied_range;
  PasteWhat what = PasteWhat::All;
  core::CellRef anchor;
  std::uint32_t block_height = 1, block_width = 1;
  std::uint32_t tile_rows = 1, tile_cols = 1;
  bool transpose = false, skip_blanks = false, link = false;
  std::vector<std::uint32_t> filtered_rows;  // ascending
  std::string source_sheet_name;
  PasteOperation operation = PasteOperation::None;
  std::vector<std::pair<std::string, std::string>> unlocked_edit_ranges;
};

// The body: writes the paste into the working copy and selects the pasted area.
CommandResult paste_special_edit(const PastePlan& plan, EditContext& ctx);

// Reads the request, checks it, runs the body; answers {"pasted": the new selection}.
CommandResult handle_paste_special(EngineState& engine, const base::json::Value& params);

// Limits that keep one paste bounded.
inline constexpr std::uint64_t kMaxTiledCells = 4'000'000;
inline constexpr std::uint64_t kMaxLinkCells = 1'048'576;
inline constexpr std::uint64_t kMaxValidationAreas = 100'000;

}  // namespace tabulorix::engine

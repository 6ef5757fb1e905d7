#pragma once
// Readers the WordArt commands share: the text, the style preset and the format parameters,
// each failing with invalid parameters for the calling command.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/value.h"
#include "tabulorix/engine/command_types.h"
#include "tabulorix/model/records/drawing.h"
#include "tabulorix/model/sheet.h"

namespace tabulorix::engine {

struct WordArtPreset {
  std::string_view name;
  model::Color text_color;
  std::optional<model::TextOutline> outline;
  std::optional<model::Color> shadow;
  float font_size = 36;
  bool bold = true;
  bool italic = false;
};

// The ten presets in index order.
const std::vector<WordArtPreset>& wordart_presets();

inline constexpr std::size_t kMaxWordArtText = 1'000;  // characters (scalar values)

std::expected<std::optional<std::string>, CommandError> read_wordart_text(
    std::string_view command_id, const base::json::Value& params);
std::expected<std::optional<WordArtPreset>, CommandError> read_wordart_style(
    std::string_view command_id, const base::json::Value& params);
std::expected<void, CommandError> apply_wordart_format(std::string_view command_id,
                                                       model::ShapeFormat& format,
                                                       const std::optional<WordArtPreset>& preset,
                                                       const base::json::Value& params);

// The formula cells of a saved Solver model column from (row, col) down, at most 1,003, ending
// after the first array constant: (formula text, row, column).
struct ModelCell {
  std::string formula;
  std::uint32_t row = 0;
  std::uint32_t col = 0;
};
std::vector<ModelCell> read_model_column(const model::Sheet& sheet, std::uint32_t row,
                                         std::uint32_t col);

}  // namespace tabulorix::engine

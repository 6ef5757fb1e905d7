#pragma once
// Flash fill: learns from the filled cells of a column how their texts are made from the words
// of the texts to their left, and fills the empty cells the same way.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/json/value.h"
#include "tabulorix/engine/command_types.h"
#include "tabulorix/engine/edit.h"

namespace tabulorix::engine {

enum class TextCase : std::uint8_t { Unchanged, Lower, Upper, Capitalize };
std::string apply_text_case(std::string_view text, TextCase c);

// Runs of letters, digits (Unicode) and the apostrophe.
std::vector<std::string_view> split_words(std::string_view text);

struct FlashLiteral {
  std::string text;
};
struct FlashToken {
  std::int32_t index = 0;  // negative: from the last word
  TextCase text_case = TextCase::Unchanged;
};
struct FlashInitial {
  std::int32_t index = 0;
  TextCase text_case = TextCase::Unchanged;
};
using FlashFillPiece = std::variant<FlashLiteral, FlashToken, FlashInitial>;
using FlashFillPattern = std::vector<FlashFillPiece>;

// None when a word piece names a word the text lacks.
std::optional<std::string> apply_flash_fill_pattern(const FlashFillPattern& pattern,
                                                    std::string_view text);
// The two candidates (words counted from the start, then from the end) learned from one example.
std::vector<FlashFillPattern> flash_fill_candidates(std::string_view input,
                                                    std::string_view output);

// Fills column `col` around `row` from column col - 1; the number of cells written.
std::uint64_t flash_fill_column(EditContext& ctx, std::size_t sheet, std::uint32_t row,
                                std::uint32_t col);

CommandResult edit_flash_fill(EngineState& engine, const base::json::Value& params);

}  // namespace tabulorix::engine

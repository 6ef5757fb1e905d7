#pragma once
// Reference texts a user types into go to: cells and ranges with an optional sheet part,
// defined names (nested up to eight levels, at most 2,000 areas) and table names, in a list
// separated by top-level commas. Failures carry no text; the command words its own message.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "tabulorix/core/references.h"
#include "tabulorix/model/workbook.h"

namespace tabulorix::engine {

// Pieces at depth 0 are the caller's; a piece at this depth fails (names referring to
// themselves stop here).
inline constexpr std::size_t kMaxNameDepth = 8;
inline constexpr std::uint64_t kMaxNameAreas = 2'000;

struct ReferenceResolution {
  std::size_t sheet = 0;
  std::uint64_t areas = 0;
};

// One per command run; the workbook must outlive it.
struct NameResolver {
  const model::Workbook* workbook = nullptr;
  // (scope sheet or none, lower-case name) -> positions in the workbook's names, in order.
  std::map<std::pair<std::optional<std::uint64_t>, std::string>, std::vector<std::size_t>>
      name_index;
  std::map<std::tuple<std::size_t, std::size_t, std::size_t>, std::optional<ReferenceResolution>>
      cache;
};

NameResolver new_name_resolver(const model::Workbook& workbook);

// Pieces between commas outside parentheses and single quotes, each trimmed; an empty text gives
// one empty piece.
std::vector<std::string> split_top_level_commas(std::string_view text);

std::optional<ReferenceResolution> resolve_reference_piece(NameResolver& resolver,
                                                           std::size_t sheet,
                                                           std::string_view piece,
                                                           std::size_t depth,
                                                           std::vector<core::RangeRef>* areas);
// Memoised when no area list is given.
std::optional<ReferenceResolution> resolve_defined_name(NameResolver& resolver,
                                                        std::size_t position, std::size_t sheet,
                                                        std::size_t depth,
                                                        std::vector<core::RangeRef>* areas);

// Puts the text first, moving the others back.
void push_front_text(std::vector<std::string>& texts, std::string text);

}  // namespace tabulorix::engine

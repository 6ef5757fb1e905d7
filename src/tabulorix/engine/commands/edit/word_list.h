#pragma once
// The system word list the spelling commands use: the first readable UTF-8 file among the
// candidates, lines trimmed and lower-cased, read once per process.

#include <span>
#include <string>
#include <string_view>

#include "base/hash.h"

namespace tabulorix::engine {

using SystemWordList = base::FlatSet<std::string>;

inline constexpr std::size_t kMaxWordListLines = 2'000'000;
// Larger files are not word lists; reading stops short of them.
inline constexpr std::size_t kMaxWordListBytes = 256u << 20;

// The candidates tried by the process-wide list, in order.
std::span<const std::string_view> system_word_list_paths();

// Builds a list from the first candidate that reads whole as UTF-8 (even when empty); a missing,
// unreadable or non-UTF-8 file is passed over; none readable gives an empty list.
SystemWordList load_word_list(std::span<const std::string_view> candidates);

// The process-wide list, built on first use from `system_word_list_paths()`.
const SystemWordList& load_system_word_list();

}  // namespace tabulorix::engine

#pragma once
// The release channel of this process (stable or nightly) and its version text, chosen once at
// start-up and read anywhere afterwards.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace tabulorix::interface {

enum class ReleaseChannel : std::uint8_t { Unselected, Stable, Nightly };

// Fails with "the channel was already selected" or "the channel version was already selected".
std::expected<void, std::string> select_channel_once(bool nightly, std::string_view version);
ReleaseChannel release_channel();
std::optional<std::string_view> channel_version();
bool is_nightly();
// The 12 lower-case hexadecimal digits after the last ".g" following "-nightly.", or none.
std::optional<std::string_view> channel_version_suffix(std::string_view version);
// "Quenbyledger" or "Quenbyledger Nightly".
std::string_view product_name();

}  // namespace tabulorix::interface

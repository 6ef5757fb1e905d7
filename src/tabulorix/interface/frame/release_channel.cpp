#include "tabulorix/interface/frame/release_channel.h"

#include <atomic>
#include <mutex>

namespace tabulorix::interface {

namespace {
std::atomic<std::uint8_t> g_channel{0};
std::once_flag g_version_once;
std::atomic<bool> g_version_set{false};
std::string g_version;
}  // namespace

std::expected<void, std::string> select_channel_once(bool nightly, std::string_view version) {
  std::uint8_t expected = 0;
  if (!g_channel.compare_exchange_strong(expected, nightly ? 2 : 1))
    return std::unexpected(std::string("the channel was already selected"));
  bool stored = false;
  std::call_once(g_version_once, [&] {
    g_version = std::string(version);
    g_version_set.store(true, std::memory_order_release);
    stored = true;
  });
  if (!stored) return std::unexpected(std::string("the channel version was already selected"));
  return {};
}

ReleaseChannel release_channel() { return static_cast<ReleaseChannel>(g_channel.load()); }
bool is_nightly() { return release_channel() == ReleaseChannel::Nightly; }

std::optional<std::string_view> channel_version() {
  if (!g_version_set.load(std::memory_order_acquire)) return std::nullopt;
  return g_version;
}

std::optional<std::string_view> channel_version_suffix(std::string_view version) {
  const std::size_t at = version.find("-nightly.");
  if (at == std::string_view::npos) return std::nullopt;
  const std::string_view rest = version.substr(at + 9);
  const std::size_t g = rest.rfind(".g");
  if (g == std::string_view::npos) return std::nullopt;
  const std::string_view id = rest.substr(g + 2);
  if (id.size() != 12) return std::nullopt;
  for (char c : id)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return std::nullopt;
  return id;
}

std::string_view product_name() { return is_nightly() ? "Quenbyledger Nightly" : "Quenbyledger"; }

}  // namespace tabulorix::interface

#include "tabulorix/interface/frame/desktop_theme.h"

#include <chrono>
#include <system_error>
#include <thread>

#include "base/log.h"

namespace tabulorix::interface {

ThemeReceiver::~ThemeReceiver() {
  if (!channel_) return;
  std::lock_guard lock(channel_->mutex);
  channel_->receiver_alive = false;
}

std::optional<std::uint8_t> ThemeReceiver::try_recv() {
  std::lock_guard lock(channel_->mutex);
  if (channel_->messages.empty()) return std::nullopt;
  const std::uint8_t v = channel_->messages.front();
  channel_->messages.pop_front();
  return v;
}

std::expected<void, std::string> spawn_named_thread(std::string name, std::function<void()> body) {
  try {
    std::thread([name = std::move(name), body = std::move(body)] {
      base::set_thread_name(name);
      body();
    }).detach();
  } catch (const std::system_error& e) {
    return std::unexpected(std::string(e.what()));
  }
  return {};
}

void desktop_theme_watcher(base::Arc<ThemeChannel> channel) {
  {
    std::lock_guard lock(channel->mutex);
    if (!channel->receiver_alive) return;
    channel->messages.push_back(2);
  }
  while (true) std::this_thread::sleep_for(std::chrono::seconds(4));
}

std::optional<ThemeReceiver> start_desktop_theme_watcher() {
  auto channel = base::make_arc<ThemeChannel>();
  auto started =
      spawn_named_thread("tabulorix-desktop-theme", [channel] { desktop_theme_watcher(channel); });
  if (!started) return std::nullopt;
  return ThemeReceiver(std::move(channel));
}

}  // namespace tabulorix::interface

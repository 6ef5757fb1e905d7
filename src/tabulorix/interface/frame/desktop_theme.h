#pragma once
// The desktop theme watcher: a named thread whose channel carries the desktop's light or dark
// preference to the interface (0 light, 1 dark, 2 not determined). This desktop has no theme
// source, so the watcher sends 2 once and then only keeps the channel open.

#include <cstdint>
#include <deque>
#include <expected>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "base/arc.h"

namespace tabulorix::interface {

// The channel both ends share; the thread holds nothing else. Shared through base::Arc (which
// hands out const access), so the state behind the lock is mutable.
struct ThemeChannel {
  mutable std::mutex mutex;
  mutable std::deque<std::uint8_t> messages;
  mutable bool receiver_alive = true;
};

// The receiving end: takes the next waiting message without blocking. Dropping it tells the
// watcher nobody listens any more.
class ThemeReceiver {
 public:
  explicit ThemeReceiver(base::Arc<ThemeChannel> channel) : channel_(std::move(channel)) {}
  ThemeReceiver(ThemeReceiver&&) = default;
  ThemeReceiver& operator=(ThemeReceiver&&) = default;
  ~ThemeReceiver();
  std::optional<std::uint8_t> try_recv();

 private:
  base::Arc<ThemeChannel> channel_;
};

// Starts `body` on a detached thread with that name; the system's error when it cannot start.
std::expected<void, std::string> spawn_named_thread(std::string name, std::function<void()> body);
// The watcher's body: sends 2, then waits in 4-second steps for as long as the process lives;
// ends at once when the receiver is already gone.
void desktop_theme_watcher(base::Arc<ThemeChannel> channel);
// Starts the watcher; none when the thread cannot start.
std::optional<ThemeReceiver> start_desktop_theme_watcher();

}  // namespace tabulorix::interface

#pragma once
// The process logger: one sink, levels error..trace, a target per module ("vexil_opc::rels").
// Until the application installs its file logger, warnings and errors go to standard error.
// Tests install a capturing sink.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace base {

enum class LogLevel : std::uint8_t { Error, Warn, Info, Debug, Trace };

using LogSink = std::function<void(LogLevel, std::string_view target, std::string_view message)>;

void log(LogLevel level, std::string_view target, std::string_view message);
// Installs a sink and returns the previous one (an empty sink restores the default).
LogSink set_log_sink(LogSink sink);
std::string_view log_level_name(LogLevel level) noexcept;

inline void log_warn(std::string_view target, std::string_view message) {
  log(LogLevel::Warn, target, message);
}
inline void log_error(std::string_view target, std::string_view message) {
  log(LogLevel::Error, target, message);
}
inline void log_info(std::string_view target, std::string_view message) {
  log(LogLevel::Info, target, message);
}

// The front end's global maximum level: records above it are dropped before any sink sees them
// (none: nothing passes). Starts at Trace, so the sink decides.
void set_log_max_level(std::optional<LogLevel> level);
std::optional<LogLevel> log_max_level();
bool log_level_passes(LogLevel level);

// Names the calling thread: the full name is kept for log lines, and its first 15 bytes go to the
// system (the most it keeps).
void set_thread_name(std::string_view name);
// The name given with set_thread_name; else "main" for the process's main thread, "?" otherwise.
std::string current_thread_name();

// Escapes control characters so untrusted names cannot forge log lines.
std::string escape_for_log(std::string_view s);

}  // namespace base

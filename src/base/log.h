#pragma once
// The process logger: one sink, levels error..trace, a target per module ("vexil_opc::rels").
// Until the application installs its file logger, warnings and errors go to standard error.
// Tests install a capturing sink.

#include <cstdint>
#include <functional>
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

// Escapes control characters so untrusted names cannot forge log lines.
std::string escape_for_log(std::string_view s);

}  // namespace base

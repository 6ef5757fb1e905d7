#pragma once
// The application's logger behind base::log: a filter from TABULORIX_LOG, one line per record
// ("2026-01-02T03:04:05.678Z WARN  [main] tabulorix: text"), echoed to standard error and written
// to logs/tabulorix.log. Lines logged before the file opens wait in memory (at most 512); the file
// is rotated at start-up and capped at 16 MiB.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/log.h"

namespace tabulorix::app {

inline constexpr std::size_t EARLY_LOG_LINE_LIMIT = 512;
inline constexpr std::uint64_t LOG_FILE_BYTE_LIMIT = 16'777'216;

// A level filter: none = off.
using LevelFilter = std::optional<base::LogLevel>;

struct LogDirective {
  std::string name;  // a module path, or a prefix when it ends in '*'
  LevelFilter level;
};

struct LogFilter {
  LevelFilter default_level = base::LogLevel::Error;
  std::vector<LogDirective> directives;
};

// The text used when TABULORIX_LOG is unset or blank.
inline constexpr std::string_view kDefaultLogFilter = "warn,tabulorix*=info";

LogFilter parse_log_filter(std::string_view text);
bool log_enabled(const LogFilter& filter, base::LogLevel level, std::string_view target);
// The highest level any part of the filter lets through.
LevelFilter filter_max_level(const LogFilter& filter);
// One line, ending in a line feed; one trailing line feed of the message is dropped.
std::string format_log_line(std::chrono::system_clock::time_point when, base::LogLevel level,
                            std::string_view thread, std::string_view target,
                            std::string_view message);

class AppLogger {
 public:
  using Clock = std::function<std::chrono::system_clock::time_point()>;
  AppLogger(LogFilter filter, bool echo, Clock clock = {});
  ~AppLogger();

  void record(base::LogLevel level, std::string_view target, std::string_view message);
  // Rotates tabulorix.log → .1 → .2 in `folder`, opens a fresh file and replays the early lines.
  // The new file's path, or "{folder}: {system error}".
  std::expected<std::string, std::string> open_log_file(const std::string& folder);
  // No file this run: the early lines are dropped and later ones go to standard error only.
  void discard_early_log();

  // For tests.
  std::size_t pending_lines() const;
  void set_limit(std::uint64_t limit);
  const LogFilter& filter() const { return filter_; }

 private:
  void write_log_bytes(std::string_view line);

  LogFilter filter_;
  bool echo_;
  Clock clock_;
  mutable std::mutex mutex_;
  std::FILE* file_ = nullptr;
  std::vector<std::string> pending_;
  std::uint64_t dropped_ = 0;
  std::uint64_t written_ = 0;
  std::uint64_t limit_ = LOG_FILE_BYTE_LIMIT;
  bool closed_ = false;
};

// Reads TABULORIX_LOG, builds the logger and installs it behind base::log once per process; none
// when one was installed before. The logger lives until the process ends.
AppLogger* init_logging();

}  // namespace tabulorix::app

#include "logger.h"

#include <fmt/format.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <expected>
#include <filesystem>
#include <system_error>

#include "base/unicode.h"

namespace tabulorix::app {
namespace {

LevelFilter parse_level(std::string_view text, bool& ok) {
  std::string lower;
  for (char c : text) lower += (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
  ok = true;
  if (lower == "off") return std::nullopt;
  if (lower == "error") return base::LogLevel::Error;
  if (lower == "warn") return base::LogLevel::Warn;
  if (lower == "info") return base::LogLevel::Info;
  if (lower == "debug") return base::LogLevel::Debug;
  if (lower == "trace") return base::LogLevel::Trace;
  ok = false;
  return std::nullopt;
}

bool passes(LevelFilter filter, base::LogLevel level) { return filter && level <= *filter; }

bool directive_matches(std::string_view name, std::string_view target) {
  if (name.ends_with('*')) return target.starts_with(name.substr(0, name.size() - 1));
  if (target == name) return true;
  return target.size() > name.size() + 2 && target.starts_with(name) &&
         target.substr(name.size(), 2) == "::";
}

}  // namespace

LogFilter parse_log_filter(std::string_view text) {
  LogFilter f;
  std::size_t pos = 0;
  while (pos <= text.size()) {
    const std::size_t comma = std::min(text.find(',', pos), text.size());
    const std::string_view part = base::trim_white_space(text.substr(pos, comma - pos));
    pos = comma + 1;
    if (part.empty()) continue;
    const std::size_t eq = part.find('=');
    bool ok = false;
    if (eq == std::string_view::npos) {
      const LevelFilter level = parse_level(part, ok);
      if (ok)
        f.default_level = level;
      else
        f.directives.push_back({std::string(part), base::LogLevel::Trace});
      continue;
    }
    const std::string_view name = base::trim_white_space(part.substr(0, eq));
    const LevelFilter level = parse_level(base::trim_white_space(part.substr(eq + 1)), ok);
    if (!name.empty() && ok) f.directives.push_back({std::string(name), level});
  }
  return f;
}

bool log_enabled(const LogFilter& filter, base::LogLevel level, std::string_view target) {
  const LogDirective* best = nullptr;
  for (const LogDirective& d : filter.directives)
    if (directive_matches(d.name, target) && (!best || d.name.size() >= best->name.size()))
      best = &d;
  return passes(best ? best->level : filter.default_level, level);
}

LevelFilter filter_max_level(const LogFilter& filter) {
  LevelFilter max = filter.default_level;
  for (const LogDirective& d : filter.directives)
    if (d.level && (!max || *d.level > *max)) max = d.level;
  return max;
}

std::string format_log_line(std::chrono::system_clock::time_point when, base::LogLevel level,
                            std::string_view thread, std::string_view target,
                            std::string_view message) {
  using namespace std::chrono;
  const auto ms = floor<milliseconds>(when);
  const auto days = floor<std::chrono::days>(ms);
  const year_month_day ymd{days};
  const hh_mm_ss hms{ms - days};
  if (message.ends_with('\n')) message.remove_suffix(1);
  std::string_view name = base::log_level_name(level);
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}Z {:<5} [{}] {}: {}\n",
                     int(ymd.year()), unsigned(ymd.month()), unsigned(ymd.day()),
                     hms.hours().count(), hms.minutes().count(), hms.seconds().count(),
                     hms.subseconds().count(), name, thread, target, message);
}

AppLogger::AppLogger(LogFilter filter, bool echo, Clock clock)
    : filter_(std::move(filter)), echo_(echo), clock_(std::move(clock)) {
  if (!clock_) clock_ = [] { return std::chrono::system_clock::now(); };
}

AppLogger::~AppLogger() {
  if (file_) std::fclose(file_);
}

void AppLogger::record(base::LogLevel level, std::string_view target, std::string_view message) {
  if (!log_enabled(filter_, level, target)) return;
  const std::string line =
      format_log_line(clock_(), level, base::current_thread_name(), target, message);
  if (echo_) std::fwrite(line.data(), 1, line.size(), stderr);
  std::lock_guard lock(mutex_);
  if (file_) {
    write_log_bytes(line);
  } else if (!closed_) {
    if (pending_.size() < EARLY_LOG_LINE_LIMIT)
      pending_.push_back(line);
    else if (dropped_ != UINT64_MAX)
      ++dropped_;
  }
}

void AppLogger::write_log_bytes(std::string_view line) {
  if (closed_ || !file_) return;
  std::uint64_t total = 0;
  if (__builtin_add_overflow(written_, line.size(), &total)) total = UINT64_MAX;
  std::string note;
  std::string_view out = line;
  if (total > limit_) {
    closed_ = true;
    note =
        fmt::format("log file reached {} bytes; later records go to standard error only\n", limit_);
    out = note;
  } else {
    written_ = total;
  }
  if (std::fwrite(out.data(), 1, out.size(), file_) != out.size() || std::fflush(file_) != 0) {
    std::fclose(file_);
    file_ = nullptr;
    closed_ = true;
  }
}

std::expected<std::string, std::string> AppLogger::open_log_file(const std::string& folder) {
  namespace fs = std::filesystem;
  std::lock_guard lock(mutex_);
  auto fail = [&](const std::string& why) -> std::expected<std::string, std::string> {
    pending_.clear();
    dropped_ = 0;
    closed_ = true;
    return std::unexpected(folder + ": " + why);
  };
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return fail(ec.message());
  const fs::path dir(folder);
  auto rotate = [&](const char* from, const char* to) {
    std::error_code rc;
    fs::rename(dir / from, dir / to, rc);
    return !rc || rc == std::errc::no_such_file_or_directory ? std::error_code{} : rc;
  };
  if (auto rc = rotate("tabulorix.1.log", "tabulorix.2.log")) return fail(rc.message());
  if (auto rc = rotate("tabulorix.log", "tabulorix.1.log")) return fail(rc.message());
  const std::string path = (dir / "tabulorix.log").string();
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return fail(std::strerror(errno));
  if (file_) std::fclose(file_);
  file_ = f;
  written_ = 0;
  closed_ = false;
  std::vector<std::string> lines = std::move(pending_);
  pending_.clear();
  for (const std::string& line : lines) write_log_bytes(line);
  if (dropped_ != 0) {
    write_log_bytes(fmt::format(
        "{} earlier log lines were dropped before the log file was opened\n", dropped_));
    dropped_ = 0;
  }
  return path;
}

void AppLogger::discard_early_log() {
  std::lock_guard lock(mutex_);
  pending_.clear();
  dropped_ = 0;
  closed_ = true;
}

std::size_t AppLogger::pending_lines() const {
  std::lock_guard lock(mutex_);
  return pending_.size();
}

void AppLogger::set_limit(std::uint64_t limit) {
  std::lock_guard lock(mutex_);
  limit_ = limit;
}

AppLogger* init_logging() {
  static std::atomic<bool> installed{false};
  if (installed.exchange(true)) return nullptr;
  std::string_view text = kDefaultLogFilter;
  const char* env = std::getenv("TABULORIX_LOG");
  if (env && !base::trim_white_space(env).empty()) text = env;
  // Lives for the whole process: threads may log until the very end.
  auto* logger = new AppLogger(parse_log_filter(text), true);
  base::set_log_sink(
      [logger](base::LogLevel level, std::string_view target, std::string_view message) {
        logger->record(level, target, message);
      });
  base::set_log_max_level(filter_max_level(logger->filter()));
  return logger;
}

}  // namespace tabulorix::app

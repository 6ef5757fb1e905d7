#include "base/log.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <mutex>

namespace base {
namespace {

std::mutex& sink_mutex() {
  static std::mutex m;
  return m;
}

LogSink& sink() {
  static LogSink s;
  return s;
}

// 0 = off, 1 + level otherwise.
std::atomic<int> g_max_level{1 + static_cast<int>(LogLevel::Trace)};

thread_local std::string t_thread_name;

}  // namespace

void set_log_max_level(std::optional<LogLevel> level) {
  g_max_level.store(level ? 1 + static_cast<int>(*level) : 0, std::memory_order_relaxed);
}
std::optional<LogLevel> log_max_level() {
  const int v = g_max_level.load(std::memory_order_relaxed);
  if (v == 0) return std::nullopt;
  return static_cast<LogLevel>(v - 1);
}
bool log_level_passes(LogLevel level) {
  return 1 + static_cast<int>(level) <= g_max_level.load(std::memory_order_relaxed);
}

void set_thread_name(std::string_view name) {
  t_thread_name = std::string(name);
  const std::string system_name(name.substr(0, 15));
  pthread_setname_np(pthread_self(), system_name.c_str());
}

std::string current_thread_name() {
  if (!t_thread_name.empty()) return t_thread_name;
  if (static_cast<pid_t>(::syscall(SYS_gettid)) == ::getpid()) return "main";
  return "?";
}

std::string_view log_level_name(LogLevel level) noexcept {
  switch (level) {
    case LogLevel::Error:
      return "ERROR";
    case LogLevel::Warn:
      return "WARN";
    case LogLevel::Info:
      return "INFO";
    case LogLevel::Debug:
      return "DEBUG";
    default:
      return "TRACE";
  }
}

void log(LogLevel level, std::string_view target, std::string_view message) {
  if (!log_level_passes(level)) return;
  std::lock_guard lock(sink_mutex());
  if (sink()) {
    sink()(level, target, message);
    return;
  }
  if (level <= LogLevel::Warn) {
    auto name = log_level_name(level);
    std::fprintf(stderr, "[%.*s] %.*s: %.*s\n", int(name.size()), name.data(), int(target.size()),
                 target.data(), int(message.size()), message.data());
  }
}

LogSink set_log_sink(LogSink s) {
  std::lock_guard lock(sink_mutex());
  LogSink old = std::move(sink());
  sink() = std::move(s);
  return old;
}

std::string escape_for_log(std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(s.size());
  for (unsigned char c : s) {
    if (c < 0x20 || c == 0x7F) {
      out += "\\x";
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

}  // namespace base

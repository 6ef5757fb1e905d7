#include "logger.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace tabulorix::app {
namespace {

namespace fs = std::filesystem;
using base::LogLevel;

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(LogFilter, DefaultAndDirectives) {
  const LogFilter def = parse_log_filter(kDefaultLogFilter);
  EXPECT_TRUE(log_enabled(def, LogLevel::Info, "tabulorix::control_server"));
  EXPECT_FALSE(log_enabled(def, LogLevel::Debug, "tabulorix::control_server"));
  EXPECT_FALSE(log_enabled(def, LogLevel::Info, "vexil_opc"));
  EXPECT_TRUE(log_enabled(def, LogLevel::Warn, "vexil_opc"));

  const LogFilter off = parse_log_filter("tabulorix*=info,tabulorix::nightly_session=off");
  EXPECT_FALSE(log_enabled(off, LogLevel::Error, "tabulorix::nightly_session"));
  EXPECT_TRUE(log_enabled(off, LogLevel::Info, "tabulorix::other"));

  const LogFilter plain = parse_log_filter("tabulorix");
  EXPECT_TRUE(log_enabled(plain, LogLevel::Trace, "tabulorix::a::b"));
  EXPECT_TRUE(log_enabled(plain, LogLevel::Trace, "tabulorix"));
  EXPECT_FALSE(log_enabled(plain, LogLevel::Trace, "tabulorix_interface"));
  EXPECT_FALSE(log_enabled(plain, LogLevel::Warn, "other"));
  EXPECT_TRUE(log_enabled(parse_log_filter("tabulorix*"), LogLevel::Trace, "tabulorix_interface"));

  const LogFilter ignored = parse_log_filter("x=verbose, =info ,a=b=c,DEBUG");
  EXPECT_TRUE(ignored.directives.empty());
  EXPECT_EQ(ignored.default_level, LogLevel::Debug);
  EXPECT_FALSE(log_enabled(parse_log_filter("off"), LogLevel::Error, "x"));
  EXPECT_EQ(filter_max_level(def), LogLevel::Info);
}

TEST(LogLine, Layout) {
  const auto when = std::chrono::sys_days{std::chrono::year{2026} / 1 / 2} + std::chrono::hours{3} +
                    std::chrono::minutes{4} + std::chrono::milliseconds{5678};
  EXPECT_EQ(format_log_line(when, LogLevel::Warn, "main", "tabulorix", "done\n"),
            "2026-01-02T03:04:05.678Z WARN  [main] tabulorix: done\n");
  EXPECT_EQ(format_log_line(when, LogLevel::Error, "?", "t", "two\n\n"),
            "2026-01-02T03:04:05.678Z ERROR [?] t: two\n\n");
}

class LogFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("tbx-logs-" + std::to_string(::getpid()));
    fs::remove_all(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  static AppLogger logger() {
    return AppLogger(parse_log_filter(kDefaultLogFilter), false,
                     [] { return std::chrono::system_clock::time_point{}; });
  }
  fs::path dir;
};

TEST_F(LogFolder, EarlyLinesAndRotation) {
  AppLogger log = logger();
  for (int i = 0; i < 513; ++i) log.record(LogLevel::Info, "tabulorix", "line");
  EXPECT_EQ(log.pending_lines(), 512u);
  fs::create_directories(dir);
  std::ofstream(dir / "tabulorix.log") << "previous";
  std::ofstream(dir / "tabulorix.1.log") << "older";
  auto path = log.open_log_file(dir.string());
  ASSERT_TRUE(path) << path.error();
  const std::string text = slurp(*path);
  EXPECT_TRUE(text.ends_with(
      "INFO  [main] tabulorix: line\n1 earlier log lines were dropped before the log file was "
      "opened\n"));
  EXPECT_EQ(slurp(dir / "tabulorix.1.log"), "previous");
  EXPECT_EQ(slurp(dir / "tabulorix.2.log"), "older");
}

TEST_F(LogFolder, CapNoteThenStandardErrorOnly) {
  AppLogger log = logger();
  ASSERT_TRUE(log.open_log_file(dir.string()));
  const std::string line = format_log_line({}, LogLevel::Warn, "main", "x", "y");
  log.set_limit(line.size() * 2);
  for (int i = 0; i < 4; ++i) log.record(LogLevel::Warn, "x", "y");
  EXPECT_EQ(slurp(dir / "tabulorix.log"), line + line + "log file reached " +
                                              std::to_string(line.size() * 2) +
                                              " bytes; later records go to standard error only\n");
}

TEST_F(LogFolder, DiscardKeepsNothing) {
  AppLogger log = logger();
  log.record(LogLevel::Warn, "x", "y");
  log.discard_early_log();
  log.record(LogLevel::Warn, "x", "y");
  EXPECT_EQ(log.pending_lines(), 0u);
}

}  // namespace
}  // namespace tabulorix::app

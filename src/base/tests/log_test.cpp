#include "base/log.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(ThreadNames, LongNamesStayWhole) {
  std::string seen;
  std::thread([&] {
    EXPECT_EQ(base::current_thread_name(), "?");
    base::set_thread_name("tabulorix-desktop-theme");
    seen = base::current_thread_name();
  }).join();
  EXPECT_EQ(seen, "tabulorix-desktop-theme");
  EXPECT_EQ(base::current_thread_name(), "main");
}

TEST(LogFrontEnd, MaximumLevelDropsRecordsEarly) {
  int records = 0;
  auto previous =
      base::set_log_sink([&](base::LogLevel, std::string_view, std::string_view) { ++records; });
  base::set_log_max_level(base::LogLevel::Warn);
  base::log_info("t", "dropped");
  base::log_warn("t", "kept");
  base::set_log_max_level(std::nullopt);
  base::log_error("t", "dropped");
  base::set_log_max_level(base::LogLevel::Trace);
  base::set_log_sink(std::move(previous));
  EXPECT_EQ(records, 1);
}

}  // namespace

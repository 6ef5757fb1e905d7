#include "tabulorix/engine/recording.h"

#include <gtest/gtest.h>

#include "tabulorix/engine/command_log.h"
#include "tabulorix/engine/tests/engine_fixture.h"

namespace tabulorix::engine {
namespace {

using namespace testing;

TEST(CommandLog, RedactionAndSizes) {
  EXPECT_EQ(recorded_params(json(
                R"({"cell":"A1","input":"x","password":"p","openPassword":"o","PasswordHash":"h",
                    "passwords":1,"nested":{"password":"kept"},"PASSWORD":2,"":3})")),
            json(R"({"cell":"A1","input":"x","PasswordHash":"h","passwords":1,
                     "nested":{"password":"kept"},"PASSWORD":2,"":3})"));
  EXPECT_EQ(recorded_params(json(R"(["password"])")), json(R"(["password"])"));
  EXPECT_EQ(encoded_entry_size("home.bold", json("{}")), 16u);
  EXPECT_EQ(encoded_entry_size("a\n", json(R"({"k":1.5})")), 5u + 9u + 3u);
  EXPECT_TRUE(history_entry_sizes({}).empty());
}

TEST(CommandLog, SnakeCaseKeys) {
  EXPECT_EQ(snake_case_keys(json(R"({"numFmt":1,"font":{"fontSize":2},"list":[{"aB":1}],
                                    "URL":3,"x":4,"aB":5,"tab_color":6})")),
            json(R"({"num_fmt":1,"font":{"font_size":2},"list":[{"aB":1}],"URL":3,"x":4,
                     "a_b":5,"tab_color":6})"));
  // Both become "num_fmt"; the greater source key wins.
  EXPECT_EQ(snake_case_keys(json(R"({"numFmt":1,"num_fmt":2})")), json(R"({"num_fmt":2})"));
}

TEST(CommandLog, TrimsByCountAndBytes) {
  CommandLog log;
  log.recording_start = 7000;
  for (int i = 0; i < 10'000; ++i) append_command_log(log, "t", json("{}"));
  EXPECT_EQ(log.entries.size(), 10'000u);
  append_command_log(log, "t", json("{}"));
  EXPECT_EQ(log.entries.size(), 5'000u);
  EXPECT_EQ(*log.recording_start, 1'999u);
  EXPECT_EQ(log.total, 5'000u * encoded_entry_size("t", json("{}")));

  EngineState e = new_engine_state();
  e.command_log = log;
  truncate_command_log(e, 10);
  EXPECT_EQ(e.command_log.entries.size(), 10u);
  EXPECT_EQ(e.command_log.total, 10u * encoded_entry_size("t", json("{}")));
  EXPECT_EQ(*e.command_log.recording_start, 10u);

  CommandLog big;
  std::string chunk(20 << 20, 'x');
  for (int i = 0; i < 4; ++i) append_command_log(big, "t", base::json::Value(chunk));
  // 80 MiB passed 64 MiB: trimmed to at most 32 MiB, never the newest.
  EXPECT_EQ(big.entries.size(), 1u);
  EXPECT_LE(big.total, kCommandLogKeptBytes);
}

TEST(Recording, ExecutorRecordsAndLogs) {
  EngineState e = new_engine_state();
  new_document(e);
  start_recording(e);
  ASSERT_TRUE(run(e, "test.set", R"({"cell":"B2","value":4,"password":"s"})"));
  ASSERT_TRUE(run(e, "test.toggle", "{}"));
  ASSERT_TRUE(run(e, "test.toggle", R"({"on":false})"));
  ASSERT_TRUE(run(e, "test.nested", R"({"depth":2})"));
  EXPECT_FALSE(run(e, "test.commitTwiceThenFail"));
  const auto& rec = *e.recording;
  ASSERT_EQ(rec.records.size(), 4u);  // the nested levels once, failures never
  EXPECT_EQ(rec.records[0].params, json(R"({"cell":"B2","value":4})"));
  EXPECT_EQ(rec.records[0].sheet_name, "Sheet1");
  EXPECT_EQ(rec.records[1].params, json(R"({"on":true})"));
  EXPECT_EQ(rec.records[2].params, json(R"({"on":false})"));
  EXPECT_EQ(rec.records[3].id, "test.nested");
  EXPECT_EQ(rec.record_numbers, (std::vector<std::uint64_t>{0, 1, 2, 3}));
  // The log takes every level, and no failure.
  EXPECT_EQ(e.command_log.entries.size(), 6u);
  EXPECT_EQ(e.command_log.entries[0].params, json(R"({"cell":"B2","value":4})"));
  // Read-only commands go nowhere.
  ASSERT_TRUE(run(e, "test.echo"));
  EXPECT_EQ(e.command_log.entries.size(), 6u);
  // A macro check's dry run keeps the log as it is.
  e.dry_run_depth = 1;
  ASSERT_TRUE(run(e, "test.set"));
  EXPECT_EQ(e.command_log.entries.size(), 6u);
}

TEST(Recording, LimitsRefuseAndCount) {
  MacroRecording rec;
  ActionRecord small;
  small.id = "t";
  small.params = json("{}");
  rec.records.resize(kMaxRecordedActions - 1);
  rec.record_numbers.resize(kMaxRecordedActions - 1);
  EXPECT_TRUE(record_action_history(rec, small));
  EXPECT_FALSE(record_action_history(rec, small));
  EXPECT_FALSE(record_action_history(rec, small));
  EXPECT_EQ(rec.dropped, 2u);

  MacroRecording bytes;
  ActionRecord large = small;
  large.params = base::json::Value(std::string(40 << 20, 'x'));
  EXPECT_TRUE(record_action_history(bytes, large));
  EXPECT_FALSE(record_action_history(bytes, large));
  EXPECT_EQ(bytes.dropped, 1u);
  // Once refused, even a small record is refused.
  EXPECT_FALSE(record_action_history(bytes, small));
  EXPECT_EQ(bytes.dropped, 2u);
  // A run log attaches to the last record, unless it does not fit.
  attach_run_log(bytes, {{"cell.set", json("{}")}});
  EXPECT_EQ(bytes.run_logs.size(), 1u);
  attach_run_log(bytes, {{"cell.set", base::json::Value(std::string(40 << 20, 'y'))}});
  EXPECT_EQ(bytes.run_logs.at(0)[0].second, json("{}"));

  base::json::Value out = json("{}");
  complete_toggle_params("python.output", out, json(R"({"output":"object"})"));
  EXPECT_EQ(out, json(R"({"mode":"object"})"));
}

TEST(Recording, RecentFunctions) {
  std::vector<std::string> recent = default_recent_functions();
  note_used_functions(recent, "cell.set", json(R"({"input":"=vlookup(A1,B:C,2)+\"SUM(\""})"));
  EXPECT_EQ(recent.front(), "VLOOKUP");
  EXPECT_EQ(recent.size(), 10u);
  note_used_functions(recent, "home.bold", json(R"~({"input":"=MAX(1)"})~"));
  EXPECT_EQ(recent.front(), "VLOOKUP");
}

}  // namespace
}  // namespace tabulorix::engine

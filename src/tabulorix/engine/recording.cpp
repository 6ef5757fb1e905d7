#include "tabulorix/engine/recording.h"

#include <atomic>
#include <limits>

#include "tabulorix/engine/engine_state.h"

namespace tabulorix::engine {

namespace {

std::atomic<std::uint64_t> g_next_recording_id{1};

std::uint64_t sat_add(std::uint64_t a, std::uint64_t b) {
  std::uint64_t r;
  return __builtin_add_overflow(a, b, &r) ? std::numeric_limits<std::uint64_t>::max() : r;
}

std::uint64_t record_size(const ActionRecord& record) {
  auto text = json::action_record_json(record);
  return text ? text->size() : 0;
}

}  // namespace

void start_recording(EngineState& engine) {
  MacroRecording r;
  r.id = g_next_recording_id.fetch_add(1, std::memory_order_relaxed);
  engine.recording = std::move(r);
}

bool record_action_history(MacroRecording& recording, ActionRecord record) {
  if (recording.dropped != 0 || recording.records.size() >= kMaxRecordedActions) {
    if (recording.dropped != UINT64_MAX) ++recording.dropped;
    return false;
  }
  std::uint64_t total = sat_add(recording.total_bytes, record_size(record));
  if (total > kMaxRecordingBytes) {
    recording.dropped = 1;
    return false;
  }
  recording.total_bytes = total;
  recording.records.push_back(std::move(record));
  recording.record_numbers.push_back(recording.next_record_number);
  if (recording.next_record_number != UINT64_MAX) ++recording.next_record_number;
  return true;
}

void attach_run_log(MacroRecording& recording, RunLog log) {
  if (recording.records.empty()) return;
  std::uint64_t total = sat_add(recording.total_bytes, json::recorded_values_json(log).size());
  if (total > kMaxRecordingBytes) return;
  recording.total_bytes = total;
  recording.run_logs[recording.records.size() - 1] = std::move(log);
}

void complete_toggle_params(std::string_view id, base::json::Value& recorded,
                            const base::json::Value& result) {
  auto* params = recorded.as_object();
  const auto* res = result.as_object();
  if (!params || !res) return;
  const char* key = id == "python.output" ? "mode" : "on";
  const base::json::Value* produced = res->find(id == "python.output" ? "output" : "on");
  if (!produced) return;
  bool fits =
      id == "python.output" ? produced->as_string() != nullptr : produced->as_bool() != nullptr;
  if (!fits) return;
  const base::json::Value* current = params->find(key);
  if (current && !current->is_null()) return;
  params->set(key, *produced);
}

void drop_recorded_actions(MacroRecording& recording, std::uint64_t document, std::uint64_t from) {
  std::vector<ActionRecord> records;
  std::vector<std::uint64_t> numbers;
  std::map<std::size_t, RunLog> logs;
  std::uint64_t total = 0;
  for (std::size_t i = 0; i < recording.records.size(); ++i) {
    bool numbered = i < recording.record_numbers.size();
    if (recording.records[i].doc == document && numbered && recording.record_numbers[i] >= from)
      continue;
    std::size_t at = records.size();
    total = sat_add(total, record_size(recording.records[i]));
    if (auto it = recording.run_logs.find(i); it != recording.run_logs.end()) {
      total = sat_add(total, json::recorded_values_json(it->second).size());
      logs[at] = std::move(it->second);
    }
    records.push_back(std::move(recording.records[i]));
    if (numbered) numbers.push_back(recording.record_numbers[i]);
  }
  recording.records = std::move(records);
  recording.record_numbers = std::move(numbers);
  recording.run_logs = std::move(logs);
  recording.total_bytes = total;
}

}  // namespace tabulorix::engine

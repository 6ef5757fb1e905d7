#pragma once
// The macro recording: one ActionRecord per successful recordable top-level command while
// `macro.record` records, bounded to 100,000 records and 64 MiB of serialised records and run
// logs. Once one record is refused every later one is refused too and counted in `dropped`.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tabulorix/engine/command_types.h"
#include "tabulorix/json/action_record.h"

namespace tabulorix::engine {

// The engine's selection and recorded actions are the JSON format's records.
using json::ActionRecord;
using json::NamedValues;
using json::Selection;

// The steps a macro or script run executed: (command id, parameters).
using RunLog = NamedValues;

inline constexpr std::size_t kMaxRecordedActions = 100'000;
inline constexpr std::uint64_t kMaxRecordingBytes = 67'108'864;

struct MacroRecording {
  std::vector<ActionRecord> records;
  std::vector<std::uint64_t> record_numbers;
  std::uint64_t next_record_number = 0;
  std::uint64_t dropped = 0;
  std::uint64_t total_bytes = 0;
  std::map<std::size_t, RunLog> run_logs;  // by record index
  std::uint64_t id = 0;
};

// Replaces the engine's recording with an empty one under a new process-wide recording id.
void start_recording(EngineState& engine);
bool record_action_history(MacroRecording& recording, ActionRecord record);
void attach_run_log(MacroRecording& recording, RunLog log);
// A toggle run without an explicit state records the state it produced.
void complete_toggle_params(std::string_view id, base::json::Value& recorded,
                            const base::json::Value& result);
// Removes the actions of `document` recorded at or after record number `from`; recounts bytes.
void drop_recorded_actions(MacroRecording& recording, std::uint64_t document, std::uint64_t from);

}  // namespace tabulorix::engine

#pragma once
// Opening, saving, closing and creating workbooks straight through the readers and writers, for
// an engine whose catalogue does not carry the file commands. Packages (.xlsx, .xlsm) and JSON
// workbooks open and save; the sample "sales" is a small package kept with the application.

#include <optional>
#include <string>
#include <string_view>

#include "base/json/value.h"
#include "tabulorix/engine/engine_state.h"

namespace tabulorix::interface {

// Files larger than this are refused before they are read.
inline constexpr std::uint64_t kMaxOpenFileBytes = 2ull << 30;

// Runs "file.open", "file.save", "file.saveAs", "file.close" or "file.new"; none for other ids.
std::optional<std::expected<base::json::Value, std::string>> run_file_bridge(
    engine::EngineState& engine, std::string_view id, const base::json::Value& args);

// Where the sample workbooks live (the application sets it at start-up).
void set_sample_folder(std::string folder);

// Writes the bytes to a temporary file beside `path`, flushes it to disk and renames it over
// `path`, so a failed write never leaves half a file in place of the old one.
std::expected<void, std::string> atomic_write(const std::string& path, std::string_view bytes);

}  // namespace tabulorix::interface

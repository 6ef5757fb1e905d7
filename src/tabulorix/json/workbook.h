#pragma once
// The JSON workbook file: the `Workbook` record (19 keys, 11 required, object or array form), the
// open that finishes a read workbook, the writer in its two modes and the save entry.
//
// The writer streams the record in declaration order, leaving out `show_objects` when All,
// `remove_personal_info` when false, `view` when it is the default view, `structure_password`
// when none, `phonetics` when empty, `csv_delimiter` when none and `macros` when the workbook has
// no macros; `vba_project` is always written (null when none). When the workbook keeps macros of a
// newer stored format, the whole workbook is built as a value instead, the kept macros appended
// to `macros`, and printed: every object then lists its keys in byte order and 32-bit floats
// appear widened.

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/reader.h"
#include "base/json/record.h"
#include "base/json/value.h"
#include "base/json/writer.h"
#include "tabulorix/model/workbook.h"

namespace tabulorix::json {

// ---- Reading ----

// One `Workbook` at the reader's position. `macros` (any value; null is none, an array its
// elements, anything else one value) lands in the workbook's `macro_values` unread.
std::expected<model::Workbook, base::json::JsonError> json_read_workbook(base::json::Reader& r);

// A workbook opened from a JSON file, with the notices for the user.
struct JsonWorkbookOpen {
  model::Workbook workbook;
  std::vector<std::string> notices;
};

// Reads the file's bytes and finishes the workbook: the style index rebuilt, an empty sheet list
// replaced by a new workbook (keeping only the stored macro values), the cells outside the grid
// dropped with one notice naming `file_name`, then the stored macros loaded. A read error is the
// whole message: "not a Tabulorix JSON workbook: " and the error with its position.
std::expected<JsonWorkbookOpen, std::string> open_workbook_json(std::string_view bytes,
                                                                std::string_view file_name);

// ---- Writing ----

// Appends the `Workbook` object in the stream mode (keys in declaration order).
base::json::Status json_write_workbook_pretty(base::json::Writer& w,
                                              const model::Workbook& workbook);
// The file's text: the stream mode without kept macros, else the value mode with `kept` appended
// under `key` after the workbook's own macros. No line break follows the closing brace.
std::expected<std::string, base::json::JsonError> write_workbook_json(
    const model::Workbook& workbook, std::string_view key, std::span<const base::json::Value> kept);
// The whole workbook as one value, with the omissions of the stream mode.
base::json::ValueResult workbook_to_json_value(const model::Workbook& workbook);

// The bytes of a JSON workbook file, or the message for the user: every macro must pass the size
// check first (the first failure is the result); the kept macros of a newer format are written
// back.
std::expected<std::string, std::string> save_workbook_json(const model::Workbook& workbook);

// Two workbooks hold the same content in every key the file stores (sheets by their content),
// and the same stored, pending and kept macros.
bool workbook_content_equal(const model::Workbook& a, const model::Workbook& b);

}  // namespace tabulorix::json

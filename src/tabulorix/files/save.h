#pragma once
// Turning a workbook into the bytes of one file format, chosen by the target path's extension, and
// the delimited-text export. The workbook passed in is never changed. Errors are the user's
// sentences; nothing here touches the disk (base/fs.h writes the bytes).

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/value.h"
#include "tabulorix/core/date.h"
#include "tabulorix/files/open.h"
#include "tabulorix/model/workbook.h"

namespace tabulorix::files {

using SaveResult = std::expected<std::vector<std::uint8_t>, std::string>;

// Exports of text stop here: one buffer of that size is the most a save may build.
inline constexpr std::uint64_t kMaxCsvBytes = 536'870'912;

// Data a package needs stored in the workbook first (the engine's macros and form-control
// actions): none for no change, a changed copy, or the user's sentence.
using PackagePreparation = std::function<std::expected<std::optional<model::Workbook>, std::string>(
    const model::Workbook&)>;

// The encoder of one kind; `path` only names the package flavour and the file name.
SaveResult workbook_to_file_bytes(const model::Workbook& workbook, std::string_view path,
                                  FileKind kind, const PackagePreparation& prepare = {});
// The kind from the path's extension; "{name}: unknown file format. Save as .xlsx, .csv, .tsv,
// .json or .html." without one.
SaveResult encode_workbook_for_path(const model::Workbook& workbook, std::string_view path,
                                    const PackagePreparation& prepare = {});

// How a cell becomes a field.
enum class CsvMode : std::uint8_t { Displayed, Values };

// A1 to the used range's far corner, fields joined by `separator` (a character U+0001..U+00FF;
// 0 means ','), every row ending CR LF. The error is the sentence "the CSV would be …".
std::expected<std::string, std::string> write_csv(const model::Workbook& workbook,
                                                  const model::Sheet& sheet, std::uint8_t separator,
                                                  std::uint64_t cap, CsvMode mode);
// The active sheet under the 512 MiB cap, the error behind "the file is too large: "; an invalid
// active sheet gives empty bytes. Values mode uses the workbook's delimiter, else ','.
std::expected<std::string, std::string> csv_of_active_sheet(const model::Workbook& workbook,
                                                            std::uint8_t separator, CsvMode mode);

// "2024-01-01T18:00:00", "12:00:00.250" or "1900-02-29".
std::string iso_datetime_text(const core::DateParts& parts, bool shows_date, bool shows_time);

}  // namespace tabulorix::files

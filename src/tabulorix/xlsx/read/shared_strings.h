#pragma once
// The shared-string part, streamed one "si" at a time: the texts cells of type "s" refer to, and
// the phonetic readings attached to some of them.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "tabulorix/model/workbook.h"
#include "tabulorix/xlsx/read/package.h"

namespace tabulorix::xlsx {

inline constexpr std::size_t kMaxSharedStrings = 4'000'000;  // bounds the table's memory

// Fills the context's table and phonetic records from the workbook's sharedStrings part. Only a
// read error of the part and the string limit end the open; damage keeps what came before it.
std::expected<void, XlsxReadError> read_shared_strings(XlsxReader& context,
                                                       const RelList& workbook_relationships);

// The item's text: its "t" children and those of its runs, escapes decoded.
std::string shared_string_text(const XlsxElement& si);

struct PhoneticData {
  std::vector<model::PhoneticRun> runs;
  std::optional<model::PhoneticProps> props;
};
// The readings that fit the base text (offsets in UTF-16 units) and the optional properties.
PhoneticData read_phonetic_runs(const XlsxElement& si, std::string_view base_text);

}  // namespace tabulorix::xlsx

#pragma once
// The binary shared-string part: BrtBeginSst with its two counts, one item per BrtSSTItem, and
// BrtEndSst. Read strictly; items keep only their plain text.

#include <expected>
#include <vector>

#include "vexil/xlsx/error.h"
#include "vexil/xlsx/limits.h"
#include "vexil/xlsx/package.h"
#include "vexil/xlsx/rich_text.h"
#include "vexil/xlsx/xlsb/stream.h"

namespace vexil::xlsx {

// The list grows as items arrive: a forged count never reserves memory.
std::expected<std::vector<XlsxRichText>, XlsxError> xlsb_read_shared_strings(
    XlsbBytes bytes, const ReadLimits& limits, XlsbReadTally& tally, ReaderNotices& warnings);

}  // namespace vexil::xlsx

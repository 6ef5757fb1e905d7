#pragma once
// A never-failing check, for format sniffing, of whether a buffer is a compound file holding an
// entry of a given name. It scans the directory sectors without opening the file, and when they
// cannot be walked it searches the raw bytes for the UTF-16LE name.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vexil/cfb/read.h"

namespace vexil::cfb {

// Whether an entry named `name` (cfb_compare_names order) is present; only
// limits.max_directory_entries is used.
bool cfb_probe_stream_name(std::span<const std::uint8_t> bytes, std::string_view name,
                           CfbLimits limits);

// The names of every named record in the directory sectors, in every storage and unreachable
// ones too; none when the directory cannot be walked.
std::optional<std::vector<std::string>> cfb_scan_entry_names(std::span<const std::uint8_t> bytes,
                                                             CfbLimits limits);

}  // namespace vexil::cfb

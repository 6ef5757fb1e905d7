#pragma once
// Links to other workbooks follow a save into another folder: relative link paths of kept
// external-link parts are rewritten to name the same files from the new folder.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tabulorix/model/workbook.h"

namespace tabulorix::xlsx {

struct NormalizedPath {
  std::string root;  // the prefix as written, then one "\" (or "/" for a POSIX root)
  std::vector<std::string> parts;
  bool operator==(const NormalizedPath&) const = default;
};

// Windows absolute paths (drive, UNC, device and verbatim prefixes), and on POSIX builds a
// leading "/"; "." and ".." resolved by text alone. None for a relative path.
std::optional<NormalizedPath> normalize_absolute_path(std::string_view path);

// A copy of the workbook whose kept external-link targets name the same files from
// `new_folder`; none when nothing changes.
std::optional<model::Workbook> rebase_external_link_paths(const model::Workbook& wb,
                                                          std::string_view new_folder);

}  // namespace tabulorix::xlsx

#pragma once
// Writes a workbook as the bytes of an Office Open XML package (.xlsx, .xlsm, .xltx, .xltm).
// The writer never touches disk and never reads the clock: the same workbook gives the same
// bytes on every save.

#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tabulorix/model/workbook.h"
#include "tabulorix/xlsx/read/part_xml.h"

namespace tabulorix::xlsx {

enum class PackageKind : std::uint8_t { StandardWorkbook, MacroWorkbook, Template, MacroTemplate };

// The kind a save path names by its extension; anything unknown is a standard workbook.
PackageKind package_kind_of_path(std::string_view path);

struct WriteCallbacks {
  std::function<bool(std::string_view)> is_known_function;  // empty: every function is known
  // Threads that deflate finished parts: 0 takes one per core, 1 deflates on the caller's
  // thread. The bytes are the same whatever the number.
  std::size_t threads = 0;
  // Rows printed together as one unit of work (a whole sheet when above its last row). The
  // bytes do not depend on it either.
  std::uint32_t rows_per_block = 8192;
};

struct WrittenPackage {
  std::vector<std::uint8_t> bytes;
  std::vector<std::string> notices;  // what the file type could not hold
};

std::expected<WrittenPackage, XlsxReadError> write_workbook_package(
    const model::Workbook& workbook, PackageKind kind, std::string_view file_name,
    const WriteCallbacks& callbacks = {});

// Sheet ids of one save: stored ids survive while unique, the rest take the smallest free ids.
struct SheetIdAllocator {
  std::vector<std::uint32_t> stored;  // sorted
  std::vector<std::uint32_t> given;   // sorted
  std::uint32_t counter = 1;
};
SheetIdAllocator new_sheet_id_allocator(const model::Workbook& workbook);
std::uint32_t allocate_sheet_id(SheetIdAllocator& allocator, std::uint32_t stored);

// "$A$1:$B$2", "$1:$3", "$A:$B" or "$C$5".
std::string range_to_absolute_a1(const core::RangeRef& range);

}  // namespace tabulorix::xlsx

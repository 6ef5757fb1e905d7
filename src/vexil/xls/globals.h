#pragma once
// xls_read_workbook: decrypts a FilePass-protected stream, reads the workbook globals, every
// worksheet substream, completes each sheet (shared and array formulas, pictures, comments),
// resolves the defined names and returns the read workbook, or the first error.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vexil/xls/formula.h"
#include "vexil/xls/stream.h"
#include "vexil/xls/workbook.h"

namespace vexil::xls {

inline constexpr std::size_t kMaxSheets = 4096;
inline constexpr std::size_t kMaxNames = 65536;
inline constexpr std::size_t kMaxExternNames = 65536;
inline constexpr std::uint32_t kMaxSharedStrings = 4'000'000;
inline constexpr std::uint32_t kMaxSharedExpansions = 262'144;
inline constexpr std::size_t kMaxSharedFormulaChars = 8192;
inline constexpr std::size_t kMaxPictures = 65536;

struct XlsNameRecord {
  std::string name;
  std::vector<std::uint8_t> formula;
  std::vector<std::uint8_t> extra;
  bool builtin = false;
  std::uint8_t builtin_code = 0;
  std::uint16_t sheet_index = 0;  // 1-based BOUNDSHEET index; 0 for the workbook
  bool hidden = false;
  bool function_or_macro = false;
};

// `password`: the caller's (UTF-8), or none to try the format's default password.
XlsResult<XlsWorkbook> xls_read_workbook(std::span<const std::uint8_t> stream,
                                         std::optional<std::string_view> password,
                                         XlsReadLimits& limits);
// The same with the warning list owned by the caller, so it outlives a failed read.
XlsResult<XlsWorkbook> xls_read_workbook(std::span<const std::uint8_t> stream,
                                         std::optional<std::string_view> password,
                                         XlsReadLimits& limits, XlsWarnings& warnings);

XlsResult<std::vector<base::SharedText>> xls_read_sst(RecordCursor& cursor, XlsReadLimits& limits);
XlsResult<XlsNameRecord> xls_read_name_record(RecordCursor& cursor);

}  // namespace vexil::xls

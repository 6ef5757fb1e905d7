#pragma once
// An Office Open XML workbook package (.xlsx, .xlsm) read into the model with the list of reader
// notices. Only package-level failures and TooLarge end a read; a sheet, a part or some data
// that cannot be read becomes a notice and the read goes on.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/hash.h"
#include "tabulorix/model/workbook.h"
#include "tabulorix/xlsx/read/package.h"
#include "vexil/decrypt/error.h"

namespace tabulorix::xlsx {

inline constexpr std::size_t kMaxSheets = 4096;  // a workbook part must not fan out without bound

struct WorkbookRead {
  model::Workbook workbook;
  std::vector<std::string> notices;
};

std::expected<WorkbookRead, XlsxReadError> read_workbook_package(
    std::span<const std::uint8_t> bytes, const ReadOptions& options = {});

// The sheet names given out in one read, ASCII lower-cased, and per name stem the next number.
struct SheetNameRegister {
  base::FlatSet<std::string> names;
  base::FlatMap<std::string, std::uint64_t> next_number;
};
// The name a sheet enters the workbook under: forbidden characters dropped, at most 31
// characters, "Sheet{index + 1}" when blank, " (n)" added when the name is taken.
std::string unique_sheet_name(SheetNameRegister& register_, std::string_view proposed,
                              std::size_t element_index);

// The open layer's view of a decryption failure.
struct OpenDecryptError {
  enum class Kind : std::uint8_t { WrongPassword, UnsupportedEncryption, Damaged };
  Kind kind = Kind::Damaged;
  std::string text;  // the scheme for UnsupportedEncryption, the detail for Damaged
  friend bool operator==(const OpenDecryptError&, const OpenDecryptError&) = default;
};
OpenDecryptError map_decrypt_error(const vexil::decrypt::DecryptError& error);

}  // namespace tabulorix::xlsx

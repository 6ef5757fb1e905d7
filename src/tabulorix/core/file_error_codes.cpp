#include "tabulorix/core/file_error_codes.h"

#include <array>

namespace tabulorix::core {

namespace {

constexpr std::array<std::string_view, kFileErrorCodeCount> kFileLiterals{
    "#NULL!",        "#DIV/0!", "#VALUE!", "#REF!",     "#NAME?",   "#NUM!",  "#N/A",
    "#GETTING_DATA", "#SPILL!", "#CALC!",  "#BLOCKED!", "#PYTHON!", "#BUSY!", "#TIMEOUT!",
};

}  // namespace

std::optional<std::string_view> file_error_literal(std::uint8_t code) noexcept {
  if (code >= kFileLiterals.size()) return std::nullopt;
  return kFileLiterals[code];
}

std::optional<ErrorKind> error_kind_from_file_code(std::uint8_t code) noexcept {
  auto lit = file_error_literal(code);
  return lit ? parse_error_literal(*lit) : std::nullopt;
}

std::uint8_t file_error_code(ErrorKind kind) noexcept {
  const std::string_view lit = error_literal(kind);
  for (std::uint8_t i = 0; i < kFileLiterals.size(); ++i) {
    if (kFileLiterals[i] == lit) return i;
  }
  return kNoFileErrorCode;
}

}  // namespace tabulorix::core

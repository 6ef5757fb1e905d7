#include "tabulorix/core/file_error_codes.h"

#include "base/file_tables.h"

namespace tabulorix::core {

namespace {
constexpr const auto& kFileLiterals = base::kFileErrorLiterals;
static_assert(kFileLiterals.size() == kFileErrorCodeCount);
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

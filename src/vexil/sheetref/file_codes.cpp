#include "vexil/sheetref/file_codes.h"

#include "base/file_tables.h"
#include "base/unicode.h"

namespace vexil::sheetref {

std::uint8_t sheetref_error_code(std::string_view text) noexcept {
  for (std::size_t i = 0; i < base::kFileErrorLiterals.size(); ++i)
    if (base::ascii_eq_ignore_case(text, base::kFileErrorLiterals[i]))
      return static_cast<std::uint8_t>(i);
  return kNoErrorCode;
}

}  // namespace vexil::sheetref

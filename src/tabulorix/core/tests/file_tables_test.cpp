#include <gtest/gtest.h>

#include "tabulorix/core/file_error_codes.h"

namespace tabulorix::core {
namespace {

TEST(FileErrorCodeTest, MapsToErrorKindByLiteral) {
  const ErrorKind by_code[] = {
      ErrorKind::Null,  ErrorKind::Div0,    ErrorKind::Value,   ErrorKind::Ref,
      ErrorKind::Name,  ErrorKind::Num,     ErrorKind::NA,      ErrorKind::GettingData,
      ErrorKind::Spill, ErrorKind::Calc,    ErrorKind::Blocked, ErrorKind::Python,
      ErrorKind::Busy,  ErrorKind::Timeout,
  };
  static_assert(std::size(by_code) == kFileErrorCodeCount);
  for (std::uint8_t code = 0; code < kFileErrorCodeCount; ++code) {
    EXPECT_EQ(error_kind_from_file_code(code), by_code[code]) << int(code);
    EXPECT_EQ(file_error_code(by_code[code]), code) << int(code);
    EXPECT_EQ(file_error_literal(code), error_literal(by_code[code]));
  }
  EXPECT_EQ(file_error_code(ErrorKind::Circ), kNoFileErrorCode);
  EXPECT_EQ(error_kind_from_file_code(14), std::nullopt);
  EXPECT_EQ(error_kind_from_file_code(kNoFileErrorCode), std::nullopt);
}

}  // namespace
}  // namespace tabulorix::core

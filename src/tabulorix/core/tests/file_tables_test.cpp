#include <gtest/gtest.h>

#include "tabulorix/core/builtin_formats.h"
#include "tabulorix/core/file_error_codes.h"

namespace tabulorix::core {
namespace {

TEST(BuiltinNumberFormatTest, Table) {
  struct Case {
    std::uint16_t id;
    std::string_view code;
  };
  const Case known[] = {
      {0, "General"},
      {5, R"("$"#,##0_);\("$"#,##0\))"},
      {13,
       "# ?"
       "?/??"},  // split so the compiler sees no trigraph
      {14, "m/d/yyyy"},
      {22, "m/d/yyyy h:mm"},
      {37, "#,##0 ;(#,##0)"},
      {41, R"(_(* #,##0_);_(* \(#,##0\);_(* "-"_);_(@_))"},
      {44, R"(_("$"* #,##0.00_);_("$"* \(#,##0.00\);_("$"* "-"??_);_(@_))"},
      {46, "[h]:mm:ss"},
      {49, "@"},
  };
  for (const Case& c : known) EXPECT_EQ(builtin_number_format_code(c.id), c.code) << c.id;
  int defined = 0;
  for (std::uint32_t id = 0; id <= 0xFFFF; ++id) {
    const bool has = builtin_number_format_code(static_cast<std::uint16_t>(id)).has_value();
    defined += has;
    EXPECT_EQ(has, id <= 22 || (id >= 37 && id <= 49)) << id;
  }
  EXPECT_EQ(defined, 36);
}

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

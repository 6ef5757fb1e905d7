#include "base/file_tables.h"

#include <gtest/gtest.h>

namespace base {
namespace {

TEST(BuiltinNumberFormatTest, Table) {
  struct Case {
    std::uint32_t id;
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
    const bool has = builtin_number_format_code(id).has_value();
    defined += has;
    EXPECT_EQ(has, id <= 22 || (id >= 37 && id <= 49)) << id;
  }
  EXPECT_EQ(defined, 36);
  EXPECT_FALSE(builtin_number_format_code(0xFFFF'FFFFu));
}

}  // namespace
}  // namespace base

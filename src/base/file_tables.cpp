#include "base/file_tables.h"

namespace base {
namespace {

constexpr std::array<std::string_view, 23> kLow{
    "General",
    "0",
    "0.00",
    "#,##0",
    "#,##0.00",
    R"("$"#,##0_);\("$"#,##0\))",
    R"("$"#,##0_);[Red]\("$"#,##0\))",
    R"("$"#,##0.00_);\("$"#,##0.00\))",
    R"("$"#,##0.00_);[Red]\("$"#,##0.00\))",
    "0%",
    "0.00%",
    "0.00E+00",
    "# ?/?",
    "# ?"
    "?/??",  // split so the compiler sees no trigraph
    "m/d/yyyy",
    "d-mmm-yy",
    "d-mmm",
    "mmm-yy",
    "h:mm AM/PM",
    "h:mm:ss AM/PM",
    "h:mm",
    "h:mm:ss",
    "m/d/yyyy h:mm",
};

// Ids 37 to 49.
constexpr std::array<std::string_view, 13> kHigh{
    "#,##0 ;(#,##0)",
    "#,##0 ;[Red](#,##0)",
    "#,##0.00;(#,##0.00)",
    "#,##0.00;[Red](#,##0.00)",
    R"(_(* #,##0_);_(* \(#,##0\);_(* "-"_);_(@_))",
    R"(_("$"* #,##0_);_("$"* \(#,##0\);_("$"* "-"_);_(@_))",
    R"(_(* #,##0.00_);_(* \(#,##0.00\);_(* "-"??_);_(@_))",
    R"(_("$"* #,##0.00_);_("$"* \(#,##0.00\);_("$"* "-"??_);_(@_))",
    "mm:ss",
    "[h]:mm:ss",
    "mmss.0",
    "##0.0E+0",
    "@",
};

}  // namespace

std::optional<std::string_view> builtin_number_format_code(std::uint32_t id) noexcept {
  if (id < kLow.size()) return kLow[id];
  if (id >= 37 && id < 37 + kHigh.size()) return kHigh[id - 37];
  return std::nullopt;
}

}  // namespace base

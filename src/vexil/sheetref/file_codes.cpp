#include "vexil/sheetref/file_codes.h"

#include <array>
#include <utility>

#include "base/unicode.h"

namespace vexil::sheetref {
namespace {

constexpr std::array<std::pair<std::uint32_t, std::string_view>, 36> kBuiltinFormats = {{
    {0, "General"},
    {1, "0"},
    {2, "0.00"},
    {3, "#,##0"},
    {4, "#,##0.00"},
    {5, R"("$"#,##0_);\("$"#,##0\))"},
    {6, R"("$"#,##0_);[Red]\("$"#,##0\))"},
    {7, R"("$"#,##0.00_);\("$"#,##0.00\))"},
    {8, R"("$"#,##0.00_);[Red]\("$"#,##0.00\))"},
    {9, "0%"},
    {10, "0.00%"},
    {11, "0.00E+00"},
    {12, "# ?/?"},
    {13, "# ?\?/?\?"},
    {14, "m/d/yyyy"},
    {15, "d-mmm-yy"},
    {16, "d-mmm"},
    {17, "mmm-yy"},
    {18, "h:mm AM/PM"},
    {19, "h:mm:ss AM/PM"},
    {20, "h:mm"},
    {21, "h:mm:ss"},
    {22, "m/d/yyyy h:mm"},
    {37, "#,##0 ;(#,##0)"},
    {38, "#,##0 ;[Red](#,##0)"},
    {39, "#,##0.00;(#,##0.00)"},
    {40, "#,##0.00;[Red](#,##0.00)"},
    {41, R"(_(* #,##0_);_(* \(#,##0\);_(* "-"_);_(@_))"},
    {42, R"(_("$"* #,##0_);_("$"* \(#,##0\);_("$"* "-"_);_(@_))"},
    {43, R"(_(* #,##0.00_);_(* \(#,##0.00\);_(* "-"??_);_(@_))"},
    {44, R"(_("$"* #,##0.00_);_("$"* \(#,##0.00\);_("$"* "-"??_);_(@_))"},
    {45, "mm:ss"},
    {46, "[h]:mm:ss"},
    {47, "mmss.0"},
    {48, "##0.0E+0"},
    {49, "@"},
}};

// Position = file code.
constexpr std::array<std::string_view, 14> kErrorLiterals = {
    "#NULL!",        "#DIV/0!", "#VALUE!", "#REF!",     "#NAME?",   "#NUM!",  "#N/A",
    "#GETTING_DATA", "#SPILL!", "#CALC!",  "#BLOCKED!", "#PYTHON!", "#BUSY!", "#TIMEOUT!",
};

}  // namespace

std::optional<std::string_view> builtin_number_format_code(std::uint32_t id) noexcept {
  for (const auto& [key, code] : kBuiltinFormats)
    if (key == id) return code;
  return std::nullopt;
}

std::uint8_t sheetref_error_code(std::string_view text) noexcept {
  for (std::size_t i = 0; i < kErrorLiterals.size(); ++i)
    if (base::ascii_eq_ignore_case(text, kErrorLiterals[i])) return static_cast<std::uint8_t>(i);
  return kNoErrorCode;
}

}  // namespace vexil::sheetref

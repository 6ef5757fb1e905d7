// Conditional formats and data validations: the input is a worksheet element whose children
// are read as rules (base elements, then the extension list). What was read is written back and
// read again: the writer's text must parse, and must give as many rules and validations.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "tabulorix/xlsx/read/part_xml.h"
#include "tabulorix/xlsx/read/sheet_rules.h"
#include "tabulorix/xlsx/write/rules_writer.h"

namespace {

using namespace tabulorix;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto root = xlsx::xlsx_parse_xml(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!root) return 0;
  model::Style bold;
  bold.font.bold = true;
  const model::Style dxfs[] = {model::Style{}, bold};
  vexil::xlsx::ReaderNotices notices;
  xlsx::RuleReadContext read{dxfs, {}, nullptr, &notices, 0, {}};
  model::Sheet sheet = model::new_sheet("S");
  xlsx::read_sheet_rules(read, root->children, sheet);

  xlsx::DxfList written_dxfs;
  xlsx::NumFmtRegistry formats;
  std::uint32_t x14 = 0;
  xlsx::RuleWriteContext write{written_dxfs, formats, x14};
  std::string x14_rules;
  std::string text =
      "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">" +
      xlsx::write_sheet_rules(sheet, write, x14_rules);
  if (!x14_rules.empty())
    text +=
        "<extLst><ext uri=\"{78C0D931-6437-407d-A8EE-F0AAD7539E65}\" "
        "xmlns:x14=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/main\">"
        "<x14:conditionalFormattings>" +
        x14_rules + "</x14:conditionalFormattings></ext></extLst>";
  text += "</worksheet>";
  auto again = xlsx::xlsx_parse_xml(text);
  if (!again) std::abort();
  vexil::xlsx::ReaderNotices notices2;
  xlsx::RuleReadContext reread{written_dxfs, {}, nullptr, &notices2, 0, {}};
  model::Sheet back = model::new_sheet("S");
  xlsx::read_sheet_rules(reread, again->children, back);
  std::size_t with_ranges = 0;
  for (const auto& f : sheet.cond_formats) with_ranges += f.ranges.empty() ? 0 : 1;
  if (back.cond_formats.size() != with_ranges) std::abort();
  if (back.validations.size() != sheet.validations.size()) std::abort();
  return 0;
}

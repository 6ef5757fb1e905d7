#include "tabulorix/xlsx/read/rich_values.h"

#include <charconv>

#include "base/unicode.h"

namespace tabulorix::xlsx {
namespace {

constexpr std::string_view kRichValueExtension = "{3E2802C4-A4D2-4D8B-9148-E3BE6C30E623}";

std::optional<std::uint32_t> parse_u32(std::string_view text) {
  text = base::trim_white_space(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  for (const char c : text)
    if (!base::ascii_is_digit(c)) return std::nullopt;
  std::uint32_t v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return v;
}

std::optional<std::uint32_t> block_index(const XlsxElement& bk) {
  const XlsxElement* ext_list = xlsx_child(bk, "extLst");
  if (!ext_list) return std::nullopt;
  for (const XlsxElement& ext : ext_list->children) {
    if (ext.name != "ext") continue;
    const auto uri = xml_attr(ext, "uri");
    if (!uri || !base::ascii_eq_ignore_case(*uri, kRichValueExtension)) continue;
    const XlsxElement* rvb = xlsx_child(ext, "rvb");
    if (!rvb) return std::nullopt;
    const auto i = xml_attr(*rvb, "i");
    return i ? parse_u32(*i) : std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

std::vector<std::optional<std::uint32_t>> rich_value_indexes(std::span<const XlsxElement> blocks) {
  std::vector<std::optional<std::uint32_t>> out;
  out.reserve(blocks.size());
  for (const XlsxElement& bk : blocks) out.push_back(block_index(bk));
  return out;
}

std::optional<std::string> rewrite_kept_controls_xml(const std::string& xml,
                                                     const KeptPartsContext&) {
  // Form controls are kept as the file wrote them until the model saves them itself.
  return xml;
}

std::vector<KeptSheetElement> rewrite_kept_controls(std::vector<KeptSheetElement> elements,
                                                    const KeptPartsContext& context) {
  std::vector<KeptSheetElement> out;
  out.reserve(elements.size());
  for (KeptSheetElement& e : elements) {
    if (e.name != "controls") {
      out.push_back(std::move(e));
      continue;
    }
    if (auto rewritten = rewrite_kept_controls_xml(e.xml, context))
      out.push_back({std::move(e.name), std::move(*rewritten)});
  }
  return out;
}

}  // namespace tabulorix::xlsx

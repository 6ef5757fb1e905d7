#include "tabulorix/xlsx/read/shared_strings.h"

#include <fmt/format.h>

#include <algorithm>

#include "base/unicode.h"
#include "base/utf8.h"
#include "tabulorix/xlsx/read/select.h"
#include "vexil/xlsx/escapes.h"

namespace tabulorix::xlsx {
namespace {

constexpr std::uint64_t kMaxBaseLength = 4'294'967'295;

std::optional<std::string> one_of(std::optional<std::string_view> value,
                                  std::initializer_list<std::string_view> allowed) {
  if (!value) return std::nullopt;
  const std::string_view trimmed = base::trim_white_space(*value);
  for (const auto a : allowed)
    if (trimmed == a) return std::string(a);
  return std::nullopt;
}

// What one read collects before it replaces the context's tables.
struct SharedStringsRead {
  std::vector<base::SharedText> strings;
  std::vector<model::PhoneticString> phonetics;
  std::uint64_t dropped_runs = 0;
};

std::expected<void, XlsxReadError> read_shared_string_item(SharedStringsRead& read,
                                                           const XlsxElement& si) {
  if (read.strings.size() >= kMaxSharedStrings)
    return std::unexpected(XlsxReadError{
        XlsxReadError::Kind::TooLarge,
        fmt::format("the workbook has more than {} shared strings", kMaxSharedStrings)});
  std::string text = shared_string_text(si);
  PhoneticData phonetic = read_phonetic_runs(si, text);
  const auto rph = static_cast<std::uint64_t>(
      std::ranges::count_if(si.children, [](const XlsxElement& c) { return c.name == "rPh"; }));
  if (rph > phonetic.runs.size()) read.dropped_runs += rph - phonetic.runs.size();
  if (!phonetic.runs.empty() || xlsx_child(si, "phoneticPr"))
    read.phonetics.push_back(
        model::PhoneticString{text, std::move(phonetic.runs), std::move(phonetic.props)});
  read.strings.push_back(base::SharedText::from(text));
  return {};
}

}  // namespace

std::string shared_string_text(const XlsxElement& si) {
  std::string joined;
  for (const auto& c : si.children) {
    if (c.name == "t") {
      joined += c.text;
    } else if (c.name == "r") {
      for (const auto& t : c.children)
        if (t.name == "t") joined += t.text;
    }
  }
  return vexil::xlsx::ooxml_decode_escapes(joined);
}

PhoneticData read_phonetic_runs(const XlsxElement& si, std::string_view base_text) {
  PhoneticData out;
  const std::uint64_t base_length =
      std::min<std::uint64_t>(base::utf16_length(base_text), kMaxBaseLength);
  for (const auto& c : si.children) {
    if (c.name != "rPh") continue;
    const auto sb = attr_u32(c, "sb");
    const auto eb = attr_u32(c, "eb");
    if (!sb || !eb) continue;
    const auto end = static_cast<std::uint32_t>(std::min<std::uint64_t>(*eb, base_length));
    if (*sb >= end) continue;
    const XlsxElement* t = xlsx_child(c, "t");
    if (!t) continue;
    std::string reading = vexil::xlsx::ooxml_decode_escapes(t->text);
    if (reading.empty()) continue;
    out.runs.push_back(model::PhoneticRun{*sb, end, std::move(reading)});
  }
  if (const XlsxElement* pr = xlsx_child(si, "phoneticPr")) {
    out.props = model::PhoneticProps{
        .font_id = attr_u32(*pr, "fontId").value_or(0),
        .kind = one_of(xml_attr(*pr, "type"),
                       {"Hiragana", "noConversion", "halfwidthKatakana", "fullwidthKatakana"}),
        .alignment =
            one_of(xml_attr(*pr, "alignment"), {"left", "center", "noControl", "distributed"}),
    };
  }
  return out;
}

std::expected<void, XlsxReadError> read_shared_strings(XlsxReader& context,
                                                       const RelList& workbook_relationships) {
  const XlsxRelationship* rel = find_relationship(workbook_relationships, "sharedStrings");
  if (!rel) return {};
  auto bytes = xlsx_read_part(context.package, rel->target);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  if (!bytes->has_value()) {
    context.notices.push_warning(fmt::format("missing part {}", rel->target));
    return {};
  }
  SharedStringsRead read;
  static constexpr std::string_view kWatched[] = {"si"};
  auto parsed = xlsx_parse_xml(std::span<const std::uint8_t>(**bytes), kWatched,
                               [&](XlsxElement&& si) { return read_shared_string_item(read, si); });
  bytes->reset();
  if (!parsed) {
    if (parsed.error().kind == XlsxReadError::Kind::TooLarge)
      return std::unexpected(std::move(parsed.error()));
    context.notices.push_warning(fmt::format("shared strings are damaged ({}); kept {} strings",
                                             format_open_error(parsed.error()),
                                             read.strings.size()));
  }
  if (read.dropped_runs > 0)
    context.notices.push_warning(
        fmt::format("shared strings: {} phonetic runs were dropped (bad sb/eb or no reading)",
                    read.dropped_runs));

  // One reading per text: an equal repeat goes silently, a different one is counted.
  std::vector<model::PhoneticString> kept;
  base::FlatMap<std::string, std::size_t> by_text;
  std::uint64_t conflicting = 0;
  for (auto& p : read.phonetics) {
    const auto [it, fresh] = by_text.try_emplace(p.text, kept.size());
    if (fresh) {
      kept.push_back(std::move(p));
    } else if (!(kept[it->second] == p)) {
      ++conflicting;
    }
  }
  if (conflicting > 0)
    context.notices.push_warning(
        fmt::format("shared strings: {} phonetic readings were dropped because another <si> "
                    "with the same text already had one",
                    conflicting));
  context.shared_strings = std::move(read.strings);
  context.phonetics = std::move(kept);
  return {};
}

}  // namespace tabulorix::xlsx

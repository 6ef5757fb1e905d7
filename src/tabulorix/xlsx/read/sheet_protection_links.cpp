#include "tabulorix/xlsx/read/sheet_protection_links.h"

#include <fmt/format.h>

#include "base/unicode.h"
#include "tabulorix/core/references.h"
#include "tabulorix/xlsx/read/select.h"
#include "tabulorix/xlsx/read/style_elements.h"

namespace tabulorix::xlsx {
namespace {

std::string protection_attr_name(std::string_view prefix, std::string_view name) {
  if (prefix.empty()) return std::string(name);
  std::string out(prefix);
  out += base::ascii_upper(name.front());
  out += name.substr(1);
  return out;
}

std::optional<std::uint16_t> parse_legacy_password(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint32_t v = 0;
  for (const char c : text) {
    int d = -1;
    if (c >= '0' && c <= '9') d = c - '0';
    if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    if (d < 0) return std::nullopt;
    v = v * 16 + static_cast<std::uint32_t>(d);
    if (v > 0xFFFF) return std::nullopt;
  }
  return static_cast<std::uint16_t>(v);
}

std::size_t utf8_chars(std::string_view text) {
  std::size_t n = 0;
  for (const char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

std::string first_chars(std::string_view text, std::size_t n) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (chars == n) return std::string(text.substr(0, i));
    ++chars;
  }
  return std::string(text);
}

bool stated_false(const XlsxElement& e, std::string_view name) {
  return attr_flag(e, name) == false;
}

}  // namespace

std::optional<model::PasswordHash> read_protection_hash(const XlsxElement& element,
                                                        std::string_view prefix) {
  const auto algorithm = xml_attr(element, protection_attr_name(prefix, "algorithmName"));
  const auto hash = xml_attr(element, protection_attr_name(prefix, "hashValue"));
  if (algorithm || hash) {
    model::PasswordHashIterated out;
    out.algorithm = std::string(algorithm.value_or(""));
    out.hash = std::string(hash.value_or(""));
    out.salt =
        std::string(xml_attr(element, protection_attr_name(prefix, "saltValue")).value_or(""));
    out.spin_count = attr_u32(element, protection_attr_name(prefix, "spinCount")).value_or(0);
    return model::PasswordHash(std::move(out));
  }
  if (const auto password = xml_attr(element, protection_attr_name(prefix, "password"))) {
    if (const auto legacy = parse_legacy_password(*password))
      return model::PasswordHash(model::PasswordHashLegacy{*legacy});
    return model::PasswordHash(model::PasswordHashIterated{});
  }
  return std::nullopt;
}

void read_sheet_protection(const XlsxElement& e, model::Sheet& sheet) {
  if (attr_flag(e, "sheet") != true) return;
  model::SheetProtection p;
  p.password = read_protection_hash(e);
  p.select_locked = attr_flag(e, "selectLockedCells") != true;
  p.select_unlocked = attr_flag(e, "selectUnlockedCells") != true;
  p.format_cells = stated_false(e, "formatCells");
  p.format_columns = stated_false(e, "formatColumns");
  p.format_rows = stated_false(e, "formatRows");
  p.insert_columns = stated_false(e, "insertColumns");
  p.insert_rows = stated_false(e, "insertRows");
  p.delete_columns = stated_false(e, "deleteColumns");
  p.delete_rows = stated_false(e, "deleteRows");
  p.sort = stated_false(e, "sort");
  p.autofilter = stated_false(e, "autoFilter");
  sheet.protection = std::move(p);
}

void read_protected_ranges(const XlsxElement& element, model::Sheet& sheet) {
  for (const XlsxElement& r : element.children) {
    if (r.name != "protectedRange") continue;
    model::EditRange range;
    range.ranges = sqref_ranges(xml_attr(r, "sqref").value_or(""));
    if (range.ranges.empty()) continue;
    range.title = std::string(xml_attr(r, "name").value_or(""));
    range.password = read_protection_hash(r);
    if (const auto sd = xml_attr(r, "securityDescriptor"))
      range.security_descriptor = std::string(*sd);
    sheet.edit_ranges.push_back(std::move(range));
  }
}

void read_sparkline_groups(const XlsxElement& element, std::span<const std::uint32_t> palette,
                           model::Sheet& sheet) {
  for (const XlsxElement& group : element.children) {
    if (group.name != "sparklineGroup") continue;
    const std::string_view type = xml_attr(group, "type").value_or("");
    const model::SparklineKind kind = type == "stacked"  ? model::SparklineKind::WinLoss
                                      : type == "column" ? model::SparklineKind::Column
                                                         : model::SparklineKind::Line;
    model::Color color;
    if (const XlsxElement* c = xlsx_child(group, "colorSeries"))
      color = read_color_element(*c, palette);
    const bool markers = attr_flag(group, "markers") == true;
    const XlsxElement* list = xlsx_child(group, "sparklines");
    if (!list) continue;
    for (const XlsxElement& s : list->children) {
      if (s.name != "sparkline") continue;
      const XlsxElement* sqref = xlsx_child(s, "sqref");
      const auto cell =
          sqref ? core::parse_cell_a1(base::trim_white_space(sqref->text)) : std::nullopt;
      if (!cell) continue;
      model::Sparkline out;
      out.cell = *cell;
      if (const XlsxElement* f = xlsx_child(s, "f")) out.source = f->text;
      out.kind = kind;
      out.color = color;
      out.markers = markers;
      sheet.sparklines.push_back(std::move(out));
    }
  }
}

bool add_sheet_hyperlink(vexil::xlsx::ReaderNotices& notices,
                         const vexil::opc::Relationships& relationships,
                         std::string_view sheet_name, const HyperlinkRecord& link,
                         HyperlinkCounters& counters, model::Sheet& sheet) {
  std::string_view target;
  bool found = false;
  if (!link.relationship_id.empty())
    for (const auto& r : relationships.items)
      if (r.id == link.relationship_id) {
        target = r.external ? std::string_view(r.target_as_written)
                            : std::string_view(r.resolved_target);
        found = true;
        break;
      }
  if (utf8_chars(target) + utf8_chars(link.location) > kMaxHyperlinkChars) {
    notices.push_warning(
        fmt::format("sheet \"{}\": hyperlinks longer than {} characters were dropped", sheet_name,
                    kMaxHyperlinkChars));
    return true;
  }
  model::Hyperlink h;
  if (found && !target.empty()) {
    h.target = std::string(target);
    if (!link.location.empty()) h.target += "#" + link.location;
    h.external = true;
  } else {
    std::string_view location = link.location;
    while (!location.empty() && location.front() == '#') location.remove_prefix(1);
    h.target = std::string(location);
  }
  if (h.target.empty()) return true;
  if (link.tooltip) h.tooltip = first_chars(*link.tooltip, 255);
  const std::uint64_t bytes = h.target.size() + (h.tooltip ? h.tooltip->size() : 0);
  for (std::uint32_t row = link.range.start.row; row <= link.range.end.row; ++row)
    for (std::uint32_t col = link.range.start.col; col <= link.range.end.col; ++col) {
      if (counters.cells >= kMaxHyperlinkCells) {
        notices.push_warning(
            fmt::format("sheet \"{}\": hyperlinks past the first {} cells were dropped", sheet_name,
                        kMaxHyperlinkCells));
        return false;
      }
      if (counters.bytes + bytes > kMaxHyperlinkBytes) {
        notices.push_warning(
            fmt::format("sheet \"{}\": hyperlink targets past {} bytes were dropped", sheet_name,
                        kMaxHyperlinkBytes));
        return false;
      }
      sheet.hyperlinks.insert_or_assign(core::CellRef{row, col}, h);
      ++counters.cells;
      counters.bytes += bytes;
    }
  return true;
}

void read_sheet_hyperlinks(vexil::xlsx::ReaderNotices& notices,
                           const vexil::opc::Relationships& relationships,
                           std::string_view sheet_name,
                           std::span<const XlsxElement* const> hyperlinks_elements,
                           model::Sheet& sheet) {
  HyperlinkCounters counters;
  for (const XlsxElement* list : hyperlinks_elements)
    for (const XlsxElement& e : list->children) {
      if (e.name != "hyperlink") continue;
      const auto range = core::parse_range_a1(xml_attr(e, "ref").value_or(""));
      if (!range) continue;
      HyperlinkRecord link;
      link.range = *range;
      link.relationship_id = std::string(xml_attr(e, "id").value_or(""));
      link.location = std::string(xml_attr(e, "location").value_or(""));
      if (const auto tip = xml_attr(e, "tooltip")) link.tooltip = std::string(*tip);
      if (!add_sheet_hyperlink(notices, relationships, sheet_name, link, counters, sheet)) return;
    }
}

}  // namespace tabulorix::xlsx

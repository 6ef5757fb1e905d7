#include "tabulorix/xlsx/write/sheet_elements.h"

#include <fmt/format.h>

#include <algorithm>

#include "base/a1.h"
#include "base/unicode.h"
#include "tabulorix/core/references.h"
#include "vexil/xml/write.h"

namespace tabulorix::xlsx {
namespace {

using vexil::xml::xml_escape_attr;
using vexil::xml::xml_escape_text;

std::string a1(const core::CellRef& c) {
  std::string out;
  base::a1_write_column_letters(c.col, out);
  out += std::to_string(std::uint64_t{c.row} + 1);
  return out;
}

std::string range_a1(const core::RangeRef& r) {
  return r.start == r.end ? a1(r.start) : a1(r.start) + ":" + a1(r.end);
}

std::string attr_name(std::string_view prefix, std::string_view name) {
  if (prefix.empty()) return std::string(name);
  std::string out(prefix);
  out += static_cast<char>(name.front() - 'a' + 'A');
  out += name.substr(1);
  return out;
}

std::string normalize_paper_name(std::string_view name) {
  std::string out;
  for (const char c : base::trim_white_space(name)) {
    if (c == ' ' || c == '-' || c == '_' || c == '(' || c == ')') continue;
    out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return out;
}

bool starts_with_ascii_ci(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

}  // namespace

std::string write_password_hash_attrs(const model::PasswordHash& hash, std::string_view prefix) {
  if (const auto* legacy = std::get_if<model::PasswordHashLegacy>(&hash))
    return fmt::format(" {}=\"{:04X}\"", attr_name(prefix, "password"), legacy->value);
  const auto& it = std::get<model::PasswordHashIterated>(hash);
  return fmt::format(" {}=\"{}\" {}=\"{}\" {}=\"{}\" {}=\"{}\"", attr_name(prefix, "algorithmName"),
                     xml_escape_attr(it.algorithm), attr_name(prefix, "hashValue"),
                     xml_escape_attr(it.hash), attr_name(prefix, "saltValue"),
                     xml_escape_attr(it.salt), attr_name(prefix, "spinCount"), it.spin_count);
}

std::optional<std::uint32_t> paper_size_code(std::string_view name) {
  static constexpr std::pair<std::string_view, std::uint32_t> kPapers[] = {
      {"Letter", 1},
      {"Tabloid", 3},
      {"Ledger", 4},
      {"Legal", 5},
      {"Statement", 6},
      {"Executive", 7},
      {"A3", 8},
      {"A4", 9},
      {"A5", 11},
      {"B4", 12},
      {"B5", 13},
      {"Envelope #10", 20},
      {"Envelope DL", 27},
      {"Envelope B5", 34},
      {"B4 (ISO)", 42},
      {"Japanese Postcard", 43},
      {"Japanese Double Postcard", 69},
      {"A6", 70},
      {"Japanese Envelope Kaku #2", 71},
      {"Japanese Envelope Kaku #3", 72},
      {"Japanese Envelope #3", 73},
      {"Japanese Envelope #4", 74},
      {"B6", 88},
  };
  static constexpr std::pair<std::string_view, std::string_view> kAliases[] = {
      {"b4jis", "b4"},
      {"b5jis", "b5"},
      {"b6jis", "b6"},
      {"chou#3", "japaneseenvelope#3"},
      {"chou#4", "japaneseenvelope#4"},
      {"kaku#2", "japaneseenvelopekaku#2"},
      {"kaku#3", "japaneseenvelopekaku#3"},
      {"postcard", "japanesepostcard"},
      {"doublepostcard", "japanesedoublepostcard"},
  };
  std::string key = normalize_paper_name(name);
  for (const auto& [from, to] : kAliases)
    if (key == from) key = std::string(to);
  for (const auto& [paper, code] : kPapers)
    if (normalize_paper_name(paper) == key) return code;
  return std::nullopt;
}

std::string write_protection_elements(const model::Sheet& sheet,
                                      std::vector<std::string>& notices) {
  std::string out;
  if (const auto& p = sheet.protection) {
    out += "<sheetProtection sheet=\"1\" objects=\"1\" scenarios=\"1\"";
    const std::pair<bool, std::string_view> allowed[] = {
        {p->format_cells, "formatCells"}, {p->format_columns, "formatColumns"},
        {p->format_rows, "formatRows"},   {p->insert_columns, "insertColumns"},
        {p->insert_rows, "insertRows"},   {p->delete_columns, "deleteColumns"},
        {p->delete_rows, "deleteRows"},   {p->sort, "sort"},
        {p->autofilter, "autoFilter"}};
    for (const auto& [flag, name] : allowed)
      if (flag) out += fmt::format(" {}=\"0\"", name);
    if (!p->select_locked) out += " selectLockedCells=\"1\"";
    if (!p->select_unlocked) out += " selectUnlockedCells=\"1\"";
    if (p->password)
      out += write_password_hash_attrs(*p->password, "");
    else if (p->password_hash)
      notices.push_back(
          fmt::format("sheet \"{}\": its protection password could not be saved; protect it again",
                      sheet.name));
    out += "/>";
  }
  std::string ranges;
  for (const model::EditRange& r : sheet.edit_ranges) {
    if (r.ranges.empty()) continue;
    std::string sqref;
    for (const core::RangeRef& range : r.ranges) {
      if (!sqref.empty()) sqref += ' ';
      sqref += range_a1(range);
    }
    ranges += "<protectedRange name=\"" + xml_escape_attr(r.title) + "\" sqref=\"" + sqref + "\"";
    if (r.password) ranges += write_password_hash_attrs(*r.password, "");
    if (r.security_descriptor)
      ranges += " securityDescriptor=\"" + xml_escape_attr(*r.security_descriptor) + "\"";
    ranges += "/>";
  }
  if (!ranges.empty()) out += "<protectedRanges>" + ranges + "</protectedRanges>";
  return out;
}

std::string write_merge_cells(const model::Sheet& sheet) {
  std::string merges;
  std::size_t count = 0;
  for (core::RangeRef m : sheet.merges) {
    m = {{std::min(m.start.row, m.end.row), std::min(m.start.col, m.end.col)},
         {std::max(m.start.row, m.end.row), std::max(m.start.col, m.end.col)}};
    if (m.start == m.end) continue;
    merges += "<mergeCell ref=\"" + range_a1(m) + "\"/>";
    ++count;
  }
  if (count == 0) return {};
  return fmt::format("<mergeCells count=\"{}\">{}</mergeCells>", count, merges);
}

std::string write_hyperlinks(const model::Sheet& sheet, RelationshipList& relationships) {
  std::string out;
  for (const auto& [cell, link] : sheet.hyperlinks) {
    const std::string_view t = base::trim_white_space(link.target);
    if (t.empty()) continue;
    const bool external = link.external || t.find("://") != std::string_view::npos ||
                          starts_with_ascii_ci(t, "mailto:") || t.starts_with("\\\\") ||
                          starts_with_ascii_ci(t, "file:");
    out += "<hyperlink ref=\"" + a1(cell) + "\"";
    std::optional<std::string> location;
    std::optional<std::string> display;
    if (external) {
      const std::size_t k = t.find('#');
      std::string_view target = t;
      if (k != std::string_view::npos && k != 0) {
        target = t.substr(0, k);
        location = std::string(t.substr(k + 1));
      }
      out += " r:id=\"" + add_relationship(relationships, "hyperlink", std::string(target), true) +
             "\"";
    } else {
      std::string_view l = t;
      while (l.starts_with('#')) l.remove_prefix(1);
      location = std::string(l);
      display = location;
    }
    if (location) out += " location=\"" + xml_escape_attr(*location) + "\"";
    if (link.tooltip) out += " tooltip=\"" + xml_escape_attr(*link.tooltip) + "\"";
    if (display) out += " display=\"" + xml_escape_attr(*display) + "\"";
    out += "/>";
  }
  if (out.empty()) return {};
  return "<hyperlinks>" + out + "</hyperlinks>";
}

std::string write_page_setup_elements(const model::Sheet& sheet) {
  const model::PrintSettings& p = sheet.print;
  std::string out;
  if (p.gridlines || p.headings || p.center_h || p.center_v) {
    out += "<printOptions";
    if (p.center_h) out += " horizontalCentered=\"1\"";
    if (p.center_v) out += " verticalCentered=\"1\"";
    if (p.headings) out += " headings=\"1\"";
    if (p.gridlines) out += " gridLines=\"1\"";
    out += "/>";
  }
  const model::Margins& m = p.margins;
  // Floats print in their shortest form, so 0.7 stays "0.7".
  out += fmt::format(
      "<pageMargins left=\"{}\" right=\"{}\" top=\"{}\" bottom=\"{}\" header=\"{}\" "
      "footer=\"{}\"/>",
      m.left, m.right, m.top, m.bottom, m.header, m.footer);
  out += "<pageSetup";
  if (const auto code = paper_size_code(p.paper); code && *code != 1)
    out += fmt::format(" paperSize=\"{}\"", *code);
  if (p.scale != 100 && p.scale >= 10 && p.scale <= 400)
    out += fmt::format(" scale=\"{}\"", p.scale);
  if (p.first_page_number) out += fmt::format(" firstPageNumber=\"{}\"", *p.first_page_number);
  if (p.fit_to)
    out += fmt::format(" fitToWidth=\"{}\" fitToHeight=\"{}\"", p.fit_to->first, p.fit_to->second);
  if (p.page_order == model::PageOrder::overThenDown) out += " pageOrder=\"overThenDown\"";
  out += p.orientation == model::Orientation::Landscape ? " orientation=\"landscape\""
                                                        : " orientation=\"portrait\"";
  if (p.first_page_number) out += " useFirstPageNumber=\"1\"";
  out += "/>";
  const bool texts = !p.header.empty() || !p.footer.empty() || !p.first_header.empty() ||
                     !p.first_footer.empty() || !p.even_header.empty() || !p.even_footer.empty();
  if (texts || p.different_first || p.different_odd_even || !p.hf_scale_with_doc ||
      !p.hf_align_with_margins) {
    out += "<headerFooter";
    if (p.different_odd_even) out += " differentOddEven=\"1\"";
    if (p.different_first) out += " differentFirst=\"1\"";
    if (!p.hf_scale_with_doc) out += " scaleWithDoc=\"0\"";
    if (!p.hf_align_with_margins) out += " alignWithMargins=\"0\"";
    out += ">";
    const std::pair<std::string_view, const std::string*> children[] = {
        {"oddHeader", &p.header},         {"oddFooter", &p.footer},
        {"evenHeader", &p.even_header},   {"evenFooter", &p.even_footer},
        {"firstHeader", &p.first_header}, {"firstFooter", &p.first_footer}};
    for (const auto& [name, text] : children) {
      if (text->empty()) continue;
      const bool keep = text->front() == ' ' || text->back() == ' ';
      out += fmt::format("<{}{}>{}</{}>", name, keep ? " xml:space=\"preserve\"" : "",
                         xml_escape_text(*text), name);
    }
    out += "</headerFooter>";
  }
  const auto breaks = [&](std::string_view name, const std::vector<std::uint32_t>& list,
                          std::uint32_t max) {
    std::string brks;
    std::size_t count = 0;
    for (const std::uint32_t v : list) {
      if (v == 0) continue;
      brks += fmt::format("<brk id=\"{}\" max=\"{}\" man=\"1\"/>", v, max);
      ++count;
    }
    if (count)
      out +=
          fmt::format("<{0} count=\"{1}\" manualBreakCount=\"{1}\">{2}</{0}>", name, count, brks);
  };
  breaks("rowBreaks", p.row_breaks, 16'383);
  breaks("colBreaks", p.col_breaks, 1'048'575);
  return out;
}

}  // namespace tabulorix::xlsx

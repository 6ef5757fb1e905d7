#include "tabulorix/engine/collections.h"

namespace tabulorix::engine {

namespace {

constexpr std::uint32_t kMaxColumns = 16'384;

template <bool model::Font::*Field>
ToggleField font_flag() {
  return {[](const model::Style& s) { return s.font.*Field; },
          [](model::Style& s, bool on) { s.font.*Field = on; }};
}

template <bool model::Alignment::*Field>
ToggleField align_flag() {
  return {[](const model::Style& s) { return s.align.*Field; },
          [](model::Style& s, bool on) { s.align.*Field = on; }};
}

}  // namespace

std::optional<ToggleField> toggle_field(std::string_view id) {
  using model::VertAlign;
  if (id == "home.bold") return font_flag<&model::Font::bold>();
  if (id == "home.italic") return font_flag<&model::Font::italic>();
  if (id == "home.strikethrough") return font_flag<&model::Font::strike>();
  if (id == "home.wrapText") return align_flag<&model::Alignment::wrap>();
  if (id == "home.shrinkToFit") return align_flag<&model::Alignment::shrink>();
  if (id == "home.superscript")
    return ToggleField{[](const model::Style& s) { return s.font.vert == VertAlign::Superscript; },
                       [](model::Style& s, bool on) {
                         s.font.vert = on ? VertAlign::Superscript : VertAlign::Baseline;
                       }};
  if (id == "home.subscript")
    return ToggleField{[](const model::Style& s) { return s.font.vert == VertAlign::Subscript; },
                       [](model::Style& s, bool on) {
                         s.font.vert = on ? VertAlign::Subscript : VertAlign::Baseline;
                       }};
  if (id == "home.lockCell")
    return ToggleField{[](const model::Style& s) { return s.protection.locked; },
                       [](model::Style& s, bool on) { s.protection.locked = on; }};
  return std::nullopt;
}

base::json::Value collect_json_object(std::vector<base::json::Object::Member> items) {
  base::json::Object out;
  for (auto& [k, v] : items) out.set(std::move(k), std::move(v));
  return base::json::Value(std::move(out));
}

std::set<std::uint32_t> hidden_rows_in_spans(
    const model::LineMap& rows, const std::vector<std::pair<std::uint32_t, std::uint32_t>>& spans) {
  std::vector<std::uint32_t> hidden;
  for (const auto& [first, last] : spans)
    for (auto it = rows.lower_bound(first); it != rows.end() && it->first <= last; ++it)
      if (it->second.hidden) hidden.push_back(it->first);
  return collect_ordered_set(std::move(hidden));
}

std::set<std::uint32_t> columns_of_ranges(const std::vector<core::RangeRef>& ranges) {
  std::vector<std::uint32_t> cols;
  for (const auto& r : ranges) {
    std::uint32_t last = std::min(r.end.col, r.start.col + (kMaxColumns - 1));
    for (std::uint32_t c = r.start.col; c <= last && c < kMaxColumns; ++c) cols.push_back(c);
  }
  return collect_ordered_set(std::move(cols));
}

base::FlatSet<std::string> ascii_lower_set(const std::vector<std::string>& names) {
  base::FlatSet<std::string> out;
  for (std::string n : names) {
    for (auto& c : n)
      if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    out.insert(std::move(n));
  }
  return out;
}

void sort_cells(std::vector<core::CellRef>& cells) { std::sort(cells.begin(), cells.end()); }

void sort_sheet_rows(std::vector<std::pair<std::uint64_t, std::uint32_t>>& rows) {
  std::sort(rows.begin(), rows.end());
}

void sort_names_with_position(std::vector<std::pair<std::string, std::size_t>>& names) {
  std::sort(names.begin(), names.end());
}

std::string join_ranges_a1(const std::vector<core::RangeRef>& ranges) {
  std::string out;
  for (const auto& r : ranges) {
    if (!out.empty()) out += ',';
    out += core::range_to_a1(r);
  }
  return out;
}

}  // namespace tabulorix::engine

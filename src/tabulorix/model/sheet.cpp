#include "tabulorix/model/sheet.h"

#include <algorithm>
#include <cmath>

#include "base/saturating.h"

namespace tabulorix::model {
namespace {

std::atomic<std::uint64_t> g_next_sheet_id{1};

double effective_size(const LineInfo& info, double default_size) {
  if (info.hidden) return 0;
  return info.size ? static_cast<double>(*info.size) : default_size;
}

float line_size(const LineMap& lines, std::uint32_t index, float default_size) {
  const LineInfo* info = lines.find(index);
  if (!info) return default_size;
  if (info->hidden) return 0;
  return info->size.value_or(default_size);
}

double line_offset(const LineMap& lines, std::uint32_t index, float default_size) {
  double pos = static_cast<double>(index) * static_cast<double>(default_size);
  for (auto it = lines.begin(); it != lines.end() && it->first < index; ++it)
    pos += effective_size(it->second, default_size) - static_cast<double>(default_size);
  return pos;
}

// floor(x) as an index, clamped to 0 .. 2^32 - 1 (NaN gives 0).
std::uint64_t floor_index(double x) {
  return base::saturating_cast<std::uint32_t>(std::floor(std::clamp(x, 0.0, 4294967295.0)));
}

}  // namespace

std::uint64_t next_sheet_id() noexcept {
  return g_next_sheet_id.fetch_add(1, std::memory_order_relaxed);
}

Sheet new_sheet(std::string_view name) {
  Sheet s;
  s.name = std::string(name);
  s.id = next_sheet_id();
  return s;
}

float row_height(const Sheet& sheet, std::uint32_t row) noexcept {
  return line_size(sheet.rows, row, sheet.default_row_height);
}
float column_width(const Sheet& sheet, std::uint32_t col) noexcept {
  return line_size(sheet.cols, col, sheet.default_col_width);
}
bool row_hidden(const Sheet& sheet, std::uint32_t row) noexcept {
  const LineInfo* info = sheet.rows.find(row);
  return info && info->hidden;
}
double row_offset(const Sheet& sheet, std::uint32_t row) noexcept {
  return line_offset(sheet.rows, row, sheet.default_row_height);
}
double column_offset(const Sheet& sheet, std::uint32_t col) noexcept {
  return line_offset(sheet.cols, col, sheet.default_col_width);
}

std::uint32_t line_at_offset(double position, float default_size, const LineMap& lines,
                             std::uint32_t count) noexcept {
  if (!(position > 0)) return 0;
  const double def = default_size;
  const std::uint64_t last = count == 0 ? 0 : count - 1;
  std::uint64_t next = 0;
  double end = 0;
  for (const auto& [i, info] : lines) {
    double start = static_cast<double>(i - next) * def + end;
    if (start > position) {
      std::uint64_t n = def > 0 ? next + floor_index((position - end) / def) : next;
      return static_cast<std::uint32_t>(std::min(n, last));
    }
    end = start + effective_size(info, def);
    if (end > position) return static_cast<std::uint32_t>(std::min<std::uint64_t>(i, last));
    next = std::uint64_t(i) + 1;
  }
  if (def <= 0) return static_cast<std::uint32_t>(std::min(next, last));
  double n = static_cast<double>(next) + std::floor((position - end) / def);
  if (n >= static_cast<double>(count)) return static_cast<std::uint32_t>(last);
  return base::saturating_cast<std::uint32_t>(std::max(n, 0.0));
}

LineLayout build_line_layout(const LineMap& lines, float default_size, std::uint32_t count) {
  LineLayout out;
  out.default_size = default_size;
  out.count = count;
  out.entries.reserve(lines.size());
  double pos = 0;
  std::uint64_t next = 0;
  for (const auto& [i, info] : lines) {
    pos += static_cast<double>(i - next) * out.default_size;
    double size = info.hidden ? 0 : std::max(info.size ? double(*info.size) : out.default_size, 0.0);
    out.entries.push_back({pos, i, size});
    pos += size;
    next = std::uint64_t(i) + 1;
  }
  return out;
}

double line_layout_offset(const LineLayout& layout, std::uint32_t index) noexcept {
  const auto& e = layout.entries;
  if (e.empty()) return static_cast<double>(index) * layout.default_size;
  // First entry with entry.index >= index.
  auto it = std::lower_bound(e.begin(), e.end(), index,
                             [](const LineLayoutEntry& x, std::uint32_t i) { return x.index < i; });
  if (it != e.end() && it->index == index) return it->start;
  if (it == e.begin()) return static_cast<double>(index) * layout.default_size;
  const auto& p = *(it - 1);
  return static_cast<double>(index - p.index - 1) * layout.default_size + p.start + p.size;
}

std::uint32_t line_layout_index_at(const LineLayout& layout, double position) noexcept {
  if (!(position > 0)) return 0;
  const auto& e = layout.entries;
  const std::uint64_t last = layout.count == 0 ? 0 : layout.count - 1;
  auto it = std::upper_bound(e.begin(), e.end(), position,
                             [](double x, const LineLayoutEntry& y) { return x < y.start; });
  std::uint64_t candidate = 0;
  double base_pos = 0;
  if (it != e.begin()) {
    const auto& p = *(it - 1);
    if (position < p.start + p.size) return static_cast<std::uint32_t>(std::min<std::uint64_t>(p.index, last));
    candidate = std::uint64_t(p.index) + 1;
    base_pos = p.start + p.size;
  }
  if (layout.default_size <= 0) return static_cast<std::uint32_t>(std::min(candidate, last));
  double n = static_cast<double>(candidate) + std::floor((position - base_pos) / layout.default_size);
  if (n >= static_cast<double>(layout.count)) return static_cast<std::uint32_t>(last);
  return base::saturating_cast<std::uint32_t>(std::max(n, 0.0));
}

std::optional<std::uint32_t> line_layout_first_visible(const LineLayout& layout,
                                                       std::uint32_t index) noexcept {
  if (index >= layout.count) return std::nullopt;
  const auto& e = layout.entries;
  auto own = std::lower_bound(e.begin(), e.end(), index,
                              [](const LineLayoutEntry& x, std::uint32_t i) { return x.index < i; });
  bool has_entry = own != e.end() && own->index == index;
  if (!has_entry && layout.default_size > 0) return index;
  const double l = line_layout_offset(layout, index);
  // Last entry whose start <= l; zero-sized entries share a start, so this is the run's last.
  auto it = std::upper_bound(e.begin(), e.end(), l,
                             [](double x, const LineLayoutEntry& y) { return x < y.start; });
  if (it == e.begin()) return std::nullopt;
  const auto& last_e = *(it - 1);
  if (last_e.index < index) return std::nullopt;
  if (last_e.size > 0) {
    if (last_e.index < layout.count) return last_e.index;
    return std::nullopt;
  }
  std::uint64_t after = std::uint64_t(last_e.index) + 1;
  if (layout.default_size > 0 && after < layout.count) return static_cast<std::uint32_t>(after);
  return std::nullopt;
}

}  // namespace tabulorix::model

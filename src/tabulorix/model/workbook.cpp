#include "tabulorix/model/workbook.h"

#include <algorithm>

#include "base/unicode.h"
#include "base/utf8.h"

namespace tabulorix::model {

Workbook new_workbook() {
  Workbook wb;
  wb.sheets.push_back(base::make_arc<Sheet>(new_sheet("Sheet1")));
  wb.styles = default_style_table();
  wb.theme = default_theme();
  return wb;
}

Sheet& sheet_make_mut(Workbook& workbook, std::size_t index) {
  return workbook.sheets.at(index).make_mut();
}

std::optional<std::size_t> sheet_index_by_name(const std::vector<base::Arc<Sheet>>& sheets,
                                               std::string_view name) {
  for (std::size_t i = 0; i < sheets.size(); ++i)
    if (base::ascii_eq_ignore_case(sheets[i]->name, name)) return i;
  return std::nullopt;
}

std::string next_sheet_name(const std::vector<base::Arc<Sheet>>& sheets) {
  for (std::uint64_t n = 1;; ++n) {
    std::string candidate = "Sheet" + std::to_string(n);
    if (!sheet_index_by_name(sheets, candidate)) return candidate;
  }
}

std::optional<std::string> validate_sheet_name(const std::vector<base::Arc<Sheet>>& sheets,
                                               std::string_view name,
                                               std::optional<std::size_t> own) {
  const std::size_t chars = base::utf8_count_chars(name);
  if (chars == 0) return "A sheet name can't be blank.";
  if (chars >= 32) return "A sheet name can't be longer than 31 characters.";
  if (name.find_first_of(":\\/?*[]") != std::string_view::npos)
    return "A sheet name can't contain any of these characters: : \\ / ? * [ ]";
  if (name.front() == '\'' || name.back() == '\'')
    return "A sheet name can't begin or end with an apostrophe.";
  if (base::ascii_eq_ignore_case(name, "history")) return "\"History\" is a reserved name.";
  auto found = sheet_index_by_name(sheets, name);
  if (found && found != own) return "That name is already taken. Try a different one.";
  return std::nullopt;
}

const DefinedName* find_defined_name(const Workbook& workbook, std::string_view name,
                                     std::size_t sheet) {
  for (const auto& n : workbook.names)
    if (n.scope && *n.scope == sheet && base::ascii_eq_ignore_case(n.name, name)) return &n;
  for (const auto& n : workbook.names)
    if (!n.scope && base::ascii_eq_ignore_case(n.name, name)) return &n;
  return nullptr;
}

std::optional<std::pair<std::size_t, std::size_t>> find_table_by_name(
    const std::vector<base::Arc<Sheet>>& sheets, std::string_view name) {
  for (std::size_t s = 0; s < sheets.size(); ++s)
    for (std::size_t t = 0; t < sheets[s]->tables.size(); ++t)
      if (base::ascii_eq_ignore_case(sheets[s]->tables[t].name, name)) return std::pair{s, t};
  return std::nullopt;
}

std::optional<std::size_t> table_column_index(const Table& table, std::string_view name) {
  for (std::size_t i = 0; i < table.columns.size(); ++i)
    if (base::ascii_eq_ignore_case(table.columns[i].name, name)) return i;
  return std::nullopt;
}

std::vector<std::uint32_t> allocate_object_ids(const std::vector<base::Arc<Sheet>>& sheets,
                                               std::size_t count) {
  std::vector<std::uint32_t> used;
  for (const auto& s : sheets) {
    for (const auto& o : s->charts) used.push_back(o.id);
    for (const auto& o : s->images) used.push_back(o.id);
    for (const auto& o : s->shapes) used.push_back(o.id);
    for (const auto& o : s->tables) used.push_back(o.id);
    for (const auto& o : s->slicers) used.push_back(o.id);
    for (const auto& o : s->controls) used.push_back(o.id);
  }
  std::sort(used.begin(), used.end());
  used.erase(std::unique(used.begin(), used.end()), used.end());
  const std::uint32_t max = used.empty() ? 0 : used.back();
  std::vector<std::uint32_t> out;
  for (std::uint64_t id = std::uint64_t(max) + 1; out.size() < count && id <= 0xFFFFFFFFull; ++id)
    out.push_back(static_cast<std::uint32_t>(id));
  auto it = used.begin();
  for (std::uint32_t id = 1; out.size() < count && id < max; ++id) {
    while (it != used.end() && *it < id) ++it;
    if (it != used.end() && *it == id) continue;
    out.push_back(id);
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::uint32_t allocate_object_id(const std::vector<base::Arc<Sheet>>& sheets) {
  auto ids = allocate_object_ids(sheets, 1);
  return ids.empty() ? 0xFFFFFFFFu : ids.front();
}

}  // namespace tabulorix::model

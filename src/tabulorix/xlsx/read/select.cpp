#include "tabulorix/xlsx/read/select.h"

#include <algorithm>
#include <charconv>

#include "base/unicode.h"
#include "base/utf8.h"
#include "tabulorix/formula/printer.h"
#include "tabulorix/model/cell.h"
#include "tabulorix/xlsx/formula/package_formula.h"

namespace tabulorix::xlsx {
namespace {

constexpr std::size_t kMaxThemeScriptFonts = 64;
constexpr std::size_t kMaxThemeFontChars = 256;
constexpr std::uint32_t kMaxBreakRow = 1'048'575;
constexpr std::uint32_t kMaxBreakColumn = 16'383;

std::string first_chars(std::string_view text, std::size_t n) {
  return std::string(text.substr(0, base::utf8_offset_of_char(text, n)));
}

template <class T>
std::optional<T> parse_integer(std::string_view text, bool allow_minus) {
  text = base::trim_white_space(text);
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || (allow_minus && text[0] == '-'))) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  for (const char c : text)
    if (c < '0' || c > '9') return std::nullopt;
  // Parsed with the sign so that the most negative value fits.
  std::string signed_text;
  if (negative) {
    signed_text = "-";
    signed_text += text;
    text = signed_text;
  }
  T value{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<std::uint32_t> indexed_text(const XlsxElement& item,
                                          std::span<const std::string> item_texts,
                                          std::string_view* out) {
  const auto x = attr_u32(item, "x");
  if (!x || *x >= item_texts.size()) return std::nullopt;
  *out = item_texts[*x];
  return x;
}

}  // namespace

std::optional<std::uint32_t> parse_u32_text(std::string_view text) {
  return parse_integer<std::uint32_t>(text, false);
}
std::optional<std::int64_t> parse_i64_text(std::string_view text) {
  return parse_integer<std::int64_t>(text, true);
}
std::optional<bool> parse_flag_text(std::string_view text) {
  text = base::trim_white_space(text);
  if (text == "1" || text == "t" || text == "true" || text == "on") return true;
  if (text == "0" || text == "f" || text == "false" || text == "off") return false;
  return std::nullopt;
}

std::optional<std::uint32_t> attr_u32(const XlsxElement& element, std::string_view name) {
  const auto v = xml_attr(element, name);
  return v ? parse_u32_text(*v) : std::nullopt;
}
std::optional<std::int64_t> attr_i64(const XlsxElement& element, std::string_view name) {
  const auto v = xml_attr(element, name);
  return v ? parse_i64_text(*v) : std::nullopt;
}
std::optional<bool> attr_flag(const XlsxElement& element, std::string_view name) {
  const auto v = xml_attr(element, name);
  return v ? parse_flag_text(*v) : std::nullopt;
}
std::optional<std::uint32_t> text_u32(const XlsxElement& element) {
  return parse_u32_text(element.text);
}

ElementRefs select_children(std::span<const XlsxElement> children, std::string_view name,
                            std::size_t limit) {
  ElementRefs out;
  for (const auto& c : children) {
    if (out.size() >= limit) break;
    if (c.name == name) out.push_back(&c);
  }
  return out;
}

ElementRefs select_page_fields(std::span<const XlsxElement> children, std::string_view name,
                               std::size_t limit, base::FlatSet<std::int64_t>& seen) {
  ElementRefs out;
  for (const auto& c : children) {
    if (out.size() >= limit) break;
    if (c.name != name) continue;
    if (const auto fld = attr_i64(c, "fld"); fld && !seen.insert(*fld).second) continue;
    out.push_back(&c);
  }
  return out;
}

std::vector<std::int64_t> collect_field_numbers(std::span<const XlsxElement> children,
                                                std::size_t limit,
                                                base::FlatSet<std::int64_t>& seen) {
  std::vector<std::int64_t> out;
  for (const auto& c : children) {
    if (out.size() >= limit) break;
    const auto x = attr_i64(c, "x");
    if (!x) continue;
    if (*x >= 0 && !seen.insert(*x).second) continue;
    out.push_back(*x);
  }
  return out;
}

std::vector<std::string> visible_item_names(std::span<const XlsxElement* const> items,
                                            std::span<const std::string> item_texts) {
  std::vector<std::string> out;
  for (const XlsxElement* item : items) {
    if (attr_flag(*item, "h") == true) continue;
    std::string_view text;
    if (indexed_text(*item, item_texts, &text)) out.emplace_back(text);
  }
  return out;
}

std::vector<std::string> collapsed_item_names(std::span<const XlsxElement* const> items,
                                              std::span<const std::string> item_texts) {
  std::vector<std::string> out;
  for (const XlsxElement* item : items) {
    if (attr_flag(*item, "sd") != false) continue;
    std::string_view text;
    if (indexed_text(*item, item_texts, &text)) out.emplace_back(text);
  }
  return out;
}

std::vector<std::string> child_val_texts(std::span<const XlsxElement> children,
                                         std::string_view name) {
  std::vector<std::string> out;
  for (const auto v : child_val_refs(children, name)) out.emplace_back(v);
  return out;
}

std::vector<std::string_view> child_val_refs(std::span<const XlsxElement> children,
                                             std::string_view name) {
  std::vector<std::string_view> out;
  for (const auto& c : children)
    if (c.name == name)
      if (const auto v = xml_attr(c, "val")) out.push_back(*v);
  return out;
}

std::vector<std::string_view> child_id_refs(std::span<const XlsxElement> children,
                                            std::string_view name) {
  std::vector<std::string_view> out;
  for (const auto& c : children)
    if (c.name == name)
      if (const auto v = xml_attr(c, "id")) out.push_back(*v);
  return out;
}

std::vector<std::string> child_formulas(std::span<const XlsxElement> children,
                                        std::string_view name) {
  std::vector<std::string> out;
  for (const auto& c : children) {
    if (c.name != name) continue;
    const std::string_view text = base::trim_white_space(c.text);
    out.push_back(text.empty() ? std::string() : formula_from_ooxml(text));
  }
  return out;
}

std::vector<core::RangeRef> sqref_ranges(std::string_view text) {
  std::vector<core::RangeRef> out;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t j = i;
    while (j < text.size()) {
      std::size_t k = j;
      if (base::is_white_space(base::utf8_next(text, k))) break;
      j = k;
    }
    if (j > i)
      if (auto range = core::parse_range_a1(text.substr(i, j - i))) out.push_back(*range);
    if (j >= text.size()) break;
    base::utf8_next(text, j);
    i = j;
  }
  return out;
}

std::vector<std::pair<std::string, std::string>> theme_script_fonts(
    std::span<const XlsxElement> children, std::string_view name) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& c : children) {
    if (out.size() >= kMaxThemeScriptFonts) break;
    if (c.name != name) continue;
    out.emplace_back(first_chars(xml_attr(c, "script").value_or(""), kMaxThemeFontChars),
                     first_chars(xml_attr(c, "typeface").value_or(""), kMaxThemeFontChars));
  }
  return out;
}

std::optional<std::uint32_t> bag_id_value(std::span<const XlsxElement> children,
                                          std::string_view key) {
  for (const auto& c : children)
    if (c.name == "bagId" && xml_attr(c, "k") == key) return text_u32(c);
  return std::nullopt;
}

std::vector<bool> checkbox_complements(std::span<const XlsxElement* const> bag_ids,
                                       std::span<const XlsxElement* const> bags,
                                       std::size_t limit) {
  const auto bag_of_type = [&](std::optional<std::uint32_t> index,
                               std::string_view type) -> const XlsxElement* {
    if (!index || *index >= bags.size()) return nullptr;
    const XlsxElement* bag = bags[*index];
    return xml_attr(*bag, "type") == type ? bag : nullptr;
  };
  std::vector<bool> out;
  for (const XlsxElement* id : bag_ids) {
    if (out.size() >= limit) break;
    const XlsxElement* complement = bag_of_type(text_u32(*id), "XFComplement");
    const XlsxElement* controls =
        complement ? bag_of_type(bag_id_value(complement->children, "XFControls"), "XFControls")
                   : nullptr;
    const XlsxElement* checkbox =
        controls ? bag_of_type(bag_id_value(controls->children, "CellControl"), "Checkbox")
                 : nullptr;
    out.push_back(checkbox != nullptr);
  }
  return out;
}

std::vector<std::pair<std::string, std::string>> math_property_pairs(
    std::span<const std::string_view> names, const XlsxElement& properties) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto name : names)
    if (const XlsxElement* child = xlsx_child(properties, name))
      out.emplace_back(std::string(name), std::string(xml_attr(*child, "val").value_or("")));
  return out;
}

CellPositions formula_cell_positions(const model::CellStore& store) {
  CellPositions out;
  model::cell_store_for_each(store, [&](std::uint32_t r, std::uint32_t c, const model::Cell& cell) {
    if (cell.formula && !cell.formula->array) out.emplace_back(r, c);
  });
  return out;
}

CellPositions all_formula_cell_positions(const model::CellStore& store) {
  CellPositions out;
  model::cell_store_for_each(store, [&](std::uint32_t r, std::uint32_t c, const model::Cell& cell) {
    if (cell.formula) out.emplace_back(r, c);
  });
  return out;
}

std::vector<std::pair<std::size_t, CellPositions>> sheet_formula_cells(
    std::span<const base::Arc<model::Sheet>> sheets, std::size_t base_index) {
  std::vector<std::pair<std::size_t, CellPositions>> out;
  out.reserve(sheets.size());
  for (std::size_t i = 0; i < sheets.size(); ++i)
    out.emplace_back(base_index + i, formula_cell_positions(sheets[i]->cells));
  return out;
}

std::vector<std::pair<core::CellRef, core::RangeRef>> spill_anchors_to_write(
    const model::Sheet& sheet) {
  std::vector<std::pair<core::CellRef, core::RangeRef>> out;
  for (const auto& [anchor, area] : sheet.spill_areas) {
    if (area.start == area.end) continue;
    const model::Cell* cell = model::cell_store_get(sheet.cells, anchor.row, anchor.col);
    if (cell && (cell->py || (cell->formula && !cell->formula->array)))
      out.emplace_back(anchor, area);
  }
  return out;
}

std::vector<core::CellRef> python_spill_anchors(const model::Sheet& sheet) {
  std::vector<core::CellRef> out;
  for (const auto& [anchor, area] : sheet.spill_areas) {
    const model::Cell* cell = model::cell_store_get(sheet.cells, anchor.row, anchor.col);
    if (cell && cell->py) out.push_back(anchor);
  }
  return out;
}

std::vector<core::RangeRef> merge_ranges_to_write(std::span<const core::RangeRef> merges) {
  std::vector<core::RangeRef> out;
  for (const auto& m : merges) {
    if (m.start == m.end) continue;
    out.push_back(
        core::RangeRef{{std::min(m.start.row, m.end.row), std::min(m.start.col, m.end.col)},
                       {std::max(m.start.row, m.end.row), std::max(m.start.col, m.end.col)}});
  }
  return out;
}

std::vector<BreakRecord> break_records(std::span<const std::uint32_t> positions, BreakAxis axis) {
  std::vector<BreakRecord> out;
  for (const std::uint32_t v : positions) {
    if (v == 0) continue;
    out.push_back(BreakRecord{.id = v,
                              .min = std::nullopt,
                              .max = axis == BreakAxis::Rows ? kMaxBreakColumn : kMaxBreakRow,
                              .man = true,
                              .pt = false});
  }
  return out;
}

std::vector<std::uint32_t> row_break_ids(std::span<const BreakRecord> breaks) {
  std::vector<std::uint32_t> out;
  for (const auto& b : breaks)
    if (b.id && *b.id >= 1 && *b.id <= kMaxBreakRow) out.push_back(*b.id);
  return out;
}

std::vector<std::uint32_t> column_break_ids(std::span<const BreakRecord> breaks) {
  std::vector<std::uint32_t> out;
  for (const auto& b : breaks)
    if (b.id && *b.id >= 1 && *b.id <= kMaxBreakColumn) out.push_back(*b.id);
  return out;
}

std::vector<const model::CondFormat*> formats_with_entries(
    std::span<const model::CondFormat> formats) {
  std::vector<const model::CondFormat*> out;
  for (const auto& f : formats)
    if (!f.ranges.empty()) out.push_back(&f);
  return out;
}

std::vector<std::string> number_texts(std::int64_t a, std::int64_t b) {
  std::vector<std::string> out;
  for (std::int64_t v = a; v < b; ++v) out.push_back(std::to_string(v));
  return out;
}

std::vector<TablePartColumn> table_part_columns(const model::Table& table) {
  const core::RangeRef& range = table.range;
  const std::size_t count =
      range.end.col < range.start.col ? 1 : std::size_t{range.end.col} - range.start.col + 1;
  std::vector<TablePartColumn> out;
  out.reserve(count);
  base::FlatSet<std::string> given;
  base::FlatMap<std::string, std::uint64_t> next_number;
  for (std::size_t i = 0; i < count; ++i) {
    const model::TableColumn* column = i < table.columns.size() ? &table.columns[i] : nullptr;
    std::string name = column && !base::trim_white_space(column->name).empty()
                           ? column->name
                           : "Column" + std::to_string(i + 1);
    std::string key = base::to_lower(name);
    if (!given.insert(key).second) {
      std::uint64_t& n = next_number.try_emplace(key, 2).first->second;
      for (;; ++n) {
        std::string candidate = name + std::to_string(n);
        if (given.insert(base::to_lower(candidate)).second) {
          name = std::move(candidate);
          ++n;
          break;
        }
      }
    }
    out.push_back({std::move(name), column});
  }
  return out;
}

std::vector<std::pair<const model::Table*, std::vector<TablePartColumn>>> tables_to_write(
    std::span<const model::Table> tables) {
  std::vector<std::pair<const model::Table*, std::vector<TablePartColumn>>> out;
  for (const auto& table : tables) {
    const std::uint64_t r1 = table.range.start.row;
    const std::uint64_t r2 = table.range.end.row;
    const std::uint64_t rows = r2 < r1 ? 1 : r2 - r1 + 1;
    const std::uint64_t h = table.header_row ? 1 : 0;
    const std::uint64_t t = table.totals_row ? 1 : 0;
    if (h + t < rows || (h == 1 && t < rows)) out.emplace_back(&table, table_part_columns(table));
  }
  return out;
}

std::vector<std::pair<std::size_t, std::string>> pivot_field_indices(
    std::span<const std::string> names, std::span<const PivotCacheFieldSlots> first,
    std::span<const PivotCacheFieldSlots> second) {
  // Lower-cased once per record; a record without its list's slot never matches.
  const auto keys = [](std::span<const PivotCacheFieldSlots> records, bool first_slot) {
    std::vector<std::optional<std::string>> out;
    out.reserve(records.size());
    for (const auto& r : records)
      out.push_back((first_slot ? r.first : r.second) ? std::optional(base::to_lower(r.name))
                                                      : std::nullopt);
    return out;
  };
  const auto first_keys = keys(first, true);
  const auto second_keys = keys(second, false);
  const auto position = [](const std::vector<std::optional<std::string>>& list,
                           const std::string& key) -> std::optional<std::size_t> {
    for (std::size_t i = 0; i < list.size(); ++i)
      if (list[i] == key) return i;
    return std::nullopt;
  };
  std::vector<std::pair<std::size_t, std::string>> out;
  for (const auto& name : names) {
    const std::string key = base::to_lower(name);
    auto found = position(first_keys, key);
    if (!found) found = position(second_keys, key);
    if (found) out.emplace_back(*found, name);
  }
  return out;
}

std::vector<std::string> formula_texts(std::span<const formula::FormulaExpr* const> trees) {
  std::vector<std::string> out;
  out.reserve(trees.size());
  for (const formula::FormulaExpr* tree : trees) out.push_back(formula::formula_to_text(*tree));
  return out;
}

}  // namespace tabulorix::xlsx

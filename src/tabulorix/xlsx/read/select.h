#pragma once
// Small selections over part element trees and model records: walk a list, keep what passes a
// test, map each kept item, gather the results in order. None reports an error or a notice; the
// caller decides what an empty or short result means.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/hash.h"
#include "tabulorix/core/references.h"
#include "tabulorix/formula/formula_expr.h"
#include "tabulorix/model/cell_store.h"
#include "tabulorix/model/records/cond_format.h"
#include "tabulorix/model/records/tables.h"
#include "tabulorix/model/sheet.h"
#include "tabulorix/xlsx/read/part_xml.h"

namespace tabulorix::xlsx {

using ElementRefs = std::vector<const XlsxElement*>;

// ---- Attribute and text readers shared by the part readers ----

// Trimmed (Unicode white space), an optional '+', decimal digits, fitting 32 bits.
std::optional<std::uint32_t> parse_u32_text(std::string_view text);
// As above with an optional '+' or '-', fitting 64 bits.
std::optional<std::int64_t> parse_i64_text(std::string_view text);
// Trimmed "1"/"t"/"true"/"on" or "0"/"f"/"false"/"off"; anything else is unset.
std::optional<bool> parse_flag_text(std::string_view text);

std::optional<std::uint32_t> attr_u32(const XlsxElement& element, std::string_view name);
std::optional<std::int64_t> attr_i64(const XlsxElement& element, std::string_view name);
std::optional<bool> attr_flag(const XlsxElement& element, std::string_view name);
std::optional<std::uint32_t> text_u32(const XlsxElement& element);

// ---- Element selections ----

// Children named `name`, at most `limit`.
ElementRefs select_children(std::span<const XlsxElement> children, std::string_view name,
                            std::size_t limit = SIZE_MAX);
// "pageField" children; a repeated "fld" number is dropped (first wins); at most `limit`.
ElementRefs select_page_fields(std::span<const XlsxElement> children, std::string_view name,
                               std::size_t limit, base::FlatSet<std::int64_t>& seen);
// Every child's "x" number; negatives always kept, others only when new to `seen`.
std::vector<std::int64_t> collect_field_numbers(std::span<const XlsxElement> children,
                                                std::size_t limit,
                                                base::FlatSet<std::int64_t>& seen);
// Items not hidden ("h" not true) whose "x" indexes `item_texts`.
std::vector<std::string> visible_item_names(std::span<const XlsxElement* const> items,
                                            std::span<const std::string> item_texts);
// Items whose "sd" reads explicitly false, whose "x" indexes `item_texts`.
std::vector<std::string> collapsed_item_names(std::span<const XlsxElement* const> items,
                                              std::span<const std::string> item_texts);
// The "val" of each child named `name` that has one.
std::vector<std::string> child_val_texts(std::span<const XlsxElement> children,
                                         std::string_view name);
std::vector<std::string_view> child_val_refs(std::span<const XlsxElement> children,
                                             std::string_view name);
// The "id" (relationship id) of each child named `name` that has one.
std::vector<std::string_view> child_id_refs(std::span<const XlsxElement> children,
                                            std::string_view name);
// The trimmed text of each child named `name` in the model's formula form; empty stays empty.
std::vector<std::string> child_formulas(std::span<const XlsxElement> children,
                                        std::string_view name);
// A sqref text split at white space, each item read as an A1 range; unreadable ones skipped.
std::vector<core::RangeRef> sqref_ranges(std::string_view text);
// (script, typeface) of at most 64 "font" children, each text cut to 256 characters.
std::vector<std::pair<std::string, std::string>> theme_script_fonts(
    std::span<const XlsxElement> children, std::string_view name);
// The number in the first "bagId" child whose "k" equals `key`; a bad number there ends with none.
std::optional<std::uint32_t> bag_id_value(std::span<const XlsxElement> children,
                                          std::string_view key);
// Per "bagId" child (at most `limit`): whether it leads XFComplement -> XFControls -> Checkbox.
std::vector<bool> checkbox_complements(std::span<const XlsxElement* const> bag_ids,
                                       std::span<const XlsxElement* const> bags, std::size_t limit);
// For each name, the "val" of the first child of that name (empty when absent).
std::vector<std::pair<std::string, std::string>> math_property_pairs(
    std::span<const std::string_view> names, const XlsxElement& properties);

// ---- Model selections ----

using CellPositions = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

// Formula cells that are not legacy array formulas, in row then column order.
CellPositions formula_cell_positions(const model::CellStore& store);
// Every formula cell.
CellPositions all_formula_cell_positions(const model::CellStore& store);
// (base + position, formula_cell_positions) per sheet.
std::vector<std::pair<std::size_t, CellPositions>> sheet_formula_cells(
    std::span<const base::Arc<model::Sheet>> sheets, std::size_t base_index);
// Spill anchors whose area is more than one cell and whose cell holds Python code or a formula
// that is not a legacy array formula.
std::vector<std::pair<core::CellRef, core::RangeRef>> spill_anchors_to_write(
    const model::Sheet& sheet);
// Spill anchors whose cell holds Python code.
std::vector<core::CellRef> python_spill_anchors(const model::Sheet& sheet);
// Merged ranges of more than one cell, top-left corner first.
std::vector<core::RangeRef> merge_ranges_to_write(std::span<const core::RangeRef> merges);

struct BreakRecord {
  std::optional<std::uint32_t> id;
  std::optional<std::uint32_t> min;
  std::optional<std::uint32_t> max;
  bool man = false;
  bool pt = false;
  friend bool operator==(const BreakRecord&, const BreakRecord&) = default;
};
enum class BreakAxis : std::uint8_t { Rows, Columns };
// Positions other than 0 as manual breaks spanning the other axis.
std::vector<BreakRecord> break_records(std::span<const std::uint32_t> positions, BreakAxis axis);
// Break ids between 1 and 1,048,575 (rows) or 16,383 (columns).
std::vector<std::uint32_t> row_break_ids(std::span<const BreakRecord> breaks);
std::vector<std::uint32_t> column_break_ids(std::span<const BreakRecord> breaks);
// Conditional formats with at least one range.
std::vector<const model::CondFormat*> formats_with_entries(
    std::span<const model::CondFormat> formats);

// The present slots among the first `n`, and among those after them.
template <class T>
std::vector<T> present_within(std::span<const std::optional<T>> slots, std::size_t n) {
  std::vector<T> out;
  for (std::size_t i = 0; i < slots.size() && i < n; ++i)
    if (slots[i]) out.push_back(*slots[i]);
  return out;
}
template <class T>
std::vector<T> present_after(std::span<const std::optional<T>> slots, std::size_t n) {
  std::vector<T> out;
  for (std::size_t i = n; i < slots.size(); ++i)
    if (slots[i]) out.push_back(*slots[i]);
  return out;
}
// "a", "a+1", …, "b-1".
std::vector<std::string> number_texts(std::int64_t a, std::int64_t b);

// One column of a table part: the name written for it and the model column at its position,
// null past the end of the table's column list.
struct TablePartColumn {
  std::string name;
  const model::TableColumn* column = nullptr;
  friend bool operator==(const TablePartColumn&, const TablePartColumn&) = default;
};
// One entry per column of the table's range (one when the range runs backwards): the column's
// name when it is not blank, else "Column{i + 1}"; a name already given (compared lower-cased)
// gets the first free number from 2 on appended.
std::vector<TablePartColumn> table_part_columns(const model::Table& table);
// Tables whose rows leave room beside the header and totals rows, each with its part columns.
std::vector<std::pair<const model::Table*, std::vector<TablePartColumn>>> tables_to_write(
    std::span<const model::Table> tables);

// A cache field as the pivot writer sees it: its name and its two optional positions (among the
// cache fields and among the shown fields); a list is searched only over the records where the
// slot of that list is present.
struct PivotCacheFieldSlots {
  std::string name;
  std::optional<std::uint32_t> first;
  std::optional<std::uint32_t> second;
};
// For each name, (position in the list where it was found, name): the first list first, then the
// second; names compared Unicode lower-cased; a name found in neither is skipped.
std::vector<std::pair<std::size_t, std::string>> pivot_field_indices(
    std::span<const std::string> names, std::span<const PivotCacheFieldSlots> first,
    std::span<const PivotCacheFieldSlots> second);

// Each tree printed with the default options.
std::vector<std::string> formula_texts(std::span<const formula::FormulaExpr* const> trees);

}  // namespace tabulorix::xlsx

#include "tabulorix/xlsx/pivot/pivot_writer.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/unicode.h"
#include "base/utf8.h"
#include "tabulorix/core/date.h"
#include "tabulorix/core/general_text.h"
#include "tabulorix/core/references.h"
#include "tabulorix/model/sheet_access.h"
#include "tabulorix/xlsx/read/part_xml.h"
#include "vexil/xml/write.h"

namespace tabulorix::xlsx {
namespace {

constexpr std::string_view kDeclaration =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
constexpr std::string_view kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr std::string_view kRelNs =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr std::string_view kOwnNamespace = "http://schemas.tabulorix.org/spreadsheet/2024/pivot";

std::string attr_escape(std::string_view s) { return vexil::xml::xml_escape_attr(s); }

const core::Value& first_of(const core::Value& v) {
  static const core::Value empty;
  if (!v.is_array()) return v;
  const auto& a = v.as_array();
  return a.data.empty() ? empty : a.data.front();
}

std::string lower(std::string_view s) { return base::to_lower(s); }

bool valid_table_name(std::string_view name) {
  if (name.empty() || core::parse_cell_a1(name)) return false;
  std::size_t i = 0;
  const char32_t first = base::utf8_next(name, i);
  if (!(first == '_' || base::is_alphabetic(first))) return false;
  i = 0;
  while (i < name.size()) {
    const char32_t c = base::utf8_next(name, i);
    if (!(c == '_' || c == '.' || base::is_alphanumeric(c))) return false;
  }
  return true;
}

std::string date_text(bool date1904, double serial) {
  const auto p = core::serial_to_date_parts(date1904, serial);
  if (!p) return {};
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", p->year, p->month, p->day, p->hour,
                     p->minute, p->second);
}

std::string serial_label(bool date1904, double x) {
  const auto p = core::serial_to_date_parts(date1904, x);
  return p ? fmt::format("{}/{}/{}", p->month, p->day, p->year) : core::number_to_general_text(x);
}

}  // namespace

std::vector<std::string> date_group_items(bool date1904, model::PivotDateGroup group_by,
                                          double start, double end) {
  static constexpr std::string_view kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  std::vector<std::string> out{"<" + serial_label(date1904, start)};
  switch (group_by) {
    case model::PivotDateGroup::Years: {
      const auto first = core::serial_to_date_parts(date1904, start);
      const std::int64_t from = first ? first->year : 1900;
      const auto last_parts = core::serial_to_date_parts(date1904, end - 1);
      std::int64_t to = last_parts ? std::max<std::int64_t>(last_parts->year, from) : from;
      to = std::min<std::int64_t>(to, from + 10'000);
      for (std::int64_t y = from; y <= to; ++y) out.push_back(std::to_string(y));
      break;
    }
    case model::PivotDateGroup::Quarters:
      for (int q = 1; q <= 4; ++q) out.push_back(fmt::format("Qtr{}", q));
      break;
    case model::PivotDateGroup::Months:
      for (const auto m : kMonths) out.emplace_back(m);
      break;
    case model::PivotDateGroup::Days:
      for (int m = 0; m < 12; ++m)
        for (int d = 1; d <= kDays[m]; ++d) out.push_back(fmt::format("{}-{}", d, kMonths[m]));
      break;
    default:
      break;
  }
  out.push_back(">" + serial_label(date1904, end));
  return out;
}

void apply_date_groups(std::vector<PivotWriteField>& fields, const model::PivotTable& pivot,
                       bool date1904) {
  std::vector<std::pair<std::size_t, std::vector<model::PivotDateGroup>>> wanted;
  for (const auto* list : {&pivot.rows, &pivot.columns})
    for (const auto& pf : *list) {
      if (pf.date_group == model::PivotDateGroup::None) continue;
      const std::string key = lower(pf.source_col);
      std::optional<std::size_t> base;
      for (std::size_t i = 0; i < fields.size() && !base; ++i)
        if (fields[i].column && lower(fields[i].name) == key) base = i;
      if (!base) continue;
      const PivotWriteField& f = fields[*base];
      if (!f.has_number || f.has_text || f.has_bool || f.has_error ||
          !core::serial_to_date_parts(date1904, f.min) ||
          !core::serial_to_date_parts(date1904, f.max))
        continue;
      auto it = std::find_if(wanted.begin(), wanted.end(),
                             [&](const auto& w) { return w.first == *base; });
      if (it == wanted.end()) it = wanted.insert(wanted.end(), {*base, {}});
      if (std::find(it->second.begin(), it->second.end(), pf.date_group) == it->second.end())
        it->second.push_back(pf.date_group);
    }
  static constexpr std::string_view kNames[] = {"", "Years", "Quarters", "Months", "Days"};
  for (auto& [base, groups] : wanted) {
    std::sort(groups.begin(), groups.end(), [](auto a, auto b) { return a > b; });  // finest first
    const double start = std::floor(fields[base].min);
    const double end = std::floor(fields[base].max) + 1;
    std::size_t last = base;
    for (std::size_t g = 0; g < groups.size(); ++g) {
      PivotDateGrouping grouping{std::nullopt, base,
                                 start,        end,
                                 groups[g],    date_group_items(date1904, groups[g], start, end)};
      if (g == 0) {
        fields[base].group = std::move(grouping);
        continue;
      }
      const std::string name(kNames[static_cast<std::size_t>(groups[g])]);
      std::string candidate = name;
      for (int n = 2;
           std::any_of(fields.begin(), fields.end(),
                       [&](const PivotWriteField& f) { return lower(f.name) == lower(candidate); });
           ++n)
        candidate = name + std::to_string(n);
      PivotWriteField added;
      added.name = std::move(candidate);
      added.group = std::move(grouping);
      fields.push_back(std::move(added));
      fields[last].group->parent = fields.size() - 1;
      last = fields.size() - 1;
    }
  }
}

std::string write_field_group(const PivotWriteField& field, bool date1904) {
  const PivotDateGrouping& g = *field.group;
  std::string out = "<fieldGroup";
  if (g.parent) out += fmt::format(" par=\"{}\"", *g.parent);
  static constexpr std::string_view kBy[] = {"range", "years", "quarters", "months", "days"};
  out += fmt::format(" base=\"{}\"><rangePr groupBy=\"{}\"", g.base,
                     kBy[static_cast<std::size_t>(g.group_by)]);
  const std::string start = date_text(date1904, g.start), end = date_text(date1904, g.end);
  if (!start.empty() && !end.empty()) out += " startDate=\"" + start + "\" endDate=\"" + end + "\"";
  out += fmt::format("/><groupItems count=\"{}\">", g.labels.size());
  for (const auto& label : g.labels) out += "<s v=\"" + attr_escape(label) + "\"/>";
  return out + "</groupItems></fieldGroup>";
}

std::string worksheet_source_element(std::string_view sheet_name, const core::RangeRef& range) {
  const std::string_view cut = sheet_name.substr(0, base::utf8_offset_of_char(sheet_name, 31));
  return "<worksheetSource ref=\"" + attr_escape(core::range_to_a1(range)) + "\" sheet=\"" +
         attr_escape(cut) + "\"/>";
}

std::optional<PivotSourceRange> resolve_pivot_source(const model::Workbook& wb,
                                                     std::string_view text, std::size_t sheet,
                                                     int depth) {
  while (!text.empty() && text.front() == '=') text.remove_prefix(1);
  text = base::trim_white_space(text);
  if (depth > kMaxPivotNameDepth || text.empty()) return std::nullopt;
  if (const auto found = model::find_table_by_name(wb.sheets, text)) {
    const model::Table& t = wb.sheets[found->first]->tables[found->second];
    if (!t.header_row) return std::nullopt;
    PivotSourceRange r;
    r.sheet = found->first;
    r.start_row = t.range.start.row;
    r.end_row = t.range.end.row;
    if (t.totals_row && r.end_row > r.start_row) --r.end_row;
    r.start_col = std::min(t.range.start.col, t.range.end.col);
    r.end_col = std::max(t.range.start.col, t.range.end.col);
    r.source_element =
        valid_table_name(t.name)
            ? "<worksheetSource name=\"" + attr_escape(t.name) + "\"/>"
            : worksheet_source_element(wb.sheets[r.sheet]->name,
                                       {{r.start_row, r.start_col}, {r.end_row, r.end_col}});
    return r;
  }
  const auto bang = text.rfind('!');
  std::optional<std::string> sheet_name;
  std::string_view reference = text;
  if (bang != std::string_view::npos) {
    sheet_name = core::unquote_sheet_name(text.substr(0, bang));
    reference = text.substr(bang + 1);
  }
  if (auto range = core::parse_range_a1(reference)) {
    std::size_t index = sheet;
    if (sheet_name) {
      const auto i = model::sheet_index_by_name(wb.sheets, *sheet_name);
      if (!i) return std::nullopt;
      index = *i;
    }
    if (index >= wb.sheets.size()) return std::nullopt;
    const model::Sheet& s = *wb.sheets[index];
    const bool whole_cols = range->start.row == 0 && range->end.row == 1048575;
    const bool whole_rows = range->start.col == 0 && range->end.col == 16383;
    if (whole_cols || whole_rows) {
      const auto used = model::sheet_used_range(s);
      if (!used) return std::nullopt;
      core::RangeRef cut{
          {std::max(range->start.row, used->start.row),
           std::max(range->start.col, used->start.col)},
          {std::min(range->end.row, used->end.row), std::min(range->end.col, used->end.col)}};
      if (cut.start.row > cut.end.row || cut.start.col > cut.end.col) return std::nullopt;
      range = cut;
    }
    PivotSourceRange r{range->start.row,
                       range->start.col,
                       range->end.row,
                       range->end.col,
                       index,
                       worksheet_source_element(s.name, *range)};
    return r;
  }
  if (!sheet_name)
    if (const model::DefinedName* name = model::find_defined_name(wb, text, sheet)) {
      auto inner = resolve_pivot_source(wb, name->formula, sheet, depth + 1);
      if (!inner) return std::nullopt;
      inner->source_element = name->scope
                                  ? worksheet_source_element(wb.sheets[inner->sheet]->name,
                                                             {{inner->start_row, inner->start_col},
                                                              {inner->end_row, inner->end_col}})
                                  : "<worksheetSource name=\"" + attr_escape(name->name) + "\"/>";
      return inner;
    }
  return std::nullopt;
}

std::string pivot_item_text(const core::Value& value) {
  const core::Value& v = first_of(value);
  switch (v.kind()) {
    case core::ValueKind::Number:
      return core::number_to_general_text(v.as_number());
    case core::ValueKind::Text:
      return std::string(v.as_text());
    case core::ValueKind::Bool:
      return v.as_bool() ? "TRUE" : "FALSE";
    case core::ValueKind::Error:
      return std::string(core::error_literal(v.as_error()));
    default:
      return "(blank)";
  }
}

std::string pivot_item_key(const core::Value& value) {
  const core::Value& v = first_of(value);
  switch (v.kind()) {
    case core::ValueKind::Number: {
      const double x = v.as_number() == 0 ? 0.0 : v.as_number();
      std::uint64_t bits = 0;
      std::memcpy(&bits, &x, sizeof bits);
      return "n" + std::to_string(bits);
    }
    case core::ValueKind::Text:
      return "s" + lower(v.as_text());
    case core::ValueKind::Bool:
      return v.as_bool() ? "b1" : "b0";
    case core::ValueKind::Error:
      return "e" + std::to_string(static_cast<int>(v.as_error()));
    default:
      return "m";
  }
}

void update_cache_field_stats(PivotWriteField& f, const core::Value& value) {
  const core::Value& v = first_of(value);
  switch (v.kind()) {
    case core::ValueKind::Number: {
      const double x = v.as_number();
      if (!f.has_number) {
        f.min = f.max = x;
      } else {
        f.min = std::min(f.min, x);
        f.max = std::max(f.max, x);
      }
      f.has_number = true;
      if (x - std::trunc(x) != 0) f.has_fraction = true;
      break;
    }
    case core::ValueKind::Text:
      f.has_text = true;
      if (base::utf8_count_chars(v.as_text()) > 255) f.has_long_text = true;
      break;
    case core::ValueKind::Bool:
      f.has_bool = true;
      break;
    case core::ValueKind::Error:
      f.has_error = true;
      break;
    default:
      f.has_blank = true;
      break;
  }
}

std::string write_cache_value(const core::Value& value, bool date1904, bool as_date) {
  const core::Value& v = first_of(value);
  switch (v.kind()) {
    case core::ValueKind::Number:
      if (as_date)
        if (const std::string d = date_text(date1904, v.as_number()); !d.empty())
          return "<d v=\"" + d + "\"/>";
      return "<n v=\"" + xlsx_format_number(v.as_number()) + "\"/>";
    case core::ValueKind::Text:
      return "<s v=\"" + attr_escape(v.as_text()) + "\"/>";
    case core::ValueKind::Bool:
      return v.as_bool() ? "<b v=\"1\"/>" : "<b v=\"0\"/>";
    case core::ValueKind::Error:
      return "<e v=\"" + attr_escape(core::error_literal(v.as_error())) + "\"/>";
    default:
      return "<m/>";
  }
}

void write_pivot_cache(PivotPartsState& state, const model::Workbook& wb, std::size_t sheet,
                       PackageParts& parts, RelationshipList& sheet_relationships) {
  if (sheet >= wb.sheets.size()) return;
  const bool date1904 = wb.date_system == model::DateSystem::D1904;
  const auto& pivots = wb.sheets[sheet]->pivots;
  for (std::size_t p = 0; p < pivots.size(); ++p) {
    const model::PivotTable& table = pivots[p];
    const auto source = resolve_pivot_source(wb, table.source, sheet, 0);
    if (!source || source->sheet >= wb.sheets.size()) continue;
    const std::uint64_t rows =
        source->end_row >= source->start_row ? source->end_row - source->start_row + 1 : 1;
    const std::uint64_t cols =
        source->end_col >= source->start_col ? source->end_col - source->start_col + 1 : 1;
    if (rows * cols > kMaxPivotSourceCells) continue;
    const model::Sheet& src = *wb.sheets[source->sheet];
    std::vector<PivotWriteField> fields;
    base::FlatMap<std::string, std::uint64_t> counters;
    base::FlatSet<std::string> taken;
    for (std::uint64_t k = 0; k < cols; ++k) {
      const core::Value header = first_of(model::cell_value(
          src, source->start_row, static_cast<std::uint32_t>(source->start_col + k)));
      std::string name = header.is_empty()
                             ? std::string()
                             : std::string(base::trim_white_space(pivot_item_text(header)));
      if (name.empty()) name = fmt::format("Column{}", k + 1);
      const std::string base_key = lower(name);
      std::string candidate = name;
      auto counter = counters.try_emplace(base_key, 2).first;
      while (taken.contains(lower(candidate))) candidate = name + std::to_string(counter->second++);
      taken.insert(lower(candidate));
      PivotWriteField f;
      f.name = std::move(candidate);
      f.column = static_cast<std::uint32_t>(k);
      fields.push_back(std::move(f));
    }
    const auto value_at = [&](std::uint32_t row, std::uint32_t k) {
      return first_of(model::cell_value(src, row, source->start_col + k));
    };
    std::vector<std::uint32_t> records;
    for (std::uint64_t row = std::uint64_t{source->start_row} + 1; row <= source->end_row; ++row) {
      bool any = false;
      for (std::uint32_t k = 0; k < cols && !any; ++k)
        any = !value_at(static_cast<std::uint32_t>(row), k).is_empty();
      if (any) records.push_back(static_cast<std::uint32_t>(row));
    }
    for (const auto row : records)
      for (std::uint32_t k = 0; k < cols; ++k)
        update_cache_field_stats(fields[k], value_at(row, k));
    apply_date_groups(fields, table, date1904);
    const auto field_named = [&](std::string_view name) -> std::optional<std::size_t> {
      const std::string key = lower(name);
      for (std::size_t i = 0; i < fields.size(); ++i)
        if (fields[i].column && lower(fields[i].name) == key) return i;
      return std::nullopt;
    };
    std::vector<std::optional<std::size_t>> axis_map;
    for (const auto* list : {&table.rows, &table.columns})
      for (const auto& f : *list) {
        auto i = field_named(f.source_col);
        if (i && f.date_group != model::PivotDateGroup::None)
          for (std::size_t g = 0; g < fields.size(); ++g)
            if (fields[g].group && fields[g].group->base == *i &&
                fields[g].group->group_by == f.date_group) {
              i = g;
              break;
            }
        axis_map.push_back(i);
        if (i && !fields[*i].group) fields[*i].keeps_items = true;
      }
    for (const auto& filter : table.filters) {
      bool on_axis = false;
      for (const auto* list : {&table.rows, &table.columns})
        for (const auto& f : *list)
          on_axis = on_axis || lower(f.source_col) == lower(filter.source_col);
      if (!on_axis)
        if (const auto i = field_named(filter.source_col)) fields[*i].keeps_items = true;
    }
    for (auto& f : fields) {
      if (f.column && (f.has_text || f.has_bool || f.has_error)) f.keeps_items = true;
      if (f.group) f.keeps_items = false;
    }
    for (const auto row : records)
      for (std::uint32_t k = 0; k < cols; ++k) {
        PivotWriteField& f = fields[k];
        if (!f.keeps_items) continue;
        const core::Value v = value_at(row, k);
        std::string key = pivot_item_key(v);
        if (f.item_index.contains(key) || f.items.size() >= kMaxPivotSharedItems) continue;
        f.item_index.emplace(std::move(key), f.items.size());
        f.items.push_back(v);
      }
    const std::uint64_t database = cols;
    const bool with_records = records.size() * database <= kMaxPivotRecordCells;
    std::string record_text;
    if (with_records)
      for (const auto row : records) {
        record_text += "<r>";
        for (std::uint32_t k = 0; k < cols; ++k) {
          const PivotWriteField& f = fields[k];
          const core::Value v = value_at(row, k);
          const auto it = f.keeps_items ? f.item_index.find(pivot_item_key(v)) : f.item_index.end();
          record_text += it != f.item_index.end()
                             ? fmt::format("<x v=\"{}\"/>", it->second)
                             : write_cache_value(v, date1904, f.group.has_value());
        }
        record_text += "</r>";
      }
    for (const auto& c : table.calculated_fields) {
      if (base::trim_white_space(c.name).empty()) continue;
      std::string_view formula = base::trim_white_space(c.formula);
      if (formula.starts_with('=')) formula.remove_prefix(1);
      formula = base::trim_white_space(formula);
      if (formula.empty()) continue;
      const std::string key = lower(c.name);
      if (std::any_of(fields.begin(), fields.end(),
                      [&](const PivotWriteField& f) { return lower(f.name) == key; }))
        continue;
      PivotWriteField f;
      f.name = c.name;
      f.formula = std::string(formula);
      fields.push_back(std::move(f));
    }
    const auto n = static_cast<std::uint32_t>(state.caches.size() + 1);
    std::string def =
        std::string(kDeclaration) +
        fmt::format("<pivotCacheDefinition xmlns=\"{}\" xmlns:r=\"{}\"", kMain, kRelNs);
    if (with_records) {
      RelationshipList rels;
      add_relationship(rels, "pivotCacheRecords", fmt::format("pivotCacheRecords{}.xml", n));
      add_package_part(parts, fmt::format("xl/pivotCache/_rels/pivotCacheDefinition{}.xml.rels", n),
                       write_rels_part(rels), "");
      add_package_part(
          parts, fmt::format("xl/pivotCache/pivotCacheRecords{}.xml", n),
          std::string(kDeclaration) +
              fmt::format("<pivotCacheRecords xmlns=\"{}\" xmlns:r=\"{}\" count=\"{}\">", kMain,
                          kRelNs, records.size()) +
              record_text + "</pivotCacheRecords>",
          "application/vnd.openxmlformats-officedocument.spreadsheetml.pivotCacheRecords+xml");
      def += fmt::format(" r:id=\"rId1\" recordCount=\"{}\"", records.size());
    } else {
      def += " saveData=\"0\"";
    }
    if (std::none_of(table.values.begin(), table.values.end(), [](const model::PivotValue& v) {
          return v.func == model::PivotFunc::DistinctCount;
        }))
      def += " refreshOnLoad=\"1\"";
    def +=
        " refreshedBy=\"Tabulorix\" createdVersion=\"6\" refreshedVersion=\"6\" "
        "minRefreshableVersion=\"3\">";
    def += "<cacheSource type=\"worksheet\">" + source->source_element + "</cacheSource>";
    def += fmt::format("<cacheFields count=\"{}\">", fields.size());
    for (const auto& f : fields) {
      def += "<cacheField name=\"" + attr_escape(f.name) + "\" numFmtId=\"" +
             (f.group ? "14" : "0") + "\"";
      if (f.formula) def += " formula=\"" + attr_escape(*f.formula) + "\"";
      if (!f.column) def += " databaseField=\"0\"";
      def += ">";
      if (f.column && f.group) {
        def +=
            "<sharedItems containsSemiMixedTypes=\"0\" containsNonDate=\"0\" containsDate=\"1\" "
            "containsString=\"0\"";
        if (f.has_blank) def += " containsBlank=\"1\"";
        const std::string lo = date_text(date1904, f.min), hi = date_text(date1904, f.max);
        if (!lo.empty() && !hi.empty()) def += " minDate=\"" + lo + "\" maxDate=\"" + hi + "\"";
        def += "/>";
      } else if (f.column) {
        def += "<sharedItems";
        if (!f.has_text && !f.has_bool && !f.has_error) {
          if (!f.has_blank) def += " containsSemiMixedTypes=\"0\"";
          def += " containsString=\"0\"";
        }
        if (f.has_blank) def += " containsBlank=\"1\"";
        if (f.has_number && (f.has_text || f.has_bool || f.has_error))
          def += " containsMixedTypes=\"1\"";
        if (f.has_number) {
          def += " containsNumber=\"1\"";
          if (!f.has_fraction) def += " containsInteger=\"1\"";
          def += " minValue=\"" + xlsx_format_number(f.min) + "\" maxValue=\"" +
                 xlsx_format_number(f.max) + "\"";
        }
        if (f.has_long_text) def += " longText=\"1\"";
        if (f.keeps_items) {
          def += fmt::format(" count=\"{}\">", f.items.size());
          for (const auto& item : f.items) def += write_cache_value(item, date1904, false);
          def += "</sharedItems>";
        } else {
          def += "/>";
        }
      }
      if (f.group) def += write_field_group(f, date1904);
      def += "</cacheField>";
    }
    def += "</cacheFields></pivotCacheDefinition>";
    add_package_part(
        parts, fmt::format("xl/pivotCache/pivotCacheDefinition{}.xml", n), def,
        "application/vnd.openxmlformats-officedocument.spreadsheetml.pivotCacheDefinition+xml");
    state.caches.emplace_back(n, fmt::format("pivotCache/pivotCacheDefinition{}.xml", n));
    state.table_count = n;
    add_relationship(sheet_relationships, "pivotTable",
                     fmt::format("../pivotTables/pivotTable{}.xml", n));
    RelationshipList table_rels;
    add_relationship(table_rels, "pivotCacheDefinition",
                     fmt::format("../pivotCache/pivotCacheDefinition{}.xml", n));
    add_package_part(parts, fmt::format("xl/pivotTables/_rels/pivotTable{}.xml.rels", n),
                     write_rels_part(table_rels), "");
    state.jobs.push_back({fmt::format("xl/pivotTables/pivotTable{}.xml", n), std::move(fields),
                          std::move(axis_map), sheet, p, n});
  }
}

std::string write_pivot_caches_element(const PivotPartsState& state,
                                       RelationshipList& workbook_relationships) {
  if (state.caches.empty()) return {};
  std::string out = "<pivotCaches>";
  for (const auto& [id, target] : state.caches)
    out += fmt::format("<pivotCache cacheId=\"{}\" r:id=\"{}\"/>", id,
                       add_relationship(workbook_relationships, "pivotCacheDefinition", target));
  return out + "</pivotCaches>";
}

std::vector<std::string> collect_pivot_number_formats(const PivotPartsState& state,
                                                      const model::Workbook& wb) {
  std::vector<std::string> out;
  for (const auto& job : state.jobs) {
    if (job.sheet >= wb.sheets.size() || job.pivot >= wb.sheets[job.sheet]->pivots.size()) continue;
    for (const auto& v : wb.sheets[job.sheet]->pivots[job.pivot].values)
      if (v.number_format && std::find(out.begin(), out.end(), *v.number_format) == out.end())
        out.push_back(*v.number_format);
  }
  return out;
}

namespace {

void write_axis_fields(std::string& out, std::string_view element,
                       const std::vector<std::size_t>& fields, bool values_flag,
                       std::size_t values_position) {
  const std::size_t t = fields.size() + (values_flag ? 1 : 0);
  if (t == 0) return;
  out += fmt::format("<{} count=\"{}\">", element, t);
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (values_flag && i == values_position) out += "<field x=\"-2\"/>";
    out += fmt::format("<field x=\"{}\"/>", fields[i]);
  }
  if (values_flag && values_position >= fields.size()) out += "<field x=\"-2\"/>";
  out += fmt::format("</{}>", element);
}

}  // namespace

void write_pivot_table(
    const PivotPartsState& state, const model::Workbook& wb, PackageParts& parts,
    const std::function<std::optional<std::uint32_t>(std::string_view)>& num_fmt_id) {
  static constexpr std::string_view kCaptions[] = {"Sum",    "Count",   "Average", "Max",
                                                   "Min",    "Product", "Count",   "Distinct Count",
                                                   "StdDev", "StdDevp", "Var",     "Varp"};
  static constexpr std::string_view kSubtotals[] = {"",       "count",   "average",   "max",
                                                    "min",    "product", "countNums", "count",
                                                    "stdDev", "stdDevp", "var",       "varp"};
  for (const auto& job : state.jobs) {
    if (job.sheet >= wb.sheets.size() || job.pivot >= wb.sheets[job.sheet]->pivots.size()) continue;
    const model::PivotTable& t = wb.sheets[job.sheet]->pivots[job.pivot];
    const auto& fields = job.fields;
    std::vector<std::size_t> row_fields, col_fields;
    for (std::size_t i = 0; i < job.axis_map.size(); ++i)
      if (job.axis_map[i])
        (i < t.rows.size() ? row_fields : col_fields).push_back(*job.axis_map[i]);
    const std::size_t R = row_fields.size(), C = col_fields.size();
    std::vector<const model::PivotFilter*> field_filter(fields.size(), nullptr);
    std::vector<std::size_t> page_fields;
    for (const auto& filter : t.filters) {
      const std::string key = lower(filter.source_col);
      std::optional<std::size_t> position;
      for (std::size_t b = 0; b < t.rows.size() && !position; ++b)
        if (lower(t.rows[b].source_col) == key) position = b;
      for (std::size_t b = 0; b < t.columns.size() && !position; ++b)
        if (lower(t.columns[b].source_col) == key) position = t.rows.size() + b;
      if (position) {
        if (*position < job.axis_map.size() && job.axis_map[*position])
          field_filter[*job.axis_map[*position]] = &filter;
        continue;
      }
      for (std::size_t j = 0; j < fields.size(); ++j)
        if (fields[j].column && lower(fields[j].name) == key) {
          if (std::find(page_fields.begin(), page_fields.end(), j) == page_fields.end()) {
            page_fields.push_back(j);
            field_filter[j] = &filter;
          }
          break;
        }
    }
    const std::size_t P = page_fields.size();
    std::vector<std::pair<const model::PivotValue*, std::size_t>> data;
    for (const auto& v : t.values) {
      const std::string key = lower(v.source_col);
      std::optional<std::size_t> j;
      for (std::size_t i = 0; i < fields.size() && !j; ++i)
        if (fields[i].column && lower(fields[i].name) == key) j = i;
      for (std::size_t i = 0; i < fields.size() && !j; ++i)
        if (fields[i].formula && lower(fields[i].name) == key) j = i;
      if (j) data.emplace_back(&v, *j);
    }
    const std::size_t D = data.size();
    const bool values_on_cols = D >= 2 && !t.values_on_rows;
    const bool values_in_rows = D >= 2 && t.values_on_rows;
    std::size_t values_position = R;
    if (t.values_position) {
      values_position = 0;
      for (std::size_t i = 0; i < std::min<std::uint64_t>(*t.values_position, t.rows.size()); ++i)
        if (i < job.axis_map.size() && job.axis_map[i]) ++values_position;
    }
    const auto first_axis_field = [&](std::size_t j) -> const model::PivotField* {
      for (std::size_t i = 0; i < job.axis_map.size(); ++i)
        if (job.axis_map[i] == j)
          return i < t.rows.size() ? &t.rows[i] : &t.columns[i - t.rows.size()];
      return nullptr;
    };
    const std::string name = !base::trim_white_space(t.name).empty()
                                 ? t.name
                                 : fmt::format("PivotTable{}", job.pivot + 1);
    std::string out =
        std::string(kDeclaration) +
        fmt::format("<pivotTableDefinition xmlns=\"{}\" name=\"{}\" cacheId=\"{}\"", kMain,
                    attr_escape(name), job.cache_id) +
        " applyNumberFormats=\"0\" applyBorderFormats=\"0\" applyFontFormats=\"0\" "
        "applyPatternFormats=\"0\" applyAlignmentFormats=\"0\" applyWidthHeightFormats=\"1\" "
        "dataCaption=\"Values\" updatedVersion=\"6\" minRefreshableVersion=\"3\" "
        "useAutoFormatting=\"1\" "
        "itemPrintTitles=\"1\" createdVersion=\"6\" indent=\"0\"";
    switch (t.layout) {
      case model::PivotLayout::Compact:
        out += " outline=\"1\" outlineData=\"1\"";
        break;
      case model::PivotLayout::Outline:
        out += " compact=\"0\" compactData=\"0\" outline=\"1\" outlineData=\"1\"";
        break;
      case model::PivotLayout::Tabular:
        out += " compact=\"0\" compactData=\"0\"";
        break;
    }
    if (t.values_on_rows) out += " dataOnRows=\"1\"";
    if (!t.show_headers) out += " showHeaders=\"0\"";
    if (!t.enable_show_details) out += " enableDrill=\"0\"";
    if (!t.grand_totals_cols) out += " rowGrandTotals=\"0\"";
    if (!t.grand_totals_rows) out += " colGrandTotals=\"0\"";
    out += " multipleFieldFilters=\"0\">";
    core::RangeRef ref{t.anchor, t.anchor};
    if (t.last_range) {
      ref.end.row = std::max(t.anchor.row, t.last_range->end.row);
      ref.end.col = std::max(t.anchor.col, t.last_range->end.col);
    }
    const std::size_t K = R + (values_in_rows ? 1 : 0);
    const unsigned first_col = C == 0 && K == 0 ? 0
                               : t.layout == model::PivotLayout::Compact
                                   ? 1
                                   : static_cast<unsigned>(std::max<std::size_t>(K, 1));
    out += fmt::format(
        "<location ref=\"{}\" firstHeaderRow=\"{}\" firstDataRow=\"{}\" firstDataCol=\"{}\"",
        core::range_to_a1(ref), C > 0 || !values_on_cols ? 1 : 0,
        C > 0 ? C + (values_on_cols ? 1 : 0) + 1 : 1, first_col);
    if (P > 0) out += fmt::format(" rowPageCount=\"{}\" colPageCount=\"1\"", P);
    out += "/>";
    out += fmt::format("<pivotFields count=\"{}\">", fields.size());
    for (std::size_t j = 0; j < fields.size(); ++j) {
      const PivotWriteField& f = fields[j];
      const bool is_row = std::find(row_fields.begin(), row_fields.end(), j) != row_fields.end();
      const bool is_col =
          !is_row && std::find(col_fields.begin(), col_fields.end(), j) != col_fields.end();
      const bool is_page =
          !is_row && !is_col &&
          std::find(page_fields.begin(), page_fields.end(), j) != page_fields.end();
      out += "<pivotField";
      if (is_row) out += " axis=\"axisRow\"";
      if (is_col) out += " axis=\"axisCol\"";
      if (is_page) out += " axis=\"axisPage\"";
      if (std::any_of(data.begin(), data.end(), [&](const auto& d) { return d.second == j; }))
        out += " dataField=\"1\"";
      if (f.formula) out += " dragToRow=\"0\" dragToCol=\"0\" dragToPage=\"0\"";
      if (t.layout == model::PivotLayout::Outline) out += " compact=\"0\"";
      if (t.layout == model::PivotLayout::Tabular) out += " compact=\"0\" outline=\"0\"";
      if (f.group) out += " numFmtId=\"14\"";
      std::vector<std::string> labels;
      if (f.group)
        labels = f.group->labels;
      else
        for (const auto& item : f.items) labels.push_back(pivot_item_text(item));
      std::vector<bool> hidden(labels.size(), false);
      const model::PivotFilter* filter = field_filter[j];
      if (filter && filter->selected && !(is_page && filter->selected->size() == 1)) {
        std::vector<std::string> wanted;
        for (const auto& s : *filter->selected) wanted.push_back(lower(s));
        std::size_t count_hidden = 0;
        for (std::size_t i = 0; i < labels.size(); ++i) {
          hidden[i] = std::find(wanted.begin(), wanted.end(), lower(labels[i])) == wanted.end();
          count_hidden += hidden[i] ? 1 : 0;
        }
        if (count_hidden == labels.size()) std::fill(hidden.begin(), hidden.end(), false);
        if (is_page && std::find(hidden.begin(), hidden.end(), true) != hidden.end())
          out += " multipleItemSelectionAllowed=\"1\"";
      }
      out += " showAll=\"0\"";
      const model::PivotField* axis_field = first_axis_field(j);
      if (axis_field && axis_field->sort == model::PivotSort::Asc) out += " sortType=\"ascending\"";
      if (axis_field && axis_field->sort == model::PivotSort::Desc)
        out += " sortType=\"descending\"";
      if (!t.subtotals) out += " defaultSubtotal=\"0\"";
      if (!t.subtotals_top) out += " subtotalTop=\"0\"";
      if (!is_row && !is_col && !is_page) {
        out += "/>";
        continue;
      }
      out += fmt::format("><items count=\"{}\">", labels.size() + (t.subtotals ? 1 : 0));
      for (std::size_t i = 0; i < labels.size(); ++i) {
        out += fmt::format("<item x=\"{}\"", i);
        if (hidden[i]) out += " h=\"1\"";
        if (axis_field)
          for (const auto& c : axis_field->collapsed_items)
            if (lower(c) == lower(labels[i])) {
              out += " sd=\"0\"";
              break;
            }
        out += "/>";
      }
      if (t.subtotals) out += "<item t=\"default\"/>";
      out += "</items></pivotField>";
    }
    out += "</pivotFields>";
    write_axis_fields(out, "rowFields", row_fields, values_in_rows, values_position);
    write_axis_fields(out, "colFields", col_fields, values_on_cols, C);
    if (P > 0) {
      out += fmt::format("<pageFields count=\"{}\">", P);
      for (const std::size_t j : page_fields) {
        out += fmt::format("<pageField fld=\"{}\"", j);
        const model::PivotFilter* filter = field_filter[j];
        if (filter && filter->selected && filter->selected->size() == 1) {
          const std::string wanted = lower(filter->selected->front());
          for (std::size_t i = 0; i < fields[j].items.size(); ++i)
            if (lower(pivot_item_text(fields[j].items[i])) == wanted) {
              out += fmt::format(" item=\"{}\"", i);
              break;
            }
        }
        out += " hier=\"-1\"/>";
      }
      out += "</pageFields>";
    }
    if (D > 0) {
      out += fmt::format("<dataFields count=\"{}\">", D);
      std::vector<std::string> captions;
      const std::size_t b = !row_fields.empty()   ? row_fields.front()
                            : !col_fields.empty() ? col_fields.front()
                                                  : 0;
      for (const auto& [v, j] : data) {
        const auto func = static_cast<std::size_t>(v->func);
        std::string caption = !base::trim_white_space(v->name).empty()
                                  ? v->name
                                  : fmt::format("{} of {}", kCaptions[func], fields[j].name);
        const std::string formed = caption;
        for (int k = 2;
             std::any_of(captions.begin(), captions.end(),
                         [&](const std::string& c) { return lower(c) == lower(caption); });
             ++k)
          caption = formed + std::to_string(k);
        captions.push_back(caption);
        out += fmt::format("<dataField name=\"{}\" fld=\"{}\"", attr_escape(caption), j);
        if (v->func != model::PivotFunc::Sum)
          out += fmt::format(" subtotal=\"{}\"", kSubtotals[func]);
        switch (v->show_as) {
          case model::PivotShowAs::Normal:
            out += " baseField=\"0\" baseItem=\"0\"";
            break;
          case model::PivotShowAs::PercentOfGrandTotal:
            out += " showDataAs=\"percentOfTotal\" baseField=\"0\" baseItem=\"0\"";
            break;
          case model::PivotShowAs::PercentOfColumnTotal:
            out += " showDataAs=\"percentOfCol\" baseField=\"0\" baseItem=\"0\"";
            break;
          case model::PivotShowAs::PercentOfRowTotal:
            out += " showDataAs=\"percentOfRow\" baseField=\"0\" baseItem=\"0\"";
            break;
          case model::PivotShowAs::RunningTotal:
            out += fmt::format(" showDataAs=\"runTotal\" baseField=\"{}\" baseItem=\"0\"", b);
            break;
          case model::PivotShowAs::Rank:
            out += fmt::format(" baseField=\"{}\" baseItem=\"0\"", b);
            break;
        }
        if (v->number_format)
          if (const auto id = num_fmt_id(*v->number_format))
            out += fmt::format(" numFmtId=\"{}\"", *id);
        std::string ext;
        if (v->show_as == model::PivotShowAs::Rank)
          ext +=
              "<ext uri=\"{E15A36E0-9728-4e99-A89B-3F7291B0FE68}\" "
              "xmlns:x14=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/"
              "main\"><x14:dataField "
              "pivotShowAs=\"rankDescending\"/></ext>";
        if (v->func == model::PivotFunc::DistinctCount)
          ext += fmt::format(
              "<ext uri=\"{{80B1AD42-0C9F-45FF-B109-D57FB0F4F0B4}}\" xmlns:xq=\"{}\"><xq:summary "
              "func=\"distinctCount\"/></ext>",
              kOwnNamespace);
        out += ext.empty() ? "/>" : "><extLst>" + ext + "</extLst></dataField>";
      }
      out += "</dataFields>";
    }
    out += "<pivotTableStyleInfo";
    if (!t.style.empty()) out += " name=\"" + attr_escape(t.style) + "\"";
    out +=
        " showRowHeaders=\"1\" showColHeaders=\"1\" showRowStripes=\"0\" showColStripes=\"0\" "
        "showLastColumn=\"1\"/>";
    if (C == 0 && values_on_cols)
      out +=
          "<extLst><ext uri=\"{962EF5D1-5CA2-4c93-8EF4-DBF5C05439D2}\" "
          "xmlns:x14=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/"
          "main\"><x14:pivotTableDefinition "
          "hideValuesRow=\"1\"/></ext></extLst>";
    out += "</pivotTableDefinition>";
    add_package_part(parts, job.part_name, out,
                     "application/vnd.openxmlformats-officedocument.spreadsheetml.pivotTable+xml");
  }
}

}  // namespace tabulorix::xlsx

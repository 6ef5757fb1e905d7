#include "tabulorix/xlsx/pivot/pivot_reader.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>

#include "base/signed_decimal.h"
#include "base/unicode.h"
#include "tabulorix/core/general_text.h"
#include "tabulorix/core/references.h"
#include "tabulorix/xlsx/read/cells.h"
#include "tabulorix/xlsx/read/style_elements.h"

namespace tabulorix::xlsx {
namespace {

std::optional<std::uint32_t> u32(std::optional<std::string_view> v) {
  if (!v) return std::nullopt;
  std::uint32_t out = 0;
  const auto [end, ec] = std::from_chars(v->data(), v->data() + v->size(), out);
  if (ec != std::errc{} || end != v->data() + v->size()) return std::nullopt;
  return out;
}
std::optional<std::int64_t> i64(std::optional<std::string_view> v) {
  if (!v) return std::nullopt;
  std::int64_t out = 0;
  const auto [end, ec] = std::from_chars(v->data(), v->data() + v->size(), out);
  if (ec != std::errc{} || end != v->data() + v->size()) return std::nullopt;
  return out;
}
std::optional<bool> flag(std::optional<std::string_view> v) {
  if (!v) return std::nullopt;
  const auto t = base::trim_white_space(*v);
  if (t == "1" || t == "t" || t == "true" || t == "on") return true;
  if (t == "0" || t == "f" || t == "false" || t == "off") return false;
  return std::nullopt;
}
std::string strip_dollars(std::string_view s) {
  std::string out;
  for (char c : s)
    if (c != '$') out.push_back(c);
  return out;
}
std::string lower(std::string_view s) { return base::ascii_to_lower(s); }

struct Refused {};

std::optional<PivotCache> read_cache(XlsxReader& reader, std::string_view part,
                                     std::string_view sheet_name) {
  auto tree = xlsx_read_optional_part_xml(reader, part);
  if (!tree) {
    const bool limit = tree.error().kind == XlsxReadError::Kind::TooLarge;
    reader.notices.push_warning(
        limit ? fmt::format("a PivotTable's cache is too large to read ({}); kept as plain cells",
                            tree.error().text)
              : fmt::format("a PivotTable's cache could not be read ({}); kept as plain cells",
                            tree.error().text));
    return std::nullopt;
  }
  if (!tree->has_value()) {
    reader.notices.push_warning(fmt::format(
        "a PivotTable's cache {} is missing or could not be read; kept as plain cells", part));
    return std::nullopt;
  }
  const XlsxElement& root = **tree;
  if (root.name != "pivotCacheDefinition") {
    reader.notices.push_warning(fmt::format(
        "{} is not a pivot cache definition; its PivotTable was kept as plain cells", part));
    return std::nullopt;
  }
  constexpr std::string_view kNoSource =
      "a PivotTable's cache has no worksheet source; kept as plain cells";
  const XlsxElement* source = xlsx_child(root, "cacheSource");
  if (!source) {
    reader.notices.push_warning_str(kNoSource);
    return std::nullopt;
  }
  const std::string_view type = xml_attr(*source, "type").value_or("worksheet");
  if (type != "worksheet") {
    reader.notices.push_warning(fmt::format(
        "PivotTables with a {} data source are not supported; kept as plain cells", type));
    return std::nullopt;
  }
  const XlsxElement* ws = xlsx_child(*source, "worksheetSource");
  if (!ws) {
    reader.notices.push_warning_str(kNoSource);
    return std::nullopt;
  }
  PivotCache cache;
  if (const auto name = base::trim_white_space(xml_attr(*ws, "name").value_or("")); !name.empty()) {
    cache.source = std::string(name);
  } else {
    // A source in another workbook is never resolved against a local sheet of the same name.
    if (xml_attr(*ws, "id")) {
      reader.notices.push_warning_str(
          "a PivotTable's source is in another workbook; its source reference may not resolve");
      return std::nullopt;
    }
    const auto ref = xml_attr(*ws, "ref");
    const auto range = ref ? core::parse_range_a1(strip_dollars(*ref)) : std::nullopt;
    if (!range) {
      reader.notices.push_warning_str(
          "a PivotTable's source reference is missing or invalid; kept as plain cells");
      return std::nullopt;
    }
    const std::string_view sheet = xml_attr(*ws, "sheet").value_or("");
    cache.source = core::quote_sheet_name(sheet.empty() ? sheet_name : sheet) + "!" +
                   core::range_to_a1(*range);
  }
  const XlsxElement* fields = xlsx_child(root, "cacheFields");
  std::vector<const XlsxElement*> elements;
  if (fields)
    for (const auto& f : fields->children)
      if (f.name == "cacheField" && elements.size() <= kMaxPivotListEntries) elements.push_back(&f);
  if (elements.empty()) {
    reader.notices.push_warning_str("a PivotTable's cache has no fields; kept as plain cells");
    return std::nullopt;
  }
  if (elements.size() > kMaxPivotListEntries) {
    elements.resize(kMaxPivotListEntries);
    reader.notices.push_warning(fmt::format(
        "{}: cache fields past 16384 were dropped; its PivotTables may be incomplete", part));
  }
  for (const XlsxElement* e : elements) {
    PivotCacheField f;
    if (const XlsxElement* shared = xlsx_child(*e, "sharedItems"))
      for (const auto& item : shared->children)
        f.shared_items.push_back(cache_item_text(item, reader.date1904));
    if (const XlsxElement* group = xlsx_child(*e, "fieldGroup")) {
      const auto base = u32(xml_attr(*group, "base"));
      f.group = base ? CacheFieldGroup::WithBase : CacheFieldGroup::WithoutBase;
      f.base = base.value_or(0);
      f.grouping = 255;
      if (const XlsxElement* range = xlsx_child(*group, "rangePr")) {
        const auto by = xml_attr(*range, "groupBy");
        f.grouping = by == "years"      ? 1
                     : by == "quarters" ? 2
                     : by == "months"   ? 3
                     : by == "days"     ? 4
                                        : 255;
      }
      if (const XlsxElement* items = xlsx_child(*group, "groupItems"))
        for (const auto& item : items->children)
          f.group_items.push_back(cache_item_text(item, reader.date1904));
    }
    f.name = std::string(xml_attr(*e, "name").value_or(""));
    f.database_field = flag(xml_attr(*e, "databaseField")).value_or(true);
    if (const auto formula = xml_attr(*e, "formula")) f.formula = std::string(*formula);
    cache.fields.push_back(std::move(f));
  }
  return cache;
}

struct FieldRef {
  std::string name;
  model::PivotDateGroup group = model::PivotDateGroup::None;
};

std::optional<FieldRef> resolve_cache_field(XlsxReader& reader, const PivotCache& cache,
                                            std::int64_t index) {
  if (index < 0 || static_cast<std::uint64_t>(index) >= cache.fields.size()) return std::nullopt;
  const PivotCacheField& f = cache.fields[static_cast<std::size_t>(index)];
  if (f.formula) {
    reader.notices.push_warning_str("calculated PivotTable fields are not supported");
    return std::nullopt;
  }
  if (f.group == CacheFieldGroup::NoGroup) {
    if (f.database_field) return FieldRef{f.name, model::PivotDateGroup::None};
    reader.notices.push_warning(
        fmt::format("PivotTable field \"{}\" (grouped items) is not supported", f.name));
    return std::nullopt;
  }
  auto group = model::PivotDateGroup::None;
  if (f.grouping == 255)
    reader.notices.push_warning(fmt::format(
        "PivotTable grouping of \"{}\" is not supported; the field is ungrouped", f.name));
  else
    group = static_cast<model::PivotDateGroup>(f.grouping);
  if (f.database_field) return FieldRef{f.name, group};
  if (f.group == CacheFieldGroup::WithBase && f.base < cache.fields.size())
    return FieldRef{cache.fields[f.base].name, group};
  return std::nullopt;
}

// The data items of a pivotField: item children of its items child with t absent or "data".
std::vector<const XlsxElement*> data_items(const XlsxElement* pivot_field) {
  std::vector<const XlsxElement*> out;
  const XlsxElement* items = pivot_field ? xlsx_child(*pivot_field, "items") : nullptr;
  if (!items) return out;
  for (const auto& item : items->children) {
    if (item.name != "item") continue;
    const auto t = xml_attr(item, "t");
    if (!t || *t == "data") out.push_back(&item);
  }
  return out;
}

std::optional<std::string> item_text(const PivotCacheField& field, const XlsxElement& item) {
  const auto x = u32(xml_attr(item, "x"));
  if (!x || *x >= field.items().size()) return std::nullopt;
  return field.items()[*x];
}

std::optional<model::PivotTable> build_table(XlsxReader& reader, PivotReadState& state,
                                             const PivotCache& cache, const XlsxElement& c) {
  model::PivotTable t;
  t.id = state.next_id;
  const auto name_attr = xml_attr(c, "name");
  t.name = name_attr && !base::trim_white_space(*name_attr).empty()
               ? std::string(*name_attr)
               : fmt::format("PivotTable{}", t.id);
  t.source = cache.source;
  const XlsxElement* location = xlsx_child(c, "location");
  const auto ref = location ? xml_attr(*location, "ref") : std::nullopt;
  const auto range = ref ? core::parse_range_a1(strip_dollars(*ref)) : std::nullopt;
  if (!range) {
    reader.notices.push_warning(
        fmt::format("PivotTable \"{}\" has no valid location; kept as plain cells", t.name));
    return std::nullopt;
  }
  bool overflow = false;
  std::vector<const XlsxElement*> pivot_fields;
  if (const XlsxElement* pf = xlsx_child(c, "pivotFields"))
    for (const auto& f : pf->children)
      if (f.name == "pivotField") {
        if (pivot_fields.size() == kMaxPivotListEntries) {
          overflow = true;
          break;
        }
        pivot_fields.push_back(&f);
      }
  std::vector<std::int64_t> row_list, col_list;
  std::vector<std::int64_t> taken;
  for (auto [list_name, list] :
       {std::pair{"rowFields", &row_list}, std::pair{"colFields", &col_list}}) {
    const XlsxElement* fields = xlsx_child(c, list_name);
    if (!fields) continue;
    for (const auto& f : fields->children) {
      const auto x = i64(xml_attr(f, "x"));
      if (!x) continue;
      if (*x >= 0 && std::find(taken.begin(), taken.end(), *x) != taken.end()) continue;
      if (list->size() == kMaxPivotListEntries) {
        overflow = true;
        break;
      }
      if (*x >= 0) taken.push_back(*x);
      list->push_back(*x);
    }
  }
  std::vector<const XlsxElement*> page_fields;
  std::vector<std::int64_t> page_taken;
  if (const XlsxElement* pages = xlsx_child(c, "pageFields"))
    for (const auto& p : pages->children) {
      if (p.name != "pageField") continue;
      const auto fld = i64(xml_attr(p, "fld"));
      if (fld && std::find(page_taken.begin(), page_taken.end(), *fld) != page_taken.end())
        continue;
      if (fld) page_taken.push_back(*fld);
      if (page_fields.size() == kMaxPivotListEntries) {
        overflow = true;
        break;
      }
      page_fields.push_back(&p);
    }
  const auto field_element = [&](std::int64_t x) -> const XlsxElement* {
    return x >= 0 && static_cast<std::uint64_t>(x) < pivot_fields.size()
               ? pivot_fields[static_cast<std::size_t>(x)]
               : nullptr;
  };

  std::optional<std::int64_t> first;
  for (auto x : row_list)
    if (x >= 0) {
      first = x;
      break;
    }
  if (!first)
    for (auto x : col_list)
      if (x >= 0) {
        first = x;
        break;
      }
  if (const XlsxElement* f = first ? field_element(*first) : nullptr) {
    if (flag(xml_attr(*f, "compact")).value_or(true))
      t.layout = model::PivotLayout::Compact;
    else
      t.layout = flag(xml_attr(*f, "outline")).value_or(true) ? model::PivotLayout::Outline
                                                              : model::PivotLayout::Tabular;
    t.subtotals = flag(xml_attr(*f, "defaultSubtotal")).value_or(true);
    t.subtotals_top = flag(xml_attr(*f, "subtotalTop")).value_or(true);
  } else {
    if (flag(xml_attr(c, "compact")).value_or(true))
      t.layout = model::PivotLayout::Compact;
    else
      t.layout = flag(xml_attr(c, "outline")).value_or(false) ? model::PivotLayout::Outline
                                                              : model::PivotLayout::Tabular;
  }
  t.grand_totals_rows = flag(xml_attr(c, "colGrandTotals")).value_or(true);
  t.grand_totals_cols = flag(xml_attr(c, "rowGrandTotals")).value_or(true);
  t.show_headers = flag(xml_attr(c, "showHeaders")).value_or(true);
  t.enable_show_details = flag(xml_attr(c, "enableDrill")).value_or(true);
  const XlsxElement* style = xlsx_child(c, "pivotTableStyleInfo");
  t.style = style ? std::string(xml_attr(*style, "name").value_or("")) : std::string();
  const XlsxElement* filters = xlsx_child(c, "filters");
  if (xlsx_child(c, "calculatedItems") || (filters && xlsx_child(*filters, "filter")))
    reader.notices.push_warning(fmt::format(
        "PivotTable \"{}\": calculated items and label/value filters are not supported", t.name));

  std::vector<model::PivotFilter> page_filters;
  for (const XlsxElement* p : page_fields) {
    const auto fld = i64(xml_attr(*p, "fld"));
    if (!fld || *fld < 0) continue;
    const auto ref_field = resolve_cache_field(reader, cache, *fld);
    if (!ref_field) continue;
    const PivotCacheField& cf = cache.fields[static_cast<std::size_t>(*fld)];
    model::PivotFilter filter;
    filter.source_col = ref_field->name;
    if (const auto item = u32(xml_attr(*p, "item"))) {
      if (*item < cf.items().size()) filter.selected = std::vector<std::string>{cf.items()[*item]};
    } else {
      const auto items = data_items(field_element(*fld));
      const bool any_hidden = std::any_of(items.begin(), items.end(), [](const XlsxElement* i) {
        return flag(xml_attr(*i, "h")) == true;
      });
      if (any_hidden) {
        std::vector<std::string> selected;
        for (const XlsxElement* i : items)
          if (flag(xml_attr(*i, "h")) != true)
            if (auto text = item_text(cf, *i)) selected.push_back(std::move(*text));
        filter.selected = std::move(selected);
      }
    }
    page_filters.push_back(std::move(filter));
  }

  std::vector<std::string> filtered;
  std::vector<model::PivotFilter> hidden_filters;
  std::optional<std::size_t> values_at;
  const auto axis_fields = [&](const std::vector<std::int64_t>& list, bool rows) {
    std::vector<model::PivotField> out;
    for (const std::int64_t x : list) {
      if (x == -2) {
        if (rows && !values_at) values_at = out.size();
        continue;
      }
      if (x < 0) continue;
      const auto ref_field = resolve_cache_field(reader, cache, x);
      if (!ref_field) continue;
      model::PivotField f;
      f.source_col = ref_field->name;
      f.date_group = ref_field->group;
      f.sort = model::PivotSort::None;
      if (const XlsxElement* pf = field_element(x)) {
        const auto sort = xml_attr(*pf, "sortType");
        f.sort = sort == "ascending"    ? model::PivotSort::Asc
                 : sort == "descending" ? model::PivotSort::Desc
                                        : model::PivotSort::None;
        const PivotCacheField& cf = cache.fields[static_cast<std::size_t>(x)];
        bool hidden = false;
        std::vector<std::string> shown;
        for (const XlsxElement* i : data_items(pf)) {
          const auto text = item_text(cf, *i);
          if (flag(xml_attr(*i, "sd")) == false && text) f.collapsed_items.push_back(*text);
          if (flag(xml_attr(*i, "h")) == true)
            hidden = true;
          else if (text)
            shown.push_back(*text);
        }
        if (hidden) {
          const std::string key = lower(f.source_col);
          if (std::find(filtered.begin(), filtered.end(), key) == filtered.end()) {
            filtered.push_back(key);
            hidden_filters.push_back({f.source_col, std::move(shown)});
          }
        }
      }
      out.push_back(std::move(f));
    }
    return out;
  };
  t.rows = axis_fields(row_list, true);
  t.columns = axis_fields(col_list, false);
  if (std::find(row_list.begin(), row_list.end(), -2) != row_list.end()) {
    t.values_on_rows = true;
    t.values_position = values_at && *values_at < t.rows.size()
                            ? std::optional<std::uint64_t>(*values_at)
                            : std::nullopt;
  } else if (std::find(col_list.begin(), col_list.end(), -2) != col_list.end()) {
    t.values_on_rows = false;
  } else {
    t.values_on_rows = flag(xml_attr(c, "dataOnRows")).value_or(false);
    if (t.values_on_rows)
      if (const auto pos = u32(xml_attr(c, "dataPosition")); pos && *pos < t.rows.size())
        t.values_position = *pos;
  }
  t.filters = std::move(page_filters);
  for (auto& f : hidden_filters) t.filters.push_back(std::move(f));

  if (const XlsxElement* data = xlsx_child(c, "dataFields")) {
    std::size_t seen = 0;
    for (const auto& d : data->children) {
      if (d.name != "dataField") continue;
      if (seen++ == kMaxPivotListEntries) {
        overflow = true;
        break;
      }
      const auto fld = u32(xml_attr(d, "fld"));
      if (!fld || *fld >= cache.fields.size()) continue;
      model::PivotValue v;
      static constexpr std::pair<std::string_view, model::PivotFunc> kFuncs[] = {
          {"sum", model::PivotFunc::Sum},
          {"count", model::PivotFunc::Count},
          {"average", model::PivotFunc::Average},
          {"max", model::PivotFunc::Max},
          {"min", model::PivotFunc::Min},
          {"product", model::PivotFunc::Product},
          {"countNums", model::PivotFunc::CountNumbers},
          {"stdDev", model::PivotFunc::StdDev},
          {"stdDevp", model::PivotFunc::StdDevP},
          {"var", model::PivotFunc::Var},
          {"varp", model::PivotFunc::VarP}};
      if (const auto subtotal = xml_attr(d, "subtotal")) {
        bool known = false;
        for (const auto& [text, func] : kFuncs)
          if (text == *subtotal) {
            v.func = func;
            known = true;
          }
        if (!known)
          reader.notices.push_warning(
              fmt::format("PivotTable function {} is not supported; using Sum", *subtotal));
      }
      const XlsxElement* ext_lst = xlsx_child(d, "extLst");
      if (v.func == model::PivotFunc::Count && ext_lst)
        for (const auto& ext : ext_lst->children)
          if (ext.name == "ext" && xml_attr(ext, "uri") == "{80B1AD42-0C9F-45FF-B109-D57FB0F4F0B4}")
            if (const XlsxElement* summary = xlsx_child(ext, "summary");
                summary && xml_attr(*summary, "func") == "distinctCount")
              v.func = model::PivotFunc::DistinctCount;
      std::optional<std::string_view> show_as_ext;
      if (ext_lst)
        for (const auto& ext : ext_lst->children)
          if (const XlsxElement* inner = ext.name == "ext" ? xlsx_child(ext, "dataField") : nullptr)
            if (const auto s = xml_attr(*inner, "pivotShowAs")) {
              show_as_ext = s;
              break;
            }
      const auto unsupported = [&](std::string_view value) {
        reader.notices.push_warning(
            fmt::format("PivotTable show-values-as {} is not supported", value));
      };
      if (show_as_ext) {
        if (*show_as_ext == "rankDescending")
          v.show_as = model::PivotShowAs::Rank;
        else
          unsupported(*show_as_ext);
      } else if (const auto s = xml_attr(d, "showDataAs"); s && *s != "normal") {
        if (*s == "percentOfTotal")
          v.show_as = model::PivotShowAs::PercentOfGrandTotal;
        else if (*s == "percentOfCol")
          v.show_as = model::PivotShowAs::PercentOfColumnTotal;
        else if (*s == "percentOfRow")
          v.show_as = model::PivotShowAs::PercentOfRowTotal;
        else if (*s == "runTotal")
          v.show_as = model::PivotShowAs::RunningTotal;
        else
          unsupported(*s);
      }
      if (const auto id = u32(xml_attr(d, "numFmtId")); id && *id != 0) {
        const base::SharedText code = resolve_number_format(*id, reader.number_formats);
        if (!code.view().empty() && !(code.view() == "General"))
          v.number_format = std::string(code.view());
      }
      const std::string& field_name = cache.fields[*fld].name;
      static constexpr std::string_view kCaptions[] = {
          "Sum",   "Count",          "Average", "Max",     "Min", "Product",
          "Count", "Distinct Count", "StdDev",  "StdDevp", "Var", "Varp"};
      if (const auto name = xml_attr(d, "name"))
        v.name = std::string(*name);
      else
        v.name = fmt::format("{} of {}", kCaptions[static_cast<std::size_t>(v.func)], field_name);
      v.source_col = field_name;
      t.values.push_back(std::move(v));
    }
  }

  std::vector<std::string> calc_names;
  for (const auto& f : cache.fields) {
    if (!f.formula) continue;
    const auto trimmed = base::trim_white_space(f.name);
    if (trimmed.empty()) continue;
    const std::string key = lower(f.name);
    if (std::find(calc_names.begin(), calc_names.end(), key) != calc_names.end()) continue;
    calc_names.push_back(key);
    std::string formula(base::trim_white_space(*f.formula));
    if (!formula.starts_with('=')) formula = "=" + formula;
    t.calculated_fields.push_back({f.name, std::move(formula)});
  }
  if (overflow)
    reader.notices.push_warning(fmt::format(
        "PivotTable \"{}\": field lists past 16384 entries were dropped; the table is incomplete",
        t.name));
  t.anchor = range->start;
  core::RangeRef last = *range;
  if (!page_fields.empty()) {
    const std::uint64_t up = page_fields.size() + 1;
    last.start.row = last.start.row > up ? static_cast<std::uint32_t>(last.start.row - up) : 0;
  }
  t.last_range = last;
  return t;
}

}  // namespace

std::map<std::uint32_t, std::string> read_pivot_cache_ids(const XlsxElement& root,
                                                          const RelList& rels) {
  std::map<std::uint32_t, std::string> out;
  const XlsxElement* caches = xlsx_child(root, "pivotCaches");
  if (!caches) return out;
  for (const auto& c : caches->children) {
    if (c.name != "pivotCache") continue;
    const auto id = u32(xml_attr(c, "cacheId"));
    const auto rid = xml_attr(c, "id");
    if (!id || !rid) continue;
    for (const auto& r : rels)
      if (r.id == *rid) {
        out[*id] = r.target;
        break;
      }
  }
  return out;
}

std::string cache_item_text(const XlsxElement& item, bool date1904) {
  const std::string_view v = xml_attr(item, "v").value_or("");
  if (item.name == "b") {
    const auto t = base::trim_white_space(v);
    return t == "1" || t == "true" ? "TRUE" : "FALSE";
  }
  if (item.name == "n") {
    const auto d = base::parse_signed_decimal(base::trim_white_space(v));
    return d && std::isfinite(*d) ? core::number_to_general_text(*d) : std::string(v);
  }
  if (item.name == "d") {
    const auto serial = parse_iso_datetime(v, date1904);
    return serial ? core::number_to_general_text(*serial) : std::string(v);
  }
  if (item.name == "m") return "(blank)";
  return std::string(v);
}

const std::optional<PivotCache>& read_pivot_cache_part(XlsxReader& reader, PivotReadState& state,
                                                       std::string_view part,
                                                       std::string_view sheet_name) {
  const auto it = state.caches.find(std::string(part));
  if (it != state.caches.end()) return it->second;
  return state.caches.emplace(std::string(part), read_cache(reader, part, sheet_name))
      .first->second;
}

std::expected<std::vector<model::PivotTable>, XlsxReadError> read_pivot_caches(
    XlsxReader& reader, PivotReadState& state, std::string_view sheet_part,
    std::string_view sheet_name) {
  auto rels = xlsx_read_part_rels(reader.package, sheet_part);
  if (!rels) return std::unexpected(std::move(rels.error()));
  std::vector<model::PivotTable> out;
  for (const auto& r : *rels) {
    if (r.type != "pivotTable" || r.external) continue;
    auto tree = xlsx_read_optional_part_xml(reader, r.target);
    if (!tree) return std::unexpected(std::move(tree.error()));
    if (!tree->has_value()) continue;
    const XlsxElement& root = **tree;
    if (root.name != "pivotTableDefinition") {
      reader.notices.push_warning(
          fmt::format("{} is not a PivotTable definition; skipped", r.target));
      continue;
    }
    auto table_rels = xlsx_read_part_rels(reader.package, r.target);
    if (!table_rels) return std::unexpected(std::move(table_rels.error()));
    std::optional<std::string> cache_part;
    for (const auto& tr : *table_rels)
      if (tr.type == "pivotCacheDefinition" && !tr.external) {
        cache_part = tr.target;
        break;
      }
    if (!cache_part)
      if (const auto id = u32(xml_attr(root, "cacheId")))
        if (const auto it = state.cache_parts_by_id.find(*id); it != state.cache_parts_by_id.end())
          cache_part = it->second;
    if (!cache_part) {
      reader.notices.push_warning(
          fmt::format("PivotTable in {} has no cache; kept as plain cells", r.target));
      continue;
    }
    const auto& cache = read_pivot_cache_part(reader, state, *cache_part, sheet_name);
    if (!cache) continue;
    if (auto table = build_table(reader, state, *cache, root)) {
      out.push_back(std::move(*table));
      if (state.next_id != UINT32_MAX) ++state.next_id;
    }
  }
  return out;
}

}  // namespace tabulorix::xlsx

#include "vexil/xlsx/xlsb/table.h"

#include <fmt/format.h>

#include "vexil/opc/read.h"
#include "vexil/xlsx/attrs.h"
#include "vexil/xlsx/workbook.h"
#include "vexil/xlsx/xlsb/formula/decoder.h"
#include "vexil/xlsx/xlsb/number_text.h"

namespace vexil::xlsx {
namespace {

namespace id {
constexpr std::uint16_t FilterBegin = 161, FilterEnd = 162, FilterColumnBegin = 163,
                        FilterColumnEnd = 164, FiltersBegin = 165, FiltersEnd = 166, Filter = 167,
                        ColorFilter = 168, IconFilter = 169, Top10 = 170, DynamicFilter = 171,
                        CustomFiltersBegin = 172, CustomFiltersEnd = 173, CustomFilter = 174,
                        DateGroupItem = 175, TableBegin = 343, TableEnd = 344, ColumnsBegin = 345,
                        ColumnsEnd = 346, ColumnBegin = 347, ColumnEnd = 348, XmlColumnPr = 349,
                        XmlColumnPrEnd = 350, CalcFormula = 351, TotalsFormula = 352,
                        TableStyle = 513, SortBegin = 530, SortEnd = 531, SortCondition = 532,
                        SortConditionEnd = 533;
}

constexpr std::array<std::string_view, 17> kIconSets{
    "3Arrows",        "3ArrowsGray", "3Flags",      "3TrafficLights1", "3TrafficLights2", "3Signs",
    "3Symbols",       "3Symbols2",   "4Arrows",     "4ArrowsGray",     "4RedToBlack",     "4Rating",
    "4TrafficLights", "5Arrows",     "5ArrowsGray", "5Rating",         "5Quarters"};
constexpr std::array<std::string_view, 16> kDynamicDates{
    "tomorrow",  "today",     "yesterday", "nextWeek",    "thisWeek",    "lastWeek",
    "nextMonth", "thisMonth", "lastMonth", "nextQuarter", "thisQuarter", "lastQuarter",
    "nextYear",  "thisYear",  "lastYear",  "yearToDate"};
constexpr std::array<std::string_view, 45> kXmlDataTypes{"string",
                                                         "normalizedString",
                                                         "token",
                                                         "byte",
                                                         "unsignedByte",
                                                         "base64Binary",
                                                         "hexBinary",
                                                         "integer",
                                                         "positiveInteger",
                                                         "negativeInteger",
                                                         "nonPositiveInteger",
                                                         "nonNegativeInteger",
                                                         "int",
                                                         "unsignedInt",
                                                         "long",
                                                         "unsignedLong",
                                                         "short",
                                                         "unsignedShort",
                                                         "decimal",
                                                         "float",
                                                         "double",
                                                         "boolean",
                                                         "time",
                                                         "dateTime",
                                                         "duration",
                                                         "date",
                                                         "gMonth",
                                                         "gYear",
                                                         "gYearMonth",
                                                         "gDay",
                                                         "gMonthDay",
                                                         "Name",
                                                         "QName",
                                                         "NCName",
                                                         "anyURI",
                                                         "language",
                                                         "ID",
                                                         "IDREF",
                                                         "IDREFS",
                                                         "ENTITY",
                                                         "ENTITIES",
                                                         "NOTATION",
                                                         "NMTOKEN",
                                                         "NMTOKENS",
                                                         "anyType"};
constexpr std::array<std::string_view, 10> kTotalsFunctions{
    "", "average", "count", "countNums", "max", "min", "sum", "stdDev", "var", "custom"};
constexpr std::array<std::string_view, 6> kDateGroupings{"year", "month",  "day",
                                                         "hour", "minute", "second"};

template <typename T>
using Result = std::expected<T, XlsxError>;

#define XLSB_TRY(var, expr) \
  auto var = (expr);        \
  if (!var) return std::unexpected(std::move(var.error()))

Result<void> expect_empty(const XlsbRecord& r) {
  if (!r.payload.empty()) return std::unexpected(xlsb_invalid(kXlsbTrailingBytes));
  return {};
}

XlsxError unexpected_record(std::uint16_t record, std::string_view where) {
  return xlsb_invalid_text(fmt::format("unexpected record {} in {}", record, where));
}

void append(xml::XmlElement& parent, xml::XmlElement child) {
  parent.children.push_back(xml::XmlNode{std::move(child)});
}

std::optional<std::uint32_t> dxf(std::uint32_t v) {
  return v == 0xFFFFFFFFu ? std::nullopt : std::optional<std::uint32_t>(v);
}

class TableReader {
 public:
  TableReader(XlsbRecordStream& stream, const XlsbFormulaContext* context, const ReadLimits& limits,
              XlsbReadTally& tally, ReaderNotices& warnings)
      : s_(stream), ctx_(context), limits_(limits), tally_(tally), warnings_(warnings) {}

  Result<XlsxTable> run() {
    XLSB_TRY(first, next());
    if (!*first || (*first)->id != id::TableBegin)
      return std::unexpected(xlsb_invalid("missing table begin record"));
    XlsxTable table;
    XLSB_TRY(begun, begin(**first, table));
    bool columns_begun = false, inside_columns = false, filter_read = false, sort_read = false;
    std::optional<XlsxTableColumn> open;
    for (;;) {
      XLSB_TRY(rec, next());
      if (!*rec) return std::unexpected(xlsb_invalid("missing table end record"));
      const XlsbRecord& r = **rec;
      switch (r.id) {
        case id::FilterBegin:
          if (columns_begun || filter_read)
            return std::unexpected(unexpected_record(r.id, "a table"));
          {
            XLSB_TRY(f, filter(r));
            table.auto_filter = std::move(*f);
          }
          filter_read = true;
          continue;
        case id::SortBegin:
          if (columns_begun || sort_read)
            return std::unexpected(unexpected_record(r.id, "a table"));
          {
            XLSB_TRY(sort, sort_state(r));
            if (*sort) table.sort_state = std::move(**sort);
          }
          sort_read = true;
          continue;
        case id::ColumnsBegin:
          if (columns_begun) return std::unexpected(unexpected_record(r.id, "a table"));
          columns_begun = inside_columns = true;
          continue;
        case id::ColumnBegin: {
          if (!inside_columns || open) return std::unexpected(unexpected_record(r.id, "a table"));
          if (table.columns.size() >= kXlsbMaxTableColumns)
            return std::unexpected(xlsb_invalid("too many table columns"));
          XLSB_TRY(col, column(r));
          open = std::move(*col);
          continue;
        }
        case id::ColumnEnd: {
          if (!open) return std::unexpected(xlsb_invalid("table column end without a column"));
          XLSB_TRY(empty, expect_empty(r));
          table.columns.push_back(std::move(*open));
          open.reset();
          continue;
        }
        case id::XmlColumnPr: {
          if (!open)
            return std::unexpected(xlsb_invalid("XML column properties outside a table column"));
          XLSB_TRY(element, xml_column(r));
          open->other_children.push_back(std::move(*element));
          continue;
        }
        case id::XmlColumnPrEnd:
          continue;
        case id::CalcFormula:
        case id::TotalsFormula: {
          if (!open) return std::unexpected(unexpected_record(r.id, "a table"));
          XLSB_TRY(f, formula(r));
          if (*f) {
            if (r.id == id::CalcFormula) {
              open->calculated_column_formula = std::move(**f);
            } else {
              open->totals_row_formula = std::move(**f);
            }
          }
          continue;
        }
        case id::ColumnsEnd: {
          if (!inside_columns || open) return std::unexpected(unexpected_record(r.id, "a table"));
          XLSB_TRY(empty, expect_empty(r));
          inside_columns = false;
          continue;
        }
        case id::TableStyle: {
          if (!columns_begun || inside_columns)
            return std::unexpected(unexpected_record(r.id, "a table"));
          XlsbCursor c = r.payload;
          XLSB_TRY(flags, xlsb_read_u16(c));
          XLSB_TRY(name, xlsb_read_wide_string(c, kXlsbNameUnits, true));
          XLSB_TRY(done, xlsb_expect_consumed(c));
          XlsxTableStyleInfo info;
          info.name = std::move(*name);
          info.show_first_column = (*flags & 1) != 0;
          info.show_last_column = (*flags & 2) != 0;
          info.show_row_stripes = (*flags & 4) != 0;
          info.show_column_stripes = (*flags & 8) != 0;
          table.style_info = std::move(info);
          continue;
        }
        case id::TableEnd: {
          if (!columns_begun || inside_columns || open)
            return std::unexpected(xlsb_invalid("incomplete table"));
          XLSB_TRY(end, xlsb_expect_part_end(s_, r.payload, warnings_));
          return table;
        }
        default:
          return std::unexpected(unexpected_record(r.id, "a table"));
      }
    }
  }

 private:
  Result<std::optional<XlsbRecord>> next() { return xlsb_next_record(s_, warnings_); }

  Result<void> begin(const XlsbRecord& r, XlsxTable& t) {
    XlsbCursor c = r.payload;
    XLSB_TRY(range, xlsb_read_table_range(c));
    t.range = *range;
    XLSB_TRY(type, xlsb_read_u32(c));
    if (*type == 2) {
      t.table_type = "xml";
    } else if (*type == 3) {
      t.table_type = "queryTable";
    } else if (*type != 0) {
      return std::unexpected(xlsb_invalid("invalid table type"));
    }
    XLSB_TRY(table_id, xlsb_read_u32(c));
    if (*table_id == 0 || *table_id == 0xFFFFFFFFu)
      return std::unexpected(xlsb_invalid("invalid table id"));
    t.id = *table_id;
    XLSB_TRY(headers, xlsb_read_u32(c));
    if (*headers != 1) t.header_row_count = *headers;
    XLSB_TRY(totals, xlsb_read_u32(c));
    if (*totals != 0) t.totals_row_count = *totals;
    XLSB_TRY(flags, xlsb_read_u32(c));
    if (!(*flags & 1)) t.totals_row_shown = false;
    if (*flags & 2) return std::unexpected(xlsb_invalid("single-cell table in a table part"));
    if (*flags & 4) t.insert_row = true;
    if (*flags & 8) t.insert_row_shift = true;
    if (*flags & 16) t.published = true;
    XLSB_TRY(dxfs, xlsb_read_table_dxf_ids(c));
    t.header_row_dxf_id = (*dxfs)[0];
    t.data_dxf_id = (*dxfs)[1];
    t.totals_row_dxf_id = (*dxfs)[2];
    t.table_border_dxf_id = (*dxfs)[3];
    t.header_row_border_dxf_id = (*dxfs)[4];
    t.totals_row_border_dxf_id = (*dxfs)[5];
    XLSB_TRY(connection, xlsb_read_u32(c));
    if (*connection != 0) t.connection_id = *connection;
    XLSB_TRY(name, xlsb_read_wide_string(c, kXlsbNameUnits, true));
    XLSB_TRY(display, xlsb_read_wide_string(c, kXlsbNameUnits, true));
    XLSB_TRY(comment, xlsb_read_table_comment(c));
    XLSB_TRY(header_style, xlsb_read_wide_string(c, kXlsbNameUnits, true));
    XLSB_TRY(data_style, xlsb_read_wide_string(c, kXlsbNameUnits, true));
    XLSB_TRY(totals_style, xlsb_read_wide_string(c, kXlsbNameUnits, true));
    XLSB_TRY(done, xlsb_expect_consumed(c));
    t.name = std::move(*name);
    t.display_name = std::move(*display);
    t.comment = std::move(*comment);
    t.header_row_cell_style = std::move(*header_style);
    t.data_cell_style = std::move(*data_style);
    t.totals_row_cell_style = std::move(*totals_style);
    return {};
  }

  Result<XlsxTableColumn> column(const XlsbRecord& r) {
    XlsbCursor c = r.payload;
    XlsxTableColumn col;
    XLSB_TRY(col_id, xlsb_read_u32(c));
    col.id = *col_id;
    XLSB_TRY(function, xlsb_read_u32(c));
    if (*function >= kTotalsFunctions.size())
      return std::unexpected(xlsb_invalid("invalid totals row function"));
    if (*function != 0) col.totals_row_function = std::string(kTotalsFunctions[*function]);
    XLSB_TRY(header_dxf, xlsb_read_u32(c));
    XLSB_TRY(data_dxf, xlsb_read_u32(c));
    XLSB_TRY(totals_dxf, xlsb_read_u32(c));
    XLSB_TRY(query_field, xlsb_read_u32(c));
    col.header_row_dxf_id = dxf(*header_dxf);
    col.data_dxf_id = dxf(*data_dxf);
    col.totals_row_dxf_id = dxf(*totals_dxf);
    if (*query_field != 0) col.query_table_field_id = *query_field;
    XLSB_TRY(unique, xlsb_read_wide_string(c, kXlsbNameUnits, true));
    XLSB_TRY(name, xlsb_read_wide_string(c, kXlsbNameUnits, true));
    XLSB_TRY(label, xlsb_read_wide_string(c, kXlsbLongNameUnits, true));
    XLSB_TRY(header_style, xlsb_read_wide_string(c, kXlsbNameUnits, true));
    XLSB_TRY(data_style, xlsb_read_wide_string(c, kXlsbNameUnits, true));
    XLSB_TRY(totals_style, xlsb_read_wide_string(c, kXlsbNameUnits, true));
    XLSB_TRY(done, xlsb_expect_consumed(c));
    col.unique_name = std::move(*unique);
    col.name = std::move(*name);
    col.totals_row_label = std::move(*label);
    col.header_row_cell_style = std::move(*header_style);
    col.data_cell_style = std::move(*data_style);
    col.totals_row_cell_style = std::move(*totals_style);
    return col;
  }

  Result<xml::XmlElement> xml_column(const XlsbRecord& r) {
    XlsbCursor c = r.payload;
    XLSB_TRY(map_id, xlsb_read_u32(c));
    XLSB_TRY(flags, xlsb_read_u32(c));
    XLSB_TRY(type, xlsb_read_u32(c));
    XLSB_TRY(xpath, xlsb_read_wide_string_nonnull(c, 31'999));
    XLSB_TRY(done, xlsb_expect_consumed(c));
    if (*type < 1 || *type > 45) return std::unexpected(xlsb_invalid("invalid XML data type"));
    xml::XmlElement e("xmlColumnPr");
    xml_set_attr_u32(e, "mapId", *map_id);
    xml_set_attr_owned(e, "xpath", std::move(*xpath));
    if (*flags & 2) xml_set_attr(e, "denormalized", "1");
    xml_set_attr(e, "xmlDataType", kXmlDataTypes[*type - 1]);
    return e;
  }

  Result<std::optional<XlsxTableFormula>> formula(const XlsbRecord& r) {
    XlsbCursor c = r.payload;
    XLSB_TRY(flags, xlsb_read_u8(c));
    XLSB_TRY(len, xlsb_read_u32(c));
    if (*len == 0 || *len > 16'384)
      return std::unexpected(xlsb_invalid("invalid formula token length"));
    auto tokens = xlsb_take_bytes(c, *len);
    if (!tokens) return std::unexpected(xlsb_invalid(kXlsbTruncated));
    XLSB_TRY(extra_len, xlsb_read_u32(c));
    auto extra = xlsb_take_bytes(c, *extra_len);
    if (!extra) return std::unexpected(xlsb_invalid(kXlsbTruncated));
    XLSB_TRY(done, xlsb_expect_consumed(c));
    if (!ctx_) return std::optional<XlsxTableFormula>{};
    auto tree = xlsb_decode_formula_plain(*tokens, *extra, *ctx_, XlsbFormulaOrigin{});
    if (!tree) {
      warnings_.push_warning(
          fmt::format("XLSB: some table column formulas were left out ({})", tree.error()));
      return std::optional<XlsxTableFormula>{};
    }
    std::string text = xlsb_expr_to_text(*tree);
    std::uint64_t total = 0;
    if (__builtin_add_overflow(tally_.formula_text_bytes, text.size(), &total) ||
        total > limits_.xlsb_max_formula_text_bytes) {
      warnings_.push_warning_str(
          "XLSB: some table column formulas were left out (more formula text than the limits "
          "allow)");
      return std::optional<XlsxTableFormula>{};
    }
    tally_.formula_text_bytes = total;
    return std::optional<XlsxTableFormula>{XlsxTableFormula{std::move(text), (*flags & 2) != 0}};
  }

  Result<xml::XmlElement> filter(const XlsbRecord& r) {
    XlsbCursor c = r.payload;
    XLSB_TRY(range, xlsb_read_table_range(c));
    XLSB_TRY(done, xlsb_expect_consumed(c));
    xml::XmlElement auto_filter("autoFilter");
    xml_set_attr_owned(auto_filter, "ref", sheetref::sheetref_range_a1(*range));
    for (;;) {
      XLSB_TRY(rec, next());
      if (!*rec) return std::unexpected(xlsb_invalid("missing table filter end record"));
      const XlsbRecord& x = **rec;
      if (x.id == id::FilterEnd) {
        XLSB_TRY(empty, expect_empty(x));
        return auto_filter;
      }
      if (x.id != id::FilterColumnBegin)
        return std::unexpected(unexpected_record(x.id, "a table filter"));
      XLSB_TRY(column_filter, filter_column(x));
      if (*column_filter) append(auto_filter, std::move(**column_filter));
    }
  }

  Result<std::optional<xml::XmlElement>> filter_column(const XlsbRecord& r) {
    XlsbCursor c = r.payload;
    XLSB_TRY(col_id, xlsb_read_u32(c));
    XLSB_TRY(flags, xlsb_read_u16(c));
    XLSB_TRY(done, xlsb_expect_consumed(c));
    xml::XmlElement fc("filterColumn");
    xml_set_attr_u32(fc, "colId", *col_id);
    if (*flags & 1) xml_set_attr(fc, "hiddenButton", "1");
    if (*flags & 2) xml_set_attr(fc, "showButton", "0");
    const std::uint64_t skipped = s_.skipped_blocks;
    bool kept = true;
    for (;;) {
      XLSB_TRY(rec, next());
      if (!*rec) return std::unexpected(xlsb_invalid("missing filter column end record"));
      const XlsbRecord& x = **rec;
      XlsbCursor p = x.payload;
      switch (x.id) {
        case id::FilterColumnEnd: {
          XLSB_TRY(empty, expect_empty(x));
          if (s_.skipped_blocks != skipped) {
            xlsb_warn_filters_in_extensions(warnings_);
            return std::optional<xml::XmlElement>{};
          }
          if (!kept) return std::optional<xml::XmlElement>{};
          return std::optional<xml::XmlElement>{std::move(fc)};
        }
        case id::FiltersBegin: {
          XLSB_TRY(blank, xlsb_read_u32(p));
          XLSB_TRY(unused, xlsb_read_u32(p));
          XLSB_TRY(end, xlsb_expect_consumed(p));
          XLSB_TRY(list, filter_list(*blank == 1));
          append(fc, std::move(*list));
          break;
        }
        case id::ColorFilter: {
          XLSB_TRY(dxf_id, xlsb_read_u32(p));
          XLSB_TRY(cell_color, xlsb_read_u32(p));
          XLSB_TRY(end, xlsb_expect_consumed(p));
          xml::XmlElement e("colorFilter");
          xml_set_attr_u32(e, "dxfId", *dxf_id);
          if (*cell_color == 0) xml_set_attr(e, "cellColor", "0");
          append(fc, std::move(e));
          break;
        }
        case id::IconFilter: {
          XLSB_TRY(set, xlsb_read_u32(p));
          XLSB_TRY(icon, xlsb_read_u32(p));
          XLSB_TRY(end, xlsb_expect_consumed(p));
          if (*set == 0xFFFFFFFFu) break;
          if (*set > 16) return std::unexpected(xlsb_invalid("invalid filter icon set"));
          xml::XmlElement e("iconFilter");
          xml_set_attr(e, "iconSet", kIconSets[*set]);
          xml_set_attr_u32(e, "iconId", *icon);
          append(fc, std::move(e));
          break;
        }
        case id::Top10: {
          XLSB_TRY(bits, xlsb_read_u8(p));
          XLSB_TRY(value, xlsb_read_f64(p));
          XLSB_TRY(filter_value, xlsb_read_f64(p));
          XLSB_TRY(end, xlsb_expect_consumed(p));
          xml::XmlElement e("top10");
          if (!(*bits & 1)) xml_set_attr(e, "top", "0");
          if (*bits & 2) xml_set_attr(e, "percent", "1");
          xml_set_attr_owned(e, "val", xlsb_filter_number_text(*value));
          if (*bits & 4) xml_set_attr_owned(e, "filterVal", xlsb_filter_number_text(*filter_value));
          append(fc, std::move(e));
          break;
        }
        case id::DynamicFilter: {
          XLSB_TRY(type, xlsb_read_u32(p));
          XLSB_TRY(bits, xlsb_read_u8(p));
          XLSB_TRY(value, xlsb_read_f64(p));
          XLSB_TRY(max, xlsb_read_f64(p));
          XLSB_TRY(end, xlsb_expect_consumed(p));
          std::string name;
          const std::uint32_t t = *type;
          if (t == 0) {
            name = "null";
          } else if (t == 1) {
            name = "aboveAverage";
          } else if (t == 2) {
            name = "belowAverage";
          } else if (t >= 8 && t <= 23) {
            name = std::string(kDynamicDates[t - 8]);
          } else if (t >= 24 && t <= 27) {
            name = fmt::format("Q{}", t - 23);
          } else if (t >= 28 && t <= 39) {
            name = fmt::format("M{}", t - 27);
          } else {
            return std::unexpected(xlsb_invalid("invalid dynamic filter type"));
          }
          xml::XmlElement e("dynamicFilter");
          xml_set_attr_owned(e, "type", std::move(name));
          if (t >= 1 && t <= 23 && (*bits & 1)) {
            xml_set_attr_owned(e, "val", xlsb_filter_number_text(*value));
            if (t >= 8) xml_set_attr_owned(e, "maxVal", xlsb_filter_number_text(*max));
          }
          append(fc, std::move(e));
          break;
        }
        case id::CustomFiltersBegin: {
          XLSB_TRY(and_value, xlsb_read_u32(p));
          XLSB_TRY(end, xlsb_expect_consumed(p));
          XLSB_TRY(list, custom_filters(*and_value == 1, kept));
          append(fc, std::move(*list));
          break;
        }
        default:
          return std::unexpected(unexpected_record(x.id, "a filter column"));
      }
    }
  }

  Result<xml::XmlElement> filter_list(bool blank) {
    xml::XmlElement filters("filters");
    if (blank) xml_set_attr(filters, "blank", "1");
    for (;;) {
      XLSB_TRY(rec, next());
      if (!*rec) return std::unexpected(xlsb_invalid("missing filter list end record"));
      const XlsbRecord& x = **rec;
      XlsbCursor p = x.payload;
      if (x.id == id::FiltersEnd) {
        XLSB_TRY(empty, expect_empty(x));
        return filters;
      }
      if (x.id == id::Filter) {
        XLSB_TRY(text, xlsb_read_wide_string_nonnull(p, kXlsbNameUnits));
        XLSB_TRY(end, xlsb_expect_consumed(p));
        xml::XmlElement e("filter");
        xml_set_attr_owned(e, "val", std::move(*text));
        append(filters, std::move(e));
        continue;
      }
      if (x.id == id::DateGroupItem) {
        XLSB_TRY(year, xlsb_read_u16(p));
        XLSB_TRY(month, xlsb_read_u16(p));
        XLSB_TRY(day, xlsb_read_u32(p));
        XLSB_TRY(hour, xlsb_read_u16(p));
        XLSB_TRY(minute, xlsb_read_u16(p));
        XLSB_TRY(second, xlsb_read_u16(p));
        if (!xlsb_take_bytes(p, 6)) return std::unexpected(xlsb_invalid(kXlsbTruncated));
        XLSB_TRY(grouping, xlsb_read_u32(p));
        XLSB_TRY(end, xlsb_expect_consumed(p));
        if (*grouping > 5) return std::unexpected(xlsb_invalid("invalid date group"));
        xml::XmlElement e("dateGroupItem");
        xml_set_attr_u32(e, "year", *year);
        const std::uint32_t values[] = {*month, *day, *hour, *minute, *second};
        const std::string_view names[] = {"month", "day", "hour", "minute", "second"};
        for (std::uint32_t i = 0; i < *grouping; ++i) xml_set_attr_u32(e, names[i], values[i]);
        xml_set_attr(e, "dateTimeGrouping", kDateGroupings[*grouping]);
        append(filters, std::move(e));
        continue;
      }
      return std::unexpected(unexpected_record(x.id, "a filter list"));
    }
  }

  Result<xml::XmlElement> custom_filters(bool all, bool& kept) {
    xml::XmlElement list("customFilters");
    if (all) xml_set_attr(list, "and", "1");
    for (;;) {
      XLSB_TRY(rec, next());
      if (!*rec) return std::unexpected(xlsb_invalid("missing custom filter end record"));
      const XlsbRecord& x = **rec;
      XlsbCursor p = x.payload;
      if (x.id == id::CustomFiltersEnd) {
        XLSB_TRY(empty, expect_empty(x));
        return list;
      }
      if (x.id != id::CustomFilter)
        return std::unexpected(unexpected_record(x.id, "custom filters"));
      XLSB_TRY(type, xlsb_read_u8(p));
      XLSB_TRY(op, xlsb_read_u8(p));
      auto value = xlsb_take_bytes(p, 8);
      if (!value) return std::unexpected(xlsb_invalid(kXlsbTruncated));
      std::optional<std::string> text;
      if (*type == 6) {
        XLSB_TRY(s, xlsb_read_wide_string_nonnull(p, kXlsbNameUnits));
        text = std::move(*s);
      }
      XLSB_TRY(end, xlsb_expect_consumed(p));
      std::string_view op_name;
      switch (*op) {
        case 1:
          op_name = "lessThan";
          break;
        case 2:
          break;
        case 3:
          op_name = "lessThanOrEqual";
          break;
        case 4:
          op_name = "greaterThan";
          break;
        case 5:
          op_name = "notEqual";
          break;
        case 6:
          op_name = "greaterThanOrEqual";
          break;
        default:
          return std::unexpected(xlsb_invalid("invalid custom filter operator"));
      }
      std::string val;
      switch (*type) {
        case 4: {
          XlsbCursor v = *value;
          XLSB_TRY(number, xlsb_read_f64(v));
          val = xlsb_filter_number_text(*number);
          break;
        }
        case 6:
          val = std::move(*text);
          break;
        case 12:
        case 14:
          val = " ";
          break;
        case 8:
          warnings_.push_warning_str(
              "XLSB: some table filters were left out (custom filters on a Boolean value)");
          kept = false;
          continue;
        default:
          return std::unexpected(xlsb_invalid("invalid custom filter type"));
      }
      xml::XmlElement e("customFilter");
      if (!op_name.empty()) xml_set_attr(e, "operator", op_name);
      xml_set_attr_owned(e, "val", std::move(val));
      append(list, std::move(e));
    }
  }

  Result<std::optional<xml::XmlElement>> sort_state(const XlsbRecord& r) {
    XlsbCursor c = r.payload;
    XLSB_TRY(flags, xlsb_read_u16(c));
    XLSB_TRY(range, xlsb_read_table_range(c));
    XLSB_TRY(done, xlsb_expect_consumed(c));
    xml::XmlElement state("sortState");
    if (*flags & 1) xml_set_attr(state, "columnSort", "1");
    if (*flags & 2) xml_set_attr(state, "caseSensitive", "1");
    xml_set_attr_owned(state, "ref", sheetref::sheetref_range_a1(*range));
    const bool dropped = *flags & 4;
    if (dropped)
      warnings_.push_warning_str(
          "XLSB: some table sort states were left out (sorts by stroke or PinYin order)");
    for (;;) {
      XLSB_TRY(rec, next());
      if (!*rec) return std::unexpected(xlsb_invalid("missing sort state end record"));
      const XlsbRecord& x = **rec;
      if (x.id == id::SortEnd) {
        XLSB_TRY(empty, expect_empty(x));
        if (dropped) return std::optional<xml::XmlElement>{};
        return std::optional<xml::XmlElement>{std::move(state)};
      }
      if (x.id == id::SortConditionEnd) continue;
      if (x.id != id::SortCondition)
        return std::unexpected(unexpected_record(x.id, "a sort state"));
      XlsbCursor p = x.payload;
      XLSB_TRY(bits, xlsb_read_u16(p));
      XLSB_TRY(cond_range, xlsb_read_table_range(p));
      XLSB_TRY(a, xlsb_read_u32(p));
      XLSB_TRY(b, xlsb_read_u32(p));
      XLSB_TRY(list, xlsb_read_wide_string(p, kXlsbTextUnits, true));
      XLSB_TRY(end, xlsb_expect_consumed(p));
      const std::uint32_t by = (*bits >> 1) & 0xF;
      if (by > 3) return std::unexpected(xlsb_invalid("invalid sort condition"));
      xml::XmlElement e("sortCondition");
      if (*bits & 1) xml_set_attr(e, "descending", "1");
      if (by == 1) xml_set_attr(e, "sortBy", "cellColor");
      if (by == 2) xml_set_attr(e, "sortBy", "fontColor");
      if (by == 3) xml_set_attr(e, "sortBy", "icon");
      xml_set_attr_owned(e, "ref", sheetref::sheetref_range_a1(*cond_range));
      if (by == 1 || by == 2) xml_set_attr_u32(e, "dxfId", *a);
      if (by == 0 && list->has_value()) xml_set_attr_owned(e, "customList", std::move(**list));
      if (by == 3) {
        if (*a > 16) return std::unexpected(xlsb_invalid("invalid sort icon set"));
        xml_set_attr(e, "iconSet", kIconSets[*a]);
        xml_set_attr_u32(e, "iconId", *b);
      }
      append(state, std::move(e));
    }
  }

  XlsbRecordStream& s_;
  const XlsbFormulaContext* ctx_;
  const ReadLimits& limits_;
  XlsbReadTally& tally_;
  ReaderNotices& warnings_;
};

}  // namespace

XlsxError xlsb_invalid_text(const std::string& message) { return xlsb_invalid(message); }

void xlsb_warn_filters_in_extensions(ReaderNotices& warnings) {
  warnings.push_warning_str(
      "XLSB: some table filters were left out (filters kept in extensions the reader skips, such "
      "as date groups)");
}

std::expected<sheetref::RangeRef, XlsxError> xlsb_read_table_range(XlsbCursor& cursor) {
  XLSB_TRY(r1, xlsb_read_u32(cursor));
  XLSB_TRY(r2, xlsb_read_u32(cursor));
  XLSB_TRY(c1, xlsb_read_u32(cursor));
  XLSB_TRY(c2, xlsb_read_u32(cursor));
  if (*c2 > 16'383 || *r2 > 1'048'575 || *r1 > *r2 || *c1 > *c2)
    return std::unexpected(xlsb_invalid("invalid table range"));
  return sheetref::RangeRef{{*r1, *c1}, {*r2, *c2}};
}

std::expected<std::array<std::optional<std::uint32_t>, 6>, XlsxError> xlsb_read_table_dxf_ids(
    XlsbCursor& cursor) {
  std::array<std::optional<std::uint32_t>, 6> out;
  for (auto& v : out) {
    XLSB_TRY(x, xlsb_read_u32(cursor));
    v = dxf(*x);
  }
  return out;
}

std::expected<std::optional<std::string>, XlsxError> xlsb_read_table_comment(XlsbCursor& cursor) {
  XLSB_TRY(s, xlsb_read_wide_string(cursor, kXlsbNameUnits, true));
  if (s->has_value() && (*s)->empty()) return std::optional<std::string>{};
  return std::move(*s);
}

std::expected<XlsxTable, XlsxError> xlsb_read_table(XlsbBytes bytes,
                                                    const XlsbFormulaContext* formula_context,
                                                    const ReadLimits& limits, XlsbReadTally& tally,
                                                    ReaderNotices& warnings) {
  XlsbRecordStream stream(bytes, limits, tally);
  return TableReader(stream, formula_context, limits, tally, warnings).run();
}

std::expected<void, XlsxError> xlsb_register_table(
    base::FlatMap<std::uint32_t, XlsbTableInfo>& tables, XlsbBytes bytes, const ReadLimits& limits,
    XlsbReadTally& tally) {
  ReaderNotices ignored;
  XLSB_TRY(table, xlsb_read_table(bytes, nullptr, limits, tally, ignored));
  if (!table->id) return std::unexpected(xlsb_invalid("table without an id"));
  std::optional<std::string> name = table->display_name ? table->display_name : table->name;
  if (!name) return std::unexpected(xlsb_invalid("table without a name"));
  XlsbTableInfo info;
  info.name = std::move(name);
  for (const XlsxTableColumn& c : table->columns) {
    if (!c.name || c.name->empty())
      return std::unexpected(xlsb_invalid("table column without a name"));
    info.columns.push_back(*c.name);
  }
  auto [it, inserted] = tables.try_emplace(*table->id, std::move(info));
  if (!inserted) it->second = XlsbTableInfo{};
  return {};
}

std::expected<void, XlsxError> xlsb_register_workbook_tables(XlsxPackageReader& reader,
                                                             const XlsxWorkbook& workbook,
                                                             XlsbFormulaContext& context) {
  for (const XlsxSheetEntry& sheet : workbook.sheets) {
    if (sheet.kind.tag != XlsxSheetKind::Tag::Worksheet || !sheet.target) continue;
    auto rels = opc::opc_read_part_rels(reader.package, *sheet.target);
    if (!rels) return std::unexpected(xlsx_part_error_from_opc(std::move(rels.error())));
    for (const opc::Relationship& rel : rels->items) {
      if (rel.external || opc::opc_rel_type_last_segment(rel) != "table") continue;
      const std::string& part = rel.resolved_target;
      auto registered = [&]() -> std::expected<void, XlsxError> {
        XLSB_TRY(bytes, xlsx_read_table_part_bytes(reader, part));
        return xlsb_register_table(context.tables, *bytes, reader.limits, reader.tally);
      }();
      if (registered) continue;
      if (registered.error().kind == XlsxError::Kind::TooLarge)
        return std::unexpected(std::move(registered.error()));
      reader.warnings.push_warning(fmt::format(
          "XLSB: {} could not be read ({}); formulas using its table keep their saved results",
          part, format_xlsx_error(registered.error())));
    }
  }
  return {};
}

}  // namespace vexil::xlsx

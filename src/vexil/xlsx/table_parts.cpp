#include "vexil/xlsx/table_parts.h"

#include <fmt/format.h>

#include "vexil/xlsx/sheet_reading.h"
#include "vexil/xlsx/xlsb/table.h"
#include "vexil/xml/access.h"

namespace vexil::xlsx {

namespace {

constexpr std::string_view kBinaryTableContentType = "application/vnd.ms-excel.table";

std::expected<XlsxTable, XlsxError> read_binary_table(XlsxPackageReader& reader,
                                                      const std::vector<std::uint8_t>& bytes) {
  const XlsbFormulaContext* context =
      reader.xlsb_formula_context ? &*reader.xlsb_formula_context : nullptr;
  return xlsb_read_table(bytes, context, reader.limits, reader.tally, reader.warnings);
}

std::optional<XlsxTableFormula> read_formula(const xml::XmlElement& element,
                                             std::string_view name) {
  const xml::XmlElement* child = xml::xml_child(element, name);
  if (!child) return std::nullopt;
  return XlsxTableFormula{xml::xml_text(*child).str(), xlsx_attr_flag(*child, "array")};
}

XlsxTableStyleInfo read_style_info(const xml::XmlElement& element) {
  XlsxTableStyleInfo out;
  out.name = xlsx_attr_text(element, "name");
  out.show_first_column = xlsx_attr_bool(element, "showFirstColumn");
  out.show_last_column = xlsx_attr_bool(element, "showLastColumn");
  out.show_row_stripes = xlsx_attr_bool(element, "showRowStripes");
  out.show_column_stripes = xlsx_attr_bool(element, "showColumnStripes");
  out.other_attributes = xlsx_collect_other_attributes(
      element,
      {"name", "showFirstColumn", "showLastColumn", "showRowStripes", "showColumnStripes"});
  return out;
}

std::expected<TablePartList, XlsxError> read_binary_tables(XlsxPackageReader& reader,
                                                           const XlsxWorksheet& worksheet) {
  TablePartList out;
  auto rels = opc::opc_read_part_rels(reader.package, worksheet.path);
  if (!rels) return std::unexpected(xlsx_part_error_from_opc(std::move(rels.error())));
  for (const std::string& id : worksheet.elements.table_part_rids) {
    const opc::Relationship* rel = opc::opc_rel_by_id(*rels, id);
    if (!rel || rel->external || opc::opc_rel_type_last_segment(*rel) != "table") {
      reader.warnings.push_warning(
          fmt::format("XLSB: {}: a table part relationship is missing", worksheet.path));
      continue;
    }
    const std::string& target = rel->resolved_target;
    auto table = [&]() -> std::expected<XlsxTable, XlsxError> {
      auto bytes = xlsx_read_table_part_bytes(reader, target);
      if (!bytes) return std::unexpected(std::move(bytes.error()));
      return read_binary_table(reader, *bytes);
    }();
    if (!table) {
      if (table.error().kind == XlsxError::Kind::TooLarge)
        return std::unexpected(std::move(table.error()));
      reader.warnings.push_warning(
          fmt::format("skipped {}: {}", target, format_xlsx_error(table.error())));
      continue;
    }
    out.emplace_back(target, std::move(*table));
  }
  return out;
}

}  // namespace

std::expected<TablePartList, XlsxError> xlsx_read_sheet_tables(XlsxPackageReader& reader,
                                                               const XlsxWorksheet& worksheet) {
  if (reader.content_types) return read_binary_tables(reader, worksheet);
  TablePartList out;
  for (const std::string& id : worksheet.elements.table_part_rids) {
    // Any relationship type is followed here; an unknown id is no table.
    const opc::Relationship* rel = opc::opc_rel_by_id(worksheet.rels, id);
    if (!rel || rel->external) continue;
    const std::string target = rel->resolved_target;
    auto root = xlsx_read_part_xml_or_warn(reader, target);
    if (!root) return std::unexpected(std::move(root.error()));
    if (!root->has_value()) continue;
    auto table = xlsx_read_table(**root);
    if (!table) {
      reader.warnings.push_warning(fmt::format("skipped {}: the table has no range", target));
      continue;
    }
    out.emplace_back(target, std::move(*table));
  }
  return out;
}

std::optional<XlsxTable> xlsx_read_table(const xml::XmlElement& root) {
  const auto ref = xml::xml_attr(root, "ref");
  if (!ref) return std::nullopt;
  const auto range = sheetref::sheetref_parse_range(*ref);
  if (!range) return std::nullopt;
  XlsxTable t;
  t.range = *range;
  if (const xml::XmlElement* columns = xml::xml_child(root, "tableColumns"))
    t.columns = xlsx_collect_table_columns(*columns);
  t.auto_filter = xlsx_child_copy(root, "autoFilter");
  t.sort_state = xlsx_child_copy(root, "sortState");
  if (const xml::XmlElement* style = xml::xml_child(root, "tableStyleInfo"))
    t.style_info = read_style_info(*style);
  t.ext_lst = xlsx_child_copy(root, "extLst");
  t.id = xlsx_attr_u32(root, "id");
  t.name = xlsx_attr_text(root, "name");
  t.display_name = xlsx_attr_text(root, "displayName");
  t.comment = xlsx_attr_text(root, "comment");
  t.table_type = xlsx_attr_text(root, "tableType");
  t.header_row_count = xlsx_attr_u32(root, "headerRowCount");
  t.insert_row = xlsx_attr_bool(root, "insertRow");
  t.insert_row_shift = xlsx_attr_bool(root, "insertRowShift");
  t.totals_row_count = xlsx_attr_u32(root, "totalsRowCount");
  t.totals_row_shown = xlsx_attr_bool(root, "totalsRowShown");
  t.published = xlsx_attr_bool(root, "published");
  t.header_row_dxf_id = xlsx_attr_u32(root, "headerRowDxfId");
  t.data_dxf_id = xlsx_attr_u32(root, "dataDxfId");
  t.totals_row_dxf_id = xlsx_attr_u32(root, "totalsRowDxfId");
  t.header_row_border_dxf_id = xlsx_attr_u32(root, "headerRowBorderDxfId");
  t.table_border_dxf_id = xlsx_attr_u32(root, "tableBorderDxfId");
  t.totals_row_border_dxf_id = xlsx_attr_u32(root, "totalsRowBorderDxfId");
  t.header_row_cell_style = xlsx_attr_text(root, "headerRowCellStyle");
  t.data_cell_style = xlsx_attr_text(root, "dataCellStyle");
  t.totals_row_cell_style = xlsx_attr_text(root, "totalsRowCellStyle");
  t.connection_id = xlsx_attr_u32(root, "connectionId");
  t.other_attributes = xlsx_collect_other_attributes(root, {"id",
                                                            "name",
                                                            "displayName",
                                                            "comment",
                                                            "tableType",
                                                            "headerRowCount",
                                                            "insertRow",
                                                            "insertRowShift",
                                                            "totalsRowCount",
                                                            "totalsRowShown",
                                                            "published",
                                                            "headerRowDxfId",
                                                            "dataDxfId",
                                                            "totalsRowDxfId",
                                                            "headerRowBorderDxfId",
                                                            "tableBorderDxfId",
                                                            "totalsRowBorderDxfId",
                                                            "headerRowCellStyle",
                                                            "dataCellStyle",
                                                            "totalsRowCellStyle",
                                                            "connectionId"});
  return t;
}

std::vector<XlsxTableColumn> xlsx_collect_table_columns(const xml::XmlElement& table_columns) {
  std::vector<XlsxTableColumn> out;
  xlsx_for_each_child(table_columns, "tableColumn", [&](const xml::XmlElement& column) {
    out.push_back(xlsx_read_table_column(column));
  });
  return out;
}

XlsxTableColumn xlsx_read_table_column(const xml::XmlElement& element) {
  XlsxTableColumn column = xlsx_read_table_column_attributes(element);
  column.calculated_column_formula = read_formula(element, "calculatedColumnFormula");
  column.totals_row_formula = read_formula(element, "totalsRowFormula");
  column.other_children =
      xlsx_collect_other_children(element, {"calculatedColumnFormula", "totalsRowFormula"});
  return column;
}

XlsxTableColumn xlsx_read_table_column_attributes(const xml::XmlElement& element) {
  XlsxTableColumn c;
  c.id = xlsx_attr_u32(element, "id");
  c.unique_name = xlsx_attr_text(element, "uniqueName");
  c.name = xlsx_attr_text(element, "name");
  c.totals_row_function = xlsx_attr_text(element, "totalsRowFunction");
  c.totals_row_label = xlsx_attr_text(element, "totalsRowLabel");
  c.query_table_field_id = xlsx_attr_u32(element, "queryTableFieldId");
  c.header_row_dxf_id = xlsx_attr_u32(element, "headerRowDxfId");
  c.data_dxf_id = xlsx_attr_u32(element, "dataDxfId");
  c.totals_row_dxf_id = xlsx_attr_u32(element, "totalsRowDxfId");
  c.header_row_cell_style = xlsx_attr_text(element, "headerRowCellStyle");
  c.data_cell_style = xlsx_attr_text(element, "dataCellStyle");
  c.totals_row_cell_style = xlsx_attr_text(element, "totalsRowCellStyle");
  c.other_attributes = xlsx_collect_other_attributes(
      element, {"id", "uniqueName", "name", "totalsRowFunction", "totalsRowLabel",
                "queryTableFieldId", "headerRowDxfId", "dataDxfId", "totalsRowDxfId",
                "headerRowCellStyle", "dataCellStyle", "totalsRowCellStyle"});
  return c;
}

}  // namespace vexil::xlsx

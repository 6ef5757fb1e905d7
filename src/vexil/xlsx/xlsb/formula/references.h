#pragma once
// Reference and name tokens of binary formulas resolved against the workbook's formula context.
// A refusal is a reason phrase that fails the whole formula.

#include <cstdint>
#include <expected>
#include <string>

#include "vexil/xlsx/xlsb/formula/context.h"
#include "vexil/xlsx/xlsb/formula/expr.h"

namespace vexil::xlsx {

struct XlsbCellPos {
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  bool row_abs = false;
  bool col_abs = false;
};

struct XlsbSheetLinkTarget {
  bool deleted = false;  // an own sheet that was deleted: the reference is #REF!
  XlsbSheetPrefix prefix;
};

std::expected<XlsbSheetLinkTarget, XlsbReason> xlsb_resolve_sheet_link(
    const XlsbFormulaContext& context, std::uint16_t link);
std::expected<void, XlsbReason> xlsb_check_own_sheet_link(const XlsbFormulaContext& context,
                                                          std::uint16_t link);
// `index` is 1-based.
std::expected<const XlsbNameEntry*, XlsbReason> xlsb_resolve_defined_name(
    const XlsbFormulaContext& context, std::uint32_t index, std::uint32_t origin_kind);
std::expected<std::string, XlsbReason> xlsb_external_name_text(const XlsbFormulaContext& context,
                                                               std::uint32_t book,
                                                               std::int32_t first,
                                                               std::int32_t last,
                                                               std::uint32_t index);
std::expected<std::string, XlsbReason> xlsb_table_column_text(const XlsbTableInfo& table,
                                                              std::uint16_t position);
std::expected<XlsbCellPos, XlsbReason> xlsb_resolve_cell(std::uint32_t row,
                                                         std::uint16_t column_field,
                                                         const XlsbFormulaOrigin& origin);
std::expected<XlsbCellPos, XlsbReason> xlsb_resolve_area_corner(std::uint32_t row,
                                                                std::uint16_t column_field,
                                                                const XlsbFormulaOrigin& origin);
// Whole columns, whole rows or an area, decided on the resolved corners.
XlsbRefTarget xlsb_area_target(const XlsbCellPos& first, const XlsbCellPos& last);
// The text of a structured reference (PtgList) such as Sales[[#Data],[Amount]].
std::expected<std::string, XlsbReason> xlsb_structured_reference_text(
    const XlsbFormulaContext& context, std::uint16_t sheet_link, std::uint16_t flags,
    std::uint32_t table_id, std::uint16_t first_col, std::uint16_t last_col);

}  // namespace vexil::xlsx

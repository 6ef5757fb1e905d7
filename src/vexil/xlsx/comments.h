#pragma once
// The comments part of a worksheet (the text of its notes), found through the worksheet's first
// comments relationship. Reading the element never fails; a part that is missing or damaged is
// a warning, a limit an error.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "vexil/sheetref/sheetref.h"
#include "vexil/xlsx/attrs.h"
#include "vexil/xlsx/error.h"
#include "vexil/xlsx/package.h"
#include "vexil/xlsx/rich_text.h"
#include "vexil/xlsx/worksheet.h"
#include "vexil/xml/tree.h"

namespace vexil::xlsx {

struct XlsxComment {
  sheetref::CellRef cell;
  std::optional<std::uint32_t> author_id;  // an index into the authors, not checked
  XlsxRichText text;
  std::optional<std::string> guid;
  std::optional<std::uint32_t> shape_id;
  std::optional<xml::XmlElement> comment_pr;
  AttributePairs other_attributes;
};

struct XlsxComments {
  std::vector<std::string> authors;
  std::vector<XlsxComment> comments;
  xml::XmlElement root;
};

// None when the worksheet has no usable comments relationship or the part is missing or damaged
// (with a warning); TooLarge is the only error.
std::expected<std::optional<XlsxComments>, XlsxError> xlsx_read_sheet_comments(
    XlsxPackageReader& reader, const XlsxWorksheet& worksheet);
XlsxComments xlsx_read_comments_element(xml::XmlElement root);
// Nothing when "ref" is not exactly one A1 cell.
std::optional<XlsxComment> xlsx_read_comment(const xml::XmlElement& element);

}  // namespace vexil::xlsx

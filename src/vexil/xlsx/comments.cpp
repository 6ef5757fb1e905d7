#include "vexil/xlsx/comments.h"

#include "vexil/xlsx/sheet_reading.h"
#include "vexil/xml/access.h"

namespace vexil::xlsx {

std::expected<std::optional<XlsxComments>, XlsxError> xlsx_read_sheet_comments(
    XlsxPackageReader& reader, const XlsxWorksheet& worksheet) {
  const opc::Relationship* found = nullptr;
  for (const auto& rel : worksheet.rels.items) {
    if (opc::opc_rel_type_eq(rel.rel_type, "comments")) {
      found = &rel;
      break;
    }
  }
  // Only the first comments relationship counts, even when it leads out of the package.
  if (!found || found->external) return std::optional<XlsxComments>{};
  auto root = xlsx_read_part_xml_or_warn(reader, found->resolved_target);
  if (!root) return std::unexpected(std::move(root.error()));
  if (!root->has_value()) return std::optional<XlsxComments>{};
  return std::optional<XlsxComments>{xlsx_read_comments_element(std::move(**root))};
}

XlsxComments xlsx_read_comments_element(xml::XmlElement root) {
  XlsxComments out;
  if (const xml::XmlElement* authors = xml::xml_child(root, "authors"))
    out.authors = xlsx_child_texts(*authors, "author");
  if (const xml::XmlElement* list = xml::xml_child(root, "commentList")) {
    xlsx_for_each_child(*list, "comment", [&](const xml::XmlElement& element) {
      if (auto comment = xlsx_read_comment(element)) out.comments.push_back(std::move(*comment));
    });
  }
  out.root = std::move(root);
  return out;
}

std::optional<XlsxComment> xlsx_read_comment(const xml::XmlElement& element) {
  const auto ref = xml::xml_attr(element, "ref");
  if (!ref) return std::nullopt;
  const auto cell = sheetref::sheetref_parse_cell_prefix(*ref);
  if (!cell || !cell->rest.empty()) return std::nullopt;
  XlsxComment comment;
  comment.cell = sheetref::CellRef{cell->row, cell->col};
  if (const xml::XmlElement* text = xml::xml_child(element, "text"))
    comment.text = xlsx_read_rich_text(*text);
  comment.comment_pr = xlsx_child_copy(element, "commentPr");
  comment.author_id = xlsx_attr_u32(element, "authorId");
  comment.guid = xlsx_attr_text(element, "guid");
  comment.shape_id = xlsx_attr_u32(element, "shapeId");
  comment.other_attributes =
      xlsx_collect_other_attributes(element, {"authorId", "guid", "shapeId"});
  return comment;
}

}  // namespace vexil::xlsx

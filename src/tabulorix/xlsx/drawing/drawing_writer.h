#pragma once
// A sheet's pictures, charts and shapes written as one drawing part, with the media and chart
// parts it relates to. Nothing here fails a save: an object that cannot be written is left out.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tabulorix/model/workbook.h"
#include "tabulorix/xlsx/drawing/chartex_writer.h"
#include "tabulorix/xlsx/write/package_parts.h"
#include "vexil/xlsx/drawing_anchors.h"

namespace tabulorix::xlsx {

struct DrawingObjectRef {
  enum class Kind : std::uint8_t { Picture, Chart, Shape };
  Kind kind = Kind::Picture;
  const model::Image* image = nullptr;
  const model::Chart* chart = nullptr;
  const model::Shape* shape = nullptr;
  std::string relationship_id;  // pictures and charts
};

// Two-cell anchor of a model anchor (to within one EMU of what reads back).
vexil::xlsx::XlsxDrawingAnchor drawing_anchor_from_model(const model::Sheet& sheet,
                                                         const model::Anchor& anchor);
// The text of the drawing part; objects at position i get id i + 2 and number i + 1.
std::string write_drawing_part(const model::Sheet& sheet, const model::Theme& theme,
                               const std::vector<DrawingObjectRef>& objects);

// Whether a chart of this kind is stored in a chartex part.
bool is_chartex_kind(model::ChartKind kind);

// Numbering shared by every sheet of one save.
struct DrawingWriteState {
  std::uint32_t drawings = 0;
  std::uint32_t charts = 0;
  std::uint32_t media = 0;
  std::string workbook_file_name = "Workbook.xlsx";
  ChartexRefList chartex_refs;  // become hidden "_xlchart.v1.N" names
  std::vector<std::string> notices;
};

// Writes the sheet's drawing part and the parts it needs into `parts`, relates it from the sheet
// and returns the worksheet's `<drawing r:id=…/>` element; empty when the sheet has no objects.
std::string write_sheet_drawing(const model::Workbook& wb, std::size_t sheet_index,
                                PackageParts& parts, RelationshipList& sheet_relationships,
                                DrawingWriteState& state);

}  // namespace tabulorix::xlsx

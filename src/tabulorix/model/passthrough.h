#pragma once
// What a workbook package holds beyond the model, kept at reading and written back on saving. The
// package reader builds it once; workbooks and sheets share it and never change it.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/arc.h"
#include "vexil/opc/rels.h"

namespace tabulorix::model {

struct PassthroughPart {
  std::string name;  // as the relationship target resolves it, no leading '/'
  std::string content_type;
  std::vector<vexil::opc::Relationship> relationships;  // as read, in document order
  base::Arc<std::vector<std::uint8_t>> data;            // the bytes as stored
};

enum class KeptSheetState : std::uint8_t { Visible = 0, Hidden = 1, VeryHidden = 2 };

struct KeptChartSheet {
  std::string name;
  std::string relationship_id;
  std::uint64_t position = 0;  // worksheets of the model before it
  std::uint32_t sheet_id = 0;
  KeptSheetState state = KeptSheetState::Visible;
};

struct PassthroughContent {
  std::vector<vexil::opc::Relationship> package_relationships;
  std::vector<vexil::opc::Relationship> relationships;
  std::vector<PassthroughPart> parts;
  std::vector<std::pair<std::string, std::string>> fragments;  // (element name, text)
  std::vector<KeptChartSheet> chart_sheets;
  std::optional<PassthroughPart> vml_drawing;
};

}  // namespace tabulorix::model

#pragma once
// Kept parts written back on save: fresh part names, relationships that follow them, the kept
// workbook and package relationships with new ids, and the workbook fragments. Nothing here
// fails a save; what cannot be written back is left out.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/hash.h"
#include "tabulorix/model/workbook.h"
#include "tabulorix/xlsx/write/package_parts.h"

namespace tabulorix::xlsx {

struct KeptPartsWriter {
  base::FlatSet<std::string> used_part_names;  // lowercased
  std::uint32_t part_counter = 0;
  std::vector<RelationshipEntry> kept_package_relationships;  // ids given later
};

using PartNameMap = base::FlatMap<std::string, std::string>;        // normalised old -> new
using RelationshipIdMap = base::FlatMap<std::string, std::string>;  // old id -> new id

struct RebasedPassthrough {
  std::string external_references;
  std::vector<model::KeptChartSheet> chart_sheets;
};

// A free part name for a kept part (well-known names keep theirs while free); none when the
// counter would pass its maximum, and the part is left out.
std::optional<std::string> unique_part_name(KeptPartsWriter& writer, std::string_view wanted);
PartNameMap write_passthrough_parts(PackageParts& parts, KeptPartsWriter& writer,
                                    const std::vector<model::PassthroughPart>& kept);
std::optional<std::string> kept_relationship_target(const vexil::opc::Relationship& r,
                                                    const PartNameMap& map);
std::string write_kept_rels_part(const std::vector<vexil::opc::Relationship>& relationships,
                                 const PartNameMap& map);
RelationshipIdMap add_kept_relationships(RelationshipList& list,
                                         const std::vector<vexil::opc::Relationship>& kept,
                                         const PartNameMap& map);
void add_kept_package_relationships(RelationshipList& list, KeptPartsWriter& writer);
RebasedPassthrough rebase_passthrough_parts(const model::Workbook& wb, PackageParts& parts,
                                            KeptPartsWriter& writer,
                                            RelationshipList& workbook_relationships);
std::string passthrough_fragment_text(const model::Workbook& wb, std::string_view element);
// Whether a kept chart sheet can be written back into the workbook as it is now.
bool chart_sheet_survives(const model::Workbook& wb, const model::PassthroughContent& content,
                          const model::KeptChartSheet& sheet);
std::vector<std::string> formula_sheet_names(std::string_view text);

}  // namespace tabulorix::xlsx

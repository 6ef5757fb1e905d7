#include "tabulorix/xlsx/read/package_seams.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "base/unicode.h"
#include "tabulorix/xlsx/read/select.h"
#include "vexil/opc/rels.h"

namespace tabulorix::xlsx {
namespace {

// Related parts of a sheet that have readers of their own (hyperlink targets are read with the
// sheet's hyperlinks). The VML drawing is kept for its form controls; the rest with a notice.
constexpr std::array<std::string_view, 5> kReadSheetKinds = {"hyperlink", "drawing", "table",
                                                             "comments", "threadedComment"};
// Kept without a notice: nothing the user sees depends on them.
constexpr std::array<std::string_view, 3> kQuietKinds = {"printerSettings", "customProperty",
                                                         "calcChain"};

template <std::size_t N>
bool is_one_of(const std::array<std::string_view, N>& kinds, std::string_view kind) {
  return std::ranges::find(kinds, kind) != kinds.end();
}

std::vector<vexil::opc::Relationship> raw_relationships(XlsxReader& reader, std::string_view part) {
  auto rels = vexil::opc::opc_read_part_rels(reader.package.opc(), part);
  return rels ? std::move(rels->items) : std::vector<vexil::opc::Relationship>{};
}

// The part with its bytes and relationships; none when it is missing.
std::expected<std::optional<model::PassthroughPart>, XlsxReadError> keep_part(
    XlsxReader& reader, std::string_view name) {
  auto bytes = xlsx_read_part(reader.package, name);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  if (!bytes->has_value()) return std::optional<model::PassthroughPart>{};
  if (!reader.content_types) {
    auto types = xlsx_read_part(reader.package, "[Content_Types].xml");
    reader.content_types = types && types->has_value()
                               ? vexil::opc::opc_parse_content_types(**types)
                               : vexil::opc::ContentTypes{};
  }
  model::PassthroughPart part;
  part.name = std::string(name.starts_with('/') ? name.substr(1) : name);
  part.content_type =
      vexil::opc::opc_content_type_of(*reader.content_types, part.name).value_or("");
  part.relationships = raw_relationships(reader, name);
  part.data = base::Arc<std::vector<std::uint8_t>>::make(std::move(**bytes));
  return std::optional<model::PassthroughPart>(std::move(part));
}

// The normalised names of the parts a record keeps, so that each is kept once.
using KeptNames = base::FlatSet<std::string>;

// Keeps a part and the parts it relates to, once each.
std::expected<void, XlsxReadError> keep_tree(XlsxReader& reader, std::string_view root,
                                             model::PassthroughContent& kept, KeptNames& names) {
  std::vector<std::string> pending = {std::string(root)};
  while (!pending.empty()) {
    const std::string name = std::move(pending.back());
    pending.pop_back();
    if (!names.insert(vexil::opc::opc_normalize_part_name(name)).second) continue;
    auto part = keep_part(reader, name);
    if (!part) {
      if (part.error().kind == XlsxReadError::Kind::TooLarge)
        return std::unexpected(std::move(part.error()));
      reader.notices.push_warning(
          fmt::format("skipped {}: {}", name, format_open_error(part.error())));
      continue;
    }
    if (!part->has_value()) continue;
    for (const auto& r : (*part)->relationships)
      if (!r.external) pending.push_back(r.resolved_target);
    kept.parts.push_back(std::move(**part));
  }
  return {};
}

}  // namespace

std::expected<base::Arc<model::PassthroughContent>, XlsxReadError> keep_sheet_parts(
    XlsxReader& reader, std::string_view sheet_name, std::string_view sheet_part,
    model::PassthroughContent kept) {
  kept.relationships = raw_relationships(reader, sheet_part);
  std::vector<std::string> noted;
  KeptNames names;
  for (const auto& p : kept.parts) names.insert(vexil::opc::opc_normalize_part_name(p.name));
  for (const auto& r : kept.relationships) {
    if (r.external) continue;
    const std::string_view kind = vexil::opc::opc_rel_type_last_segment(r);
    if (is_one_of(kReadSheetKinds, kind) || kind == "pivotTable") continue;
    if (auto ok = keep_tree(reader, r.resolved_target, kept, names); !ok)
      return std::unexpected(std::move(ok.error()));
    if (!is_one_of(kQuietKinds, kind)) noted.emplace_back(kind);
  }
  for (const auto& kind : noted)
    reader.notices.push_warning(fmt::format(
        "sheet \"{}\": its {} part was kept for saving but is not shown", sheet_name, kind));
  if (kept.parts.empty() && kept.relationships.empty())
    return base::Arc<model::PassthroughContent>{};
  return base::Arc<model::PassthroughContent>::make(std::move(kept));
}

}  // namespace tabulorix::xlsx

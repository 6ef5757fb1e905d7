#include "tabulorix/xlsx/kept/kept_reader.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <deque>
#include <utility>

#include "base/unicode.h"
#include "vexil/opc/read.h"
#include "vexil/opc/rels.h"
#include "vexil/xml/tree.h"

namespace tabulorix::xlsx {
namespace {

constexpr std::string_view kStrictRelationships =
    "http://purl.oclc.org/ooxml/officeDocument/relationships";

std::string lower(std::string_view s) { return base::ascii_to_lower(s); }

}  // namespace

std::string rels_part_name_of(std::string_view part) {
  while (!part.empty() && part.front() == '/') part.remove_prefix(1);
  const auto slash = part.rfind('/');
  if (slash == std::string_view::npos) return "_rels/" + std::string(part) + ".rels";
  return std::string(part.substr(0, slash)) + "/_rels/" + std::string(part.substr(slash + 1)) +
         ".rels";
}

std::string_view relationship_kind(const vexil::opc::Relationship& r) {
  return vexil::opc::opc_rel_type_last_segment(r);
}

bool relationship_kind_is(const vexil::opc::Relationship& r,
                          std::span<const std::string_view> kinds) {
  const std::string_view kind = relationship_kind(r);
  return std::any_of(kinds.begin(), kinds.end(),
                     [&](std::string_view k) { return base::ascii_eq_ignore_case(k, kind); });
}

bool is_modelled_relationship_kind(const vexil::opc::Relationship& r) {
  static constexpr std::array<std::string_view, 40> kModelled = {"officedocument",
                                                                 "core-properties",
                                                                 "extended-properties",
                                                                 "worksheet",
                                                                 "chartsheet",
                                                                 "dialogsheet",
                                                                 "xlmacrosheet",
                                                                 "drawing",
                                                                 "chart",
                                                                 "chartex",
                                                                 "chartstyle",
                                                                 "chartcolorstyle",
                                                                 "chartusershapes",
                                                                 "table",
                                                                 "pivottable",
                                                                 "pivotcachedefinition",
                                                                 "pivotcacherecords",
                                                                 "comments",
                                                                 "vmldrawing",
                                                                 "threadedcomment",
                                                                 "person",
                                                                 "sharedstrings",
                                                                 "styles",
                                                                 "theme",
                                                                 "sheetmetadata",
                                                                 "calcchain",
                                                                 "vbaproject",
                                                                 "rdrichvalue",
                                                                 "rdrichvaluestructure",
                                                                 "rdrichvaluetypes",
                                                                 "rdrichvaluewebimage",
                                                                 "rdarray",
                                                                 "rdsupportingpropertybag",
                                                                 "rdsupportingpropertybagstructure",
                                                                 "richvaluerel",
                                                                 "slicer",
                                                                 "slicercache",
                                                                 "timeline",
                                                                 "timelinecache",
                                                                 "powerpivotdata"};
  if (r.external) return false;
  return relationship_kind_is(r, kModelled);
}

std::optional<std::string> kept_content_type(const PassthroughReader& context,
                                             std::string_view part) {
  const std::string normalised = vexil::opc::opc_normalize_part_name(part);
  if (const auto it = context.override_types.find(normalised); it != context.override_types.end())
    return it->second;
  const auto slash = normalised.rfind('/');
  const std::string_view file =
      std::string_view(normalised).substr(slash == std::string::npos ? 0 : slash + 1);
  const auto dot = file.rfind('.');
  if (dot == std::string_view::npos) return std::nullopt;
  if (const auto it = context.default_types.find(lower(file.substr(dot + 1)));
      it != context.default_types.end())
    return it->second;
  return std::nullopt;
}

std::expected<std::vector<vexil::opc::Relationship>, std::string> read_kept_relationships(
    XlsxReader& reader, std::string_view part) {
  const std::string rels_name = vexil::opc::opc_rels_part_name(part);
  auto bytes = vexil::opc::opc_read_part(reader.package.opc(), rels_name, 16ull << 20);
  if (!bytes)
    return std::unexpected(format_open_error(xlsx_error_from_opc(std::move(bytes.error()))));
  if (!bytes->has_value()) return std::vector<vexil::opc::Relationship>{};
  const std::string_view text(reinterpret_cast<const char*>((*bytes)->data()), (*bytes)->size());
  auto tree = vexil::xml::parse_xml_tree(decode_xml_bytes(text), vexil::opc::opc_rels_xml_limits());
  if (!tree)
    return std::unexpected(
        fmt::format("{}: {}", rels_name, vexil::xml::format_xml_error(tree.error())));
  std::size_t usable = 0;
  bool over = false;
  for (const auto& node : tree->children) {
    const auto* e = node.element();
    if (!e) continue;
    const std::string_view full = e->name;
    const auto colon = full.rfind(':');
    const std::string_view name = colon == std::string_view::npos ? full : full.substr(colon + 1);
    if (name != "Relationship") continue;
    if (usable == kMaxKeptRelationships) {
      over = true;
      break;
    }
    bool id = false, target = false;
    for (const auto& a : e->attributes) {
      id = id || a.name == "Id";
      target = target || a.name == "Target";
    }
    if (id && target) ++usable;
  }
  if (over) return std::unexpected(fmt::format("{}: too many relationships", rels_name));
  auto rels = vexil::opc::opc_parse_rels(**bytes, part, reader.package.opc());
  return std::move(rels.items);
}

PassthroughReader open_passthrough_reader(XlsxReader& reader) {
  PassthroughReader context;
  if (auto rels = read_kept_relationships(reader, ""))
    for (const auto& r : *rels)
      if (r.rel_type.starts_with(kStrictRelationships)) context.strict = true;
  auto types = vexil::opc::opc_read_part(reader.package.opc(), "[Content_Types].xml", 16ull << 20);
  if (!types || !types->has_value()) return context;
  const auto text =
      std::string_view(reinterpret_cast<const char*>((*types)->data()), (*types)->size());
  if (!vexil::xml::parse_xml_tree(decode_xml_bytes(text), vexil::opc::opc_rels_xml_limits()))
    return context;
  const auto parsed = vexil::opc::opc_parse_content_types(**types);
  for (const auto& [k, v] : parsed.defaults) context.default_types.emplace(k, v);
  for (const auto& [k, v] : parsed.overrides) context.override_types.emplace(k, v);
  context.keep = !context.strict;
  return context;
}

bool content_is_empty(const model::PassthroughContent& c) {
  return c.package_relationships.empty() && c.relationships.empty() && c.parts.empty() &&
         c.fragments.empty() && c.chart_sheets.empty() && !c.vml_drawing;
}

std::expected<void, std::string> collect_kept_parts(PassthroughReader& context, XlsxReader& reader,
                                                    std::span<const vexil::opc::Relationship> roots,
                                                    std::span<const std::string_view> allowed_kinds,
                                                    model::PassthroughContent& content,
                                                    KeptVisited& visited) {
  const auto refused = [&](const vexil::opc::Relationship& r) {
    return is_modelled_relationship_kind(r) && !relationship_kind_is(r, allowed_kinds);
  };
  KeptVisited working = visited;
  std::vector<model::PassthroughPart> new_parts;
  for (const auto& root : roots) {
    if (root.external) continue;
    if (refused(root))
      return std::unexpected(fmt::format("it refers to {}", relationship_kind(root)));
    std::deque<std::pair<std::string, std::size_t>> queue{{root.resolved_target, 0}};
    KeptVisited seen;
    std::vector<model::PassthroughPart> parts;
    std::uint64_t bytes = 0;
    while (!queue.empty()) {
      auto [name, depth] = std::move(queue.front());
      queue.pop_front();
      const std::string normalised = vexil::opc::opc_normalize_part_name(name);
      if (working.contains(normalised) || !seen.insert(normalised).second) continue;
      if (depth > kKeptMaxDepth) return std::unexpected("its relationships are nested too deeply");
      if (parts.size() >= context.remaining_parts) return std::unexpected("it has too many parts");
      auto type = kept_content_type(context, name);
      if (!type) return std::unexpected(fmt::format("{} has no content type", name));
      const std::uint64_t limit =
          std::min(kKeptPartMaxBytes, reader.package.limits().package.max_part_bytes);
      auto data = vexil::opc::opc_read_part(reader.package.opc(), name, limit);
      if (!data)
        return std::unexpected(format_open_error(xlsx_error_from_opc(std::move(data.error()))));
      if (!data->has_value()) return std::unexpected(fmt::format("{} is missing", name));
      bytes = std::min<std::uint64_t>(bytes + (*data)->size(), UINT64_MAX - 1);
      if (bytes > context.remaining_bytes) return std::unexpected("it is too large");
      auto rels = read_kept_relationships(reader, name);
      if (!rels) return std::unexpected(std::move(rels.error()));
      for (const auto& r : *rels) {
        if (r.external) continue;
        if (refused(r))
          return std::unexpected(fmt::format("it refers to {}", relationship_kind(r)));
        queue.emplace_back(r.resolved_target, depth + 1);
      }
      model::PassthroughPart part;
      part.name = name.starts_with('/') ? name.substr(1) : name;
      part.content_type = std::move(*type);
      part.relationships = std::move(*rels);
      part.data = base::Arc<std::vector<std::uint8_t>>::make(std::move(**data));
      parts.push_back(std::move(part));
    }
    context.remaining_bytes -= std::min(bytes, context.remaining_bytes);
    context.remaining_parts -= std::min<std::uint64_t>(parts.size(), context.remaining_parts);
    for (const auto& p : parts) working.insert(vexil::opc::opc_normalize_part_name(p.name));
    for (auto& p : parts) new_parts.push_back(std::move(p));
  }
  visited = std::move(working);
  for (auto& p : new_parts) content.parts.push_back(std::move(p));
  for (const auto& root : roots)
    if (std::none_of(content.relationships.begin(), content.relationships.end(),
                     [&](const vexil::opc::Relationship& r) { return r.id == root.id; }))
      content.relationships.push_back(root);
  return {};
}

}  // namespace tabulorix::xlsx

#include "vexil/opc/rels.h"

#include <fmt/format.h>

#include <algorithm>

#include "base/log.h"
#include "base/utf8.h"
#include "vexil/xml/access.h"

namespace vexil::opc {

namespace {

std::string_view as_text(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

std::string_view strip_leading_slashes(std::string_view s) {
  const std::size_t first = s.find_first_not_of('/');
  return first == std::string_view::npos ? std::string_view() : s.substr(first);
}

std::string_view after_last_slash(std::string_view s) {
  const std::size_t slash = s.rfind('/');
  return slash == std::string_view::npos ? s : s.substr(slash + 1);
}

bool ascii_iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::ranges::equal(a, b, [](char x, char y) {
           auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
           return lower(x) == lower(y);
         });
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

xml::XmlLimits opc_rels_xml_limits() {
  return xml::XmlLimits{
      .namespace_mode = xml::NamespaceMode::LocalNames,
      .prefix_table = nullptr,
      .max_bytes = 268'435'456,
      .max_depth = 256,
      .max_nodes = 2'000'000,
      .max_elements = xml::kXmlNoLimit,
      .max_attributes_per_element = 1024,
      .max_attributes_total = 4'000'000,
      .detach_depth = 2,
      .keep_namespace_declarations = false,
      .strict = false,
      .check_end_tags = false,
      .keep_cdata = false,
      .keep_processing_instructions = false,
      .keep_comments = false,
      .drop_whitespace_text = false,
      .undefined_entities = xml::UndefinedEntities::Drop,
      .doctype = xml::DocTypePolicy::Accept,
  };
}

std::expected<Relationships, OpcError> opc_read_part_rels(OpcPackage& package,
                                                          std::string_view part) {
  const std::string name = opc_rels_part_name(part);
  auto bytes = opc_read_part(package, name, package.limits.max_part_bytes);
  if (!bytes) return std::unexpected(bytes.error());
  if (!bytes->has_value()) return Relationships{};
  return opc_parse_rels(**bytes, part, package);
}

Relationships opc_parse_rels(std::span<const std::uint8_t> bytes, std::string_view source,
                             const OpcPackage& package) {
  Relationships rels;
  auto root = xml::parse_xml_tree(as_text(bytes), opc_rels_xml_limits());
  if (!root) {
    base::log_warn(kLogTargetRels,
                   fmt::format("opc: ignoring unreadable relationships of {}: {}",
                               base::escape_for_log(source),
                               base::escape_for_log(xml::format_xml_error(root.error()))));
    return rels;
  }
  const std::string directory = opc_part_dir(source);
  for (const xml::XmlNode& node : root->children) {
    const xml::XmlElement* element = node.element();
    if (element == nullptr || !xml::xml_local_name_eq("Relationship", element->name)) continue;
    auto id = xml::xml_attr(*element, "Id");
    if (!id) continue;
    auto target = xml::xml_attr(*element, "Target");
    if (!target) continue;
    Relationship rel;
    rel.id = std::string(*id);
    rel.rel_type = std::string(xml::xml_attr(*element, "Type").value_or(""));
    rel.target_as_written = std::string(*target);
    auto mode = xml::xml_attr(*element, "TargetMode");
    rel.external = mode && ascii_iequals(*mode, "External");
    if (rel.external) {
      rel.resolved_target = rel.target_as_written;
    } else {
      std::string resolved = opc_resolve_target(directory, *target);
      rel.resolved_target =
          opc_has_part(package, resolved) ? std::move(resolved) : opc_percent_decode(resolved);
    }
    rels.by_id.try_emplace(rel.id, rels.items.size());
    rels.items.push_back(std::move(rel));
  }
  return rels;
}

std::string opc_rels_part_name(std::string_view part) {
  const std::string_view rest = strip_leading_slashes(part);
  const std::size_t slash = rest.rfind('/');
  if (slash == std::string_view::npos) return fmt::format("_rels/{}.rels", rest);
  return fmt::format("{}/_rels/{}.rels", rest.substr(0, slash), rest.substr(slash + 1));
}

std::string opc_part_dir(std::string_view part) {
  const std::string_view rest = strip_leading_slashes(part);
  const std::size_t slash = rest.rfind('/');
  return slash == std::string_view::npos ? std::string() : std::string(rest.substr(0, slash));
}

std::string opc_resolve_target(std::string_view directory, std::string_view target) {
  std::string t(target.substr(0, target.find('#')));
  std::ranges::replace(t, '\\', '/');
  std::vector<std::string_view> segments;
  auto for_each_segment = [](std::string_view s, auto&& fn) {
    std::size_t start = 0;
    while (start <= s.size()) {
      const std::size_t end = std::min(s.find('/', start), s.size());
      fn(s.substr(start, end - start));
      start = end + 1;
    }
  };
  if (!t.starts_with('/'))
    for_each_segment(directory, [&](std::string_view seg) {
      if (!seg.empty()) segments.push_back(seg);
    });
  for_each_segment(t, [&](std::string_view seg) {
    if (seg.empty() || seg == ".") return;
    if (seg == "..") {
      if (!segments.empty()) segments.pop_back();
      return;
    }
    segments.push_back(seg);
  });
  std::string out;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    if (i > 0) out.push_back('/');
    out.append(segments[i]);
  }
  return out;
}

std::string opc_percent_decode(std::string_view name) {
  std::string bytes;
  bytes.reserve(name.size());
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] == '%' && i + 2 < name.size() && hex_value(name[i + 1]) >= 0 &&
        hex_value(name[i + 2]) >= 0) {
      bytes.push_back(static_cast<char>(hex_value(name[i + 1]) * 16 + hex_value(name[i + 2])));
      i += 2;
    } else {
      bytes.push_back(name[i]);
    }
  }
  return base::utf8_lossy(bytes);
}

const Relationship* opc_rel_by_id(const Relationships& relationships, std::string_view id) {
  auto it = relationships.by_id.find(std::string(id));
  return it == relationships.by_id.end() ? nullptr : &relationships.items[it->second];
}

bool opc_rel_type_eq(std::string_view a, std::string_view b) {
  return a == b || after_last_slash(a) == after_last_slash(b);
}

std::string_view opc_rel_type_last_segment(const Relationship& relationship) {
  return after_last_slash(relationship.rel_type);
}

ContentTypes opc_parse_content_types(std::span<const std::uint8_t> bytes) {
  ContentTypes types;
  auto root = xml::parse_xml_tree(as_text(bytes), opc_rels_xml_limits());
  if (!root) {
    base::log_warn(kLogTargetRels,
                   fmt::format("opc: ignoring unreadable [Content_Types].xml: {}",
                               base::escape_for_log(xml::format_xml_error(root.error()))));
    return types;
  }
  for (const xml::XmlNode& node : root->children) {
    const xml::XmlElement* element = node.element();
    if (element == nullptr) continue;
    auto type = xml::xml_attr(*element, "ContentType");
    if (!type) continue;
    if (element->name == "Default") {
      auto extension = xml::xml_attr(*element, "Extension");
      if (!extension) continue;
      std::string key(*extension);
      for (char& c : key)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      types.defaults.try_emplace(std::move(key), *type);
    } else if (element->name == "Override") {
      auto part = xml::xml_attr(*element, "PartName");
      if (!part) continue;
      types.overrides.try_emplace(opc_normalize_part_name(*part), *type);
    }
  }
  return types;
}

std::optional<std::string> opc_content_type_of(const ContentTypes& content_types,
                                               std::string_view part) {
  const std::string key = opc_normalize_part_name(part);
  if (auto it = content_types.overrides.find(key); it != content_types.overrides.end())
    return it->second;
  if (content_types.defaults.empty()) return std::nullopt;
  const std::size_t dot = key.rfind('.');
  if (dot == std::string::npos) return std::nullopt;
  if (auto it = content_types.defaults.find(key.substr(dot + 1));
      it != content_types.defaults.end())
    return it->second;
  return std::nullopt;
}

}  // namespace vexil::opc

#include "tabulorix/xlsx/kept/kept_writer.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <deque>

#include "base/log.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "tabulorix/xlsx/kept/kept_reader.h"
#include "tabulorix/xlsx/kept/relationship_ids.h"
#include "tabulorix/xlsx/read/part_xml.h"
#include "vexil/opc/read.h"
#include "vexil/xml/write.h"

namespace tabulorix::xlsx {
namespace {

using vexil::opc::Relationship;

std::string normal(std::string_view name) { return vexil::opc::opc_normalize_part_name(name); }

bool well_known(std::string_view lowered) {
  static constexpr std::array<std::string_view, 12> kPrefixes = {
      "customxml/",     "docprops/custom.xml", "customui/",         "xl/externallinks/",
      "xl/xmlmaps.xml", "xl/querytables/",     "xl/ctrlprops/",     "xl/connections.xml",
      "xl/embeddings/", "xl/activex/",         "xl/webextensions/", "xl/printersettings/"};
  return std::any_of(kPrefixes.begin(), kPrefixes.end(),
                     [&](std::string_view p) { return lowered.starts_with(p); });
}

// Both names cut to 31 characters and compared without ASCII case.
bool sheet_names_match(std::string_view a, std::string_view b) {
  const auto cut = [](std::string_view s) { return s.substr(0, base::utf8_offset_of_char(s, 31)); };
  return base::ascii_eq_ignore_case(cut(a), cut(b));
}

base::FlatSet<std::string> reachable_part_names(const model::PassthroughContent& content,
                                                const Relationship& r) {
  base::FlatSet<std::string> seen;
  std::deque<std::string> queue{normal(r.resolved_target)};
  while (!queue.empty()) {
    std::string name = std::move(queue.front());
    queue.pop_front();
    if (!seen.insert(name).second) continue;
    for (const auto& p : content.parts)
      if (normal(p.name) == name) {
        for (const auto& pr : p.relationships)
          if (!pr.external) queue.push_back(normal(pr.resolved_target));
        break;
      }
  }
  return seen;
}

void collect_formula_texts(const XlsxElement& root, std::vector<std::string>& out) {
  std::vector<const XlsxElement*> stack{&root};
  while (!stack.empty()) {
    const XlsxElement* e = stack.back();
    stack.pop_back();
    if (e->name == "f") {
      const std::string_view t = base::trim_white_space(e->text);
      if (!t.empty()) out.emplace_back(t);
    }
    for (auto it = e->children.rbegin(); it != e->children.rend(); ++it) stack.push_back(&*it);
  }
}

}  // namespace

std::vector<std::string> formula_sheet_names(std::string_view text) {
  std::vector<std::string> out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t start = pos;
    std::string name;
    if (text[pos] == '\'') {
      std::size_t i = pos + 1;
      bool closed = false;
      while (i < text.size()) {
        if (text[i] == '\'') {
          if (i + 1 < text.size() && text[i + 1] == '\'') {
            name.push_back('\'');
            i += 2;
            continue;
          }
          closed = true;
          break;
        }
        name.push_back(text[i++]);
      }
      if (!closed || i + 1 >= text.size()) break;
      pos = i + 1;
    } else {
      std::size_t i = pos;
      while (i < text.size() && std::string_view(" !'(),").find(text[i]) == std::string_view::npos)
        ++i;
      if (i >= text.size()) break;
      name = std::string(text.substr(pos, i - pos));
      pos = i;
    }
    if (text[pos] == '!') {
      if (!name.empty() && name.front() != '[') out.push_back(name);
      ++pos;
      continue;
    }
    if (pos == start) ++pos;
  }
  return out;
}

std::optional<std::string> unique_part_name(KeptPartsWriter& writer, std::string_view wanted) {
  const std::string lowered = base::ascii_to_lower(wanted);
  const bool known = well_known(lowered);
  if (known && writer.used_part_names.insert(lowered).second) return std::string(wanted);
  const auto slash = wanted.rfind('/');
  const std::string_view folder =
      slash == std::string_view::npos ? std::string_view() : wanted.substr(0, slash);
  const std::string_view file = slash == std::string_view::npos ? wanted : wanted.substr(slash + 1);
  const auto dot = file.rfind('.');
  const std::string_view stem = dot == std::string_view::npos ? file : file.substr(0, dot);
  const std::string_view ext =
      dot == std::string_view::npos ? std::string_view() : file.substr(dot);
  const std::string base = known ? std::string(stem) + "_" : std::string("kept");
  while (true) {
    // The counter never wraps: past its maximum the part is left out.
    if (writer.part_counter == UINT32_MAX) return std::nullopt;
    ++writer.part_counter;
    std::string candidate = base + std::to_string(writer.part_counter) + std::string(ext);
    if (!folder.empty()) candidate = std::string(folder) + "/" + candidate;
    if (writer.used_part_names.insert(base::ascii_to_lower(candidate)).second) return candidate;
  }
}

std::optional<std::string> kept_relationship_target(const Relationship& r, const PartNameMap& map) {
  if (r.external) return r.resolved_target;
  const auto it = map.find(normal(r.resolved_target));
  if (it == map.end()) return std::nullopt;
  return "/" + it->second;
}

std::string write_kept_rels_part(const std::vector<Relationship>& relationships,
                                 const PartNameMap& map) {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  for (const auto& r : relationships) {
    const auto target = kept_relationship_target(r, map);
    if (!target) continue;
    out += "<Relationship Id=\"";
    vexil::xml::xml_escape_attr_into(out, r.id);
    out += "\" Type=\"";
    vexil::xml::xml_escape_attr_into(out, r.rel_type);
    out += "\" Target=\"";
    vexil::xml::xml_escape_attr_into(out, *target);
    out += r.external ? "\" TargetMode=\"External\"/>" : "\"/>";
  }
  return out + "</Relationships>";
}

PartNameMap write_passthrough_parts(PackageParts& parts, KeptPartsWriter& writer,
                                    const std::vector<model::PassthroughPart>& kept) {
  PartNameMap map;
  for (const auto& p : kept) {
    const std::string key = normal(p.name);
    if (map.contains(key)) continue;
    if (auto name = unique_part_name(writer, p.name)) map.emplace(key, std::move(*name));
  }
  base::FlatSet<std::string> written;
  for (const auto& p : kept) {
    const auto it = map.find(normal(p.name));
    if (it == map.end() || !written.insert(it->second).second) continue;
    const std::string& name = it->second;
    add_package_part(parts, name, p.data ? *p.data : std::vector<std::uint8_t>{}, p.content_type);
    if (p.relationships.empty()) continue;
    add_package_part(parts, rels_part_name_of(name), write_kept_rels_part(p.relationships, map),
                     "");
  }
  return map;
}

RelationshipIdMap add_kept_relationships(RelationshipList& list,
                                         const std::vector<Relationship>& kept,
                                         const PartNameMap& map) {
  RelationshipIdMap ids;
  for (const auto& r : kept) {
    auto target = kept_relationship_target(r, map);
    if (!target) continue;
    ids.emplace(r.id, add_relationship(list, relationship_type(r.rel_type), std::move(*target),
                                       r.external));
  }
  return ids;
}

void add_kept_package_relationships(RelationshipList& list, KeptPartsWriter& writer) {
  for (auto& r : writer.kept_package_relationships)
    add_relationship(list, relationship_type(r.type), std::move(r.target), r.external);
  writer.kept_package_relationships.clear();
}

bool chart_sheet_survives(const model::Workbook& wb, const model::PassthroughContent& content,
                          const model::KeptChartSheet& sheet) {
  for (const auto& s : wb.sheets)
    if (sheet_names_match(s->name, sheet.name)) return false;
  const Relationship* rel = nullptr;
  for (const auto& r : content.relationships)
    if (r.id == sheet.relationship_id) {
      rel = &r;
      break;
    }
  if (!rel) return false;
  const auto reachable = reachable_part_names(content, *rel);
  for (const auto& p : content.parts) {
    if (!reachable.contains(normal(p.name)) || p.content_type.find("chart") == std::string::npos ||
        !p.data)
      continue;
    auto tree = xlsx_parse_xml(std::span<const std::uint8_t>(*p.data));
    if (!tree) continue;
    std::vector<std::string> formulas;
    collect_formula_texts(*tree, formulas);
    for (const auto& f : formulas)
      for (const auto& name : formula_sheet_names(f))
        if (std::none_of(wb.sheets.begin(), wb.sheets.end(),
                         [&](const auto& s) { return sheet_names_match(s->name, name); }))
          return false;
  }
  return true;
}

RebasedPassthrough rebase_passthrough_parts(const model::Workbook& wb, PackageParts& parts,
                                            KeptPartsWriter& writer,
                                            RelationshipList& workbook_relationships) {
  RebasedPassthrough out;
  if (!wb.passthrough) return out;
  const model::PassthroughContent& content = *wb.passthrough;
  base::FlatSet<std::string> dropped_ids;
  std::vector<const model::KeptChartSheet*> surviving;
  base::FlatMap<std::string, bool> memo;  // by normalised chart-sheet target
  for (const auto& sheet : content.chart_sheets) {
    bool survives = true;
    const Relationship* rel = nullptr;
    for (const auto& r : content.relationships)
      if (r.id == sheet.relationship_id) {
        rel = &r;
        break;
      }
    if (rel) {
      const std::string key = normal(rel->resolved_target);
      bool taken = false;
      for (const auto& s : wb.sheets) taken = taken || sheet_names_match(s->name, sheet.name);
      if (taken) {
        survives = false;
      } else {
        auto it = memo.find(key);
        if (it == memo.end())
          it = memo.emplace(key, chart_sheet_survives(wb, content, sheet)).first;
        survives = it->second;
      }
    } else {
      survives = false;
    }
    if (survives) {
      surviving.push_back(&sheet);
    } else {
      // Left out as the format requires; logged so the loss can be traced.
      base::log_warn("xlsx", "a kept chart sheet no longer fits the workbook and was not saved");
      dropped_ids.insert(sheet.relationship_id);
    }
  }
  base::FlatSet<std::string> dropped_names;
  for (const auto& sheet : content.chart_sheets) {
    if (!dropped_ids.contains(sheet.relationship_id)) continue;
    for (const auto& r : content.relationships)
      if (r.id == sheet.relationship_id) {
        for (const auto& n : reachable_part_names(content, r)) dropped_names.insert(n);
        break;
      }
  }
  if (!dropped_names.empty())
    for (const auto& r : content.relationships)
      if (!dropped_ids.contains(r.id))
        for (const auto& n : reachable_part_names(content, r)) dropped_names.erase(n);
  std::vector<model::PassthroughPart> to_write;
  for (const auto& p : content.parts)
    if (!dropped_names.contains(normal(p.name))) to_write.push_back(p);
  std::vector<Relationship> rels;
  for (const auto& r : content.relationships)
    if (!dropped_ids.contains(r.id)) rels.push_back(r);
  const PartNameMap names = write_passthrough_parts(parts, writer, to_write);
  const RelationshipIdMap ids = add_kept_relationships(workbook_relationships, rels, names);
  for (const auto& r : content.package_relationships)
    if (auto target = kept_relationship_target(r, names))
      writer.kept_package_relationships.push_back({"", r.rel_type, std::move(*target), r.external});
  for (const auto& [element, text] : content.fragments) {
    if (element != "externalReferences") continue;
    auto rewritten =
        remap_part_relationship_ids(text, [&](std::string_view id) -> std::optional<std::string> {
          const auto it = ids.find(std::string(id));
          if (it == ids.end()) return std::nullopt;
          return it->second;
        });
    if (rewritten) out.external_references += *rewritten;
  }
  for (const auto* sheet : surviving) {
    const auto it = ids.find(sheet->relationship_id);
    if (it == ids.end()) continue;
    model::KeptChartSheet copy = *sheet;
    copy.relationship_id = it->second;
    out.chart_sheets.push_back(std::move(copy));
  }
  return out;
}

std::string passthrough_fragment_text(const model::Workbook& wb, std::string_view element) {
  std::string out;
  if (!wb.passthrough) return out;
  for (const auto& [name, text] : wb.passthrough->fragments)
    if (name == element) out += text;
  return out;
}

}  // namespace tabulorix::xlsx

#include "tabulorix/xlsx/kept/kept_workbook.h"

#include <fmt/format.h>

#include <array>

#include "base/unicode.h"
#include "vexil/xml/write.h"

namespace tabulorix::xlsx {
namespace {

using vexil::opc::Relationship;

constexpr std::string_view kTransitionalRelationships =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr std::string_view kCalcFeaturesUri = "{B58B0392-4F1F-4190-BB64-5DF3571DCE5F}";
constexpr std::string_view kCalcFeaturesNamespace =
    "http://schemas.microsoft.com/office/spreadsheetml/2018/calcfeatures";

struct ChartSheetEntry {
  std::uint64_t position = 0;
  const XlsxElement* element = nullptr;
  const Relationship* relationship = nullptr;
};

const Relationship* by_id(const std::vector<Relationship>& rels, std::string_view id) {
  for (const auto& r : rels)
    if (r.id == id) return &r;
  return nullptr;
}

std::vector<ChartSheetEntry> chart_sheet_entries(const XlsxElement& root,
                                                 const std::vector<Relationship>& rels,
                                                 const std::vector<bool>& read_as_worksheet) {
  static constexpr std::array<std::string_view, 1> kChartsheet = {"chartsheet"};
  std::vector<ChartSheetEntry> out;
  const XlsxElement* sheets = xlsx_child(root, "sheets");
  if (!sheets) return out;
  std::uint64_t worksheets = 0;
  std::size_t index = 0;
  for (const auto& e : sheets->children) {
    if (e.name != "sheet") continue;
    const bool worksheet = index < read_as_worksheet.size() && read_as_worksheet[index];
    ++index;
    if (worksheet) {
      ++worksheets;
      continue;
    }
    const auto id = xml_attr(e, "id");
    const Relationship* r = id ? by_id(rels, *id) : nullptr;
    if (r && relationship_kind_is(*r, kChartsheet)) out.push_back({worksheets, &e, r});
  }
  return out;
}

std::string attr_text(std::string_view name, std::string_view value) {
  std::string out = fmt::format(" {}=\"", name);
  vexil::xml::xml_escape_attr_into(out, value);
  return out + "\"";
}

}  // namespace

base::Arc<model::PassthroughContent> keep_passthrough_parts(
    PassthroughReader& context, XlsxReader& reader, std::string_view workbook_part,
    const XlsxElement& root, const std::vector<bool>& read_as_worksheet) {
  auto workbook_rels = read_kept_relationships(reader, workbook_part);
  const std::vector<Relationship> rels =
      workbook_rels ? std::move(*workbook_rels) : std::vector<Relationship>{};
  if (!context.keep) {
    for (const auto& entry : chart_sheet_entries(root, rels, read_as_worksheet))
      reader.notices.push_warning(
          fmt::format("chart sheet \"{}\" was skipped and is not kept on save",
                      xml_attr(*entry.element, "name").value_or("")));
    if (context.strict)
      reader.notices.push_warning_str(
          "unmodelled content of a Strict Open XML workbook (custom XML, links, controls…) is not "
          "kept on save");
    return {};
  }
  model::PassthroughContent content;
  KeptVisited visited;

  static constexpr std::array<std::string_view, 3> kPackageKinds = {
      "custom-properties", "extensibility", "webextensiontaskpanes"};
  auto package_rels = read_kept_relationships(reader, "");
  if (package_rels)
    for (const auto& r : *package_rels) {
      if (!relationship_kind_is(r, kPackageKinds)) continue;
      model::PassthroughContent temporary;
      if (auto ok = collect_kept_parts(context, reader, std::span(&r, 1), {}, temporary, visited);
          ok) {
        for (auto& p : temporary.parts) content.parts.push_back(std::move(p));
        for (auto& k : temporary.relationships)
          content.package_relationships.push_back(std::move(k));
      } else {
        reader.notices.push_warning(
            fmt::format("{} was dropped: {}", relationship_kind(r), ok.error()));
      }
    }

  static constexpr std::array<std::string_view, 3> kWorkbookKinds = {"customXml", "connections",
                                                                     "xmlMaps"};
  for (const auto& r : rels) {
    if (!relationship_kind_is(r, kWorkbookKinds)) continue;
    if (auto ok = collect_kept_parts(context, reader, std::span(&r, 1), {}, content, visited); !ok)
      reader.notices.push_warning(fmt::format("{} part {} was dropped: {}", relationship_kind(r),
                                              r.resolved_target, ok.error()));
  }

  static constexpr std::array<std::string_view, 7> kChartSheetKinds = {
      "chartsheet", "drawing",         "chart",          "chartex",
      "chartstyle", "chartcolorstyle", "chartusershapes"};
  for (const auto& entry : chart_sheet_entries(root, rels, read_as_worksheet)) {
    const std::string name(xml_attr(*entry.element, "name").value_or(""));
    if (auto ok = collect_kept_parts(context, reader, std::span(entry.relationship, 1),
                                     kChartSheetKinds, content, visited);
        !ok) {
      reader.notices.push_warning(
          fmt::format("chart sheet \"{}\" was dropped: {}", name, ok.error()));
      continue;
    }
    model::KeptChartSheet sheet;
    sheet.name = name;
    sheet.relationship_id = entry.relationship->id;
    sheet.position = entry.position;
    sheet.sheet_id = 0;
    if (const auto id = xml_attr(*entry.element, "sheetId")) {
      std::uint64_t v = 0;
      bool digits = !id->empty();
      for (char c : *id) {
        if (c < '0' || c > '9' || v > UINT32_MAX) digits = false;
        if (digits) v = v * 10 + static_cast<std::uint64_t>(c - '0');
      }
      if (digits && v <= UINT32_MAX) sheet.sheet_id = static_cast<std::uint32_t>(v);
    }
    const auto state = xml_attr(*entry.element, "state");
    sheet.state = state == "veryHidden" ? model::KeptSheetState::VeryHidden
                  : state == "hidden"   ? model::KeptSheetState::Hidden
                                        : model::KeptSheetState::Visible;
    content.chart_sheets.push_back(std::move(sheet));
  }

  if (const XlsxElement* refs = xlsx_child(root, "externalReferences")) {
    std::vector<std::string_view> ids;
    for (const auto& e : refs->children)
      if (e.name == "externalReference")
        if (const auto id = xml_attr(e, "id")) ids.push_back(*id);
    if (!ids.empty()) {
      std::vector<Relationship> roots;
      bool missing = false;
      for (const auto id : ids) {
        const Relationship* r = by_id(rels, id);
        if (!r) {
          missing = true;
          break;
        }
        roots.push_back(*r);
      }
      if (missing) {
        reader.notices.push_warning("links to external workbooks were dropped: a link has no part");
      } else if (auto ok = collect_kept_parts(context, reader, roots, {}, content, visited); ok) {
        std::string text =
            fmt::format("<externalReferences xmlns:r=\"{}\">", kTransitionalRelationships);
        for (const auto id : ids) text += "<externalReference" + attr_text("r:id", id) + "/>";
        content.fragments.emplace_back("externalReferences", text + "</externalReferences>");
        reader.notices.push_warning_str(
            "links to external workbooks were kept; they are not followed or refreshed");
      } else {
        reader.notices.push_warning(
            fmt::format("links to external workbooks were dropped: {}", ok.error()));
      }
    }
  }

  if (const XlsxElement* version = xlsx_child(root, "fileVersion")) {
    std::string text = "<fileVersion";
    for (const std::string_view a :
         {"appName", "lastEdited", "lowestEdited", "rupBuild", "codeName"})
      if (const auto v = xml_attr(*version, a)) text += attr_text(a, *v);
    content.fragments.emplace_back("fileVersion", text + "/>");
  }

  if (const XlsxElement* ext_lst = xlsx_child(root, "extLst"))
    for (const auto& ext : ext_lst->children) {
      if (ext.name != "ext" ||
          !base::ascii_eq_ignore_case(xml_attr(ext, "uri").value_or(""), kCalcFeaturesUri))
        continue;
      if (const XlsxElement* features = xlsx_child(ext, "calcFeatures")) {
        std::string text = fmt::format("<ext uri=\"{}\" xmlns:xcalcf=\"{}\"><xcalcf:calcFeatures>",
                                       kCalcFeaturesUri, kCalcFeaturesNamespace);
        for (const auto& f : features->children)
          if (f.name == "feature")
            if (const auto name = xml_attr(f, "name"))
              text += "<xcalcf:feature" + attr_text("name", *name) + "/>";
        content.fragments.emplace_back("ext", text + "</xcalcf:calcFeatures></ext>");
      }
      break;
    }

  if (content_is_empty(content)) return {};
  return base::Arc<model::PassthroughContent>::make(std::move(content));
}

}  // namespace tabulorix::xlsx

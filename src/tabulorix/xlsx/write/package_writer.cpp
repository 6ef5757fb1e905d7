#include "tabulorix/xlsx/write/package_writer.h"

#include <fmt/format.h>

#include <algorithm>
#include <thread>
#include <unordered_set>

#include "base/a1.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "tabulorix/core/references.h"
#include "tabulorix/xlsx/drawing/drawing_writer.h"
#include "tabulorix/xlsx/formula/package_formula.h"
#include "tabulorix/xlsx/read/checkbox_bags.h"
#include "tabulorix/xlsx/read/kept_vml.h"
#include "tabulorix/xlsx/kept/kept_writer.h"
#include "tabulorix/xlsx/pivot/pivot_writer.h"
#include "tabulorix/xlsx/read/package.h"
#include "tabulorix/xlsx/read/python_part.h"
#include "tabulorix/xlsx/read/theme_part.h"
#include "tabulorix/xlsx/write/package_parts.h"
#include "tabulorix/xlsx/write/sheet_elements.h"
#include "tabulorix/xlsx/write/styles_writer.h"
#include "tabulorix/xlsx/write/table_writer.h"
#include "tabulorix/xlsx/write/worksheet_writer.h"
#include "vexil/opc/archive_writer.h"
#include "vexil/xml/write.h"

namespace tabulorix::xlsx {
namespace {

using vexil::xml::xml_escape_attr;
using vexil::xml::xml_escape_text;

constexpr std::string_view kMainNamespace =
    "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr std::uint32_t kLastRow = 1'048'575;
constexpr std::uint32_t kLastCol = 16'383;
constexpr std::size_t kMaxSheetNameChars = 31;
constexpr std::string_view kMacrosNotice =
    "the workbook's macros are not saved in this file type; save as .xlsm to keep them";

XlsxReadError refusal(std::string text) { return vexil::xlsx::xlsx_invalid(std::move(text)); }

std::optional<XlsxReadError> check_workbook(const model::Workbook& workbook) {
  if (workbook.sheets.empty()) return refusal("a workbook needs at least one sheet");
  for (const auto& sheet : workbook.sheets)
    for (const auto& [at, picture] : sheet->cell_pictures) {
      const model::Cell* cell = model::cell_store_get(sheet->cells, at.row, at.col);
      if (cell && cell->formula)
        return refusal("a static cell picture cannot also contain a formula");
    }
  std::unordered_set<std::string> seen;
  for (const auto& sheet : workbook.sheets) {
    const std::string& name = sheet->name;
    std::string_view reason;
    if (name.empty())
      reason = "is blank";
    else if (base::utf8_count_chars(name) > kMaxSheetNameChars)
      reason = "is longer than 31 characters";
    else if (name.find_first_of(":\\/?*[]") != std::string::npos)
      reason = "contains one of : \\ / ? * [ ]";
    else if (!seen.insert(base::ascii_to_lower(name)).second)
      reason = "is used by another sheet";
    if (!reason.empty())
      return refusal(fmt::format("sheet name \"{}\" {}; rename the sheet before saving as XLSX",
                                 name, reason));
  }
  return std::nullopt;
}

std::string_view workbook_content_type(PackageKind kind) {
  switch (kind) {
    case PackageKind::MacroWorkbook:
      return "application/vnd.ms-excel.sheet.macroEnabled.main+xml";
    case PackageKind::Template:
      return "application/vnd.openxmlformats-officedocument.spreadsheetml.template.main+xml";
    case PackageKind::MacroTemplate:
      return "application/vnd.ms-excel.template.macroEnabled.main+xml";
    default:
      return "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml";
  }
}

std::string defined_names_text(const model::Workbook& workbook) {
  std::string out;
  const std::size_t sheet_count = workbook.sheets.size();
  std::unordered_set<std::string> seen;
  for (const model::DefinedName& n : workbook.names) {
    if (n.name.empty()) continue;
    if (n.scope && *n.scope >= sheet_count) continue;
    const std::string key = (n.scope ? std::to_string(*n.scope) : std::string("*")) + "\n" +
                            base::ascii_to_lower(n.name);
    if (!seen.insert(key).second) continue;
    out += "<definedName name=\"" + xml_escape_attr(n.name) + "\"";
    if (n.scope) out += fmt::format(" localSheetId=\"{}\"", *n.scope);
    if (n.hidden) out += " hidden=\"1\"";
    if (n.comment && !n.comment->empty()) out += " comment=\"" + xml_escape_attr(*n.comment) + "\"";
    std::string_view formula = n.formula;
    if (formula.starts_with('=')) formula.remove_prefix(1);
    out += ">" + xml_escape_text(formula_to_ooxml(formula)) + "</definedName>";
  }
  for (std::size_t i = 0; i < sheet_count; ++i) {
    const model::Sheet& s = *workbook.sheets[i];
    const std::string quoted = core::quote_sheet_name(s.name);
    if (s.print.print_area)
      out +=
          fmt::format("<definedName name=\"_xlnm.Print_Area\" localSheetId=\"{}\">{}</definedName>",
                      i, xml_escape_text(quoted + "!" + range_to_absolute_a1(*s.print.print_area)));
    if (s.print.title_cols || s.print.title_rows) {
      std::string titles;
      if (const auto& c = s.print.title_cols) {
        const auto [a, b] = std::minmax(c->first, c->second);
        titles = quoted + "!" + range_to_absolute_a1({{0, a}, {kLastRow, b}});
      }
      if (const auto& r = s.print.title_rows) {
        const auto [a, b] = std::minmax(r->first, r->second);
        if (!titles.empty()) titles += ",";
        titles += quoted + "!" + range_to_absolute_a1({{a, 0}, {b, kLastCol}});
      }
      out += fmt::format(
          "<definedName name=\"_xlnm.Print_Titles\" localSheetId=\"{}\">{}</definedName>", i,
          xml_escape_text(titles));
    }
  }
  return out;
}

std::string workbook_part_text(const model::Workbook& wb, const std::string& sheets,
                               std::size_t active_tab, bool full_calc_on_load,
                               const ChartexRefList& chartex_refs,
                               std::string_view external_references,
                               std::string_view pivot_caches) {
  std::string out(kXmlDeclaration);
  out += fmt::format(
      "<workbook xmlns=\"{}\" "
      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">",
      kMainNamespace);
  const std::string kept_version = passthrough_fragment_text(wb, "fileVersion");
  out += kept_version.empty() ? std::string("<fileVersion appName=\"tabulorix\"/>") : kept_version;
  out += "<workbookPr";
  if (wb.show_objects == model::ShowObjects::Placeholders) out += " showObjects=\"placeholders\"";
  if (wb.show_objects == model::ShowObjects::None) out += " showObjects=\"none\"";
  if (wb.date_system == model::DateSystem::D1904) out += " date1904=\"1\"";
  if (wb.remove_personal_info) out += " filterPrivacy=\"1\"";
  out += "/>";
  if (wb.protected_structure) {
    out += "<workbookProtection";
    if (wb.structure_password) out += write_password_hash_attrs(*wb.structure_password, "workbook");
    out += " lockStructure=\"1\"/>";
  }
  out += fmt::format("<bookViews><workbookView activeTab=\"{}\"", active_tab);
  if (!wb.view.show_sheet_tabs) out += " showSheetTabs=\"0\"";
  if (!wb.view.show_horizontal_scroll) out += " showHorizontalScroll=\"0\"";
  if (!wb.view.show_vertical_scroll) out += " showVerticalScroll=\"0\"";
  if (wb.view.tab_ratio != 600)
    out += fmt::format(" tabRatio=\"{}\"", std::min<std::uint32_t>(wb.view.tab_ratio, 1000));
  out += "/></bookViews><sheets>" + sheets + "</sheets>";
  out += external_references;
  std::string names = defined_names_text(wb);
  // The data of chartex charts, named in the order the chartex parts used them.
  for (std::size_t i = 0; i < chartex_refs.size(); ++i)
    names += fmt::format("<definedName name=\"_xlchart.v1.{}\" hidden=\"1\">{}</definedName>", i,
                         xml_escape_text(formula_to_ooxml(chartex_refs[i])));
  if (!names.empty()) out += "<definedNames>" + names + "</definedNames>";
  out += "<calcPr calcId=\"191029\"";
  if (wb.calc.mode == model::CalcMode::AutomaticExceptTables) out += " calcMode=\"autoNoTable\"";
  if (wb.calc.mode == model::CalcMode::Manual) out += " calcMode=\"manual\"";
  if (wb.calc.iterative) out += " iterate=\"1\"";
  if (wb.calc.iterative || wb.calc.max_iterations != 100)
    out += fmt::format(" iterateCount=\"{}\"", wb.calc.max_iterations);
  if (wb.calc.iterative || wb.calc.max_change != 0.001)
    out += " iterateDelta=\"" + xlsx_format_number(wb.calc.max_change) + "\"";
  if (wb.calc.precision_as_displayed) out += " fullPrecision=\"0\"";
  if (wb.calc.r1c1) out += " refMode=\"R1C1\"";
  if (full_calc_on_load) out += " fullCalcOnLoad=\"1\"";
  out += "/>";
  out += pivot_caches;
  if (const std::string ext = passthrough_fragment_text(wb, "ext"); !ext.empty())
    out += "<extLst>" + ext + "</extLst>";
  out += "</workbook>";
  return out;
}

std::string core_properties(const model::Workbook& wb) {
  std::string out(kXmlDeclaration);
  out +=
      "<cp:coreProperties "
      "xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
      "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
      "xmlns:dcmitype=\"http://purl.org/dc/dcmitype/\" "
      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">";
  const auto element = [&](std::string_view name, std::string_view value) {
    if (!value.empty()) out += fmt::format("<{0}>{1}</{0}>", name, xml_escape_text(value));
  };
  element("dc:title", wb.props.title);
  element("dc:subject", wb.props.subject);
  element("dc:creator", wb.remove_personal_info ? std::string_view() : wb.props.author);
  element("cp:keywords", wb.props.keywords);
  element("dc:description", wb.props.description);
  out += "</cp:coreProperties>";
  return out;
}

std::string app_properties(const model::Workbook& wb) {
  std::string out(kXmlDeclaration);
  out +=
      "<Properties "
      "xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\" "
      "xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\">"
      "<Application>Tabulorix</Application>";
  if (!wb.props.company.empty() && !wb.remove_personal_info)
    out += "<Company>" + xml_escape_text(wb.props.company) + "</Company>";
  out += "</Properties>";
  return out;
}

constexpr std::string_view kDynamicArrayMetadata =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<metadata xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:xda=\"http://schemas.microsoft.com/office/spreadsheetml/2017/dynamicarray\">"
    "<metadataTypes count=\"1\"><metadataType name=\"XLDAPR\" minSupportedVersion=\"120000\" "
    "copy=\"1\" pasteAll=\"1\" pasteValues=\"1\" merge=\"1\" splitFirst=\"1\" rowColShift=\"1\" "
    "clearFormats=\"1\" clearComments=\"1\" assign=\"1\" coerce=\"1\" cellMeta=\"1\"/>"
    "</metadataTypes><futureMetadata name=\"XLDAPR\" count=\"1\"><bk><extLst>"
    "<ext uri=\"{bdbb8cdc-fa1e-496e-a857-3c3f30c029c3}\">"
    "<xda:dynamicArrayProperties fDynamic=\"1\" fCollapsed=\"0\"/></ext></extLst></bk>"
    "</futureMetadata><cellMetadata count=\"1\"><bk><rc t=\"1\" v=\"0\"/></bk></cellMetadata>"
    "</metadata>";

// What the workbook holds that this writer does not save yet, each with its notice.
void note_unsaved_objects(const model::Workbook& wb, std::vector<std::string>& notices) {
  for (const auto& sheet : wb.sheets) {
    const model::Sheet& s = *sheet;
    const auto note = [&](std::size_t n, std::string_view one, std::string_view many) {
      if (n != 0)
        notices.push_back(fmt::format(
            "sheet \"{}\": {} not saved", s.name,
            n == 1 ? fmt::format("1 {} was", one) : fmt::format("{} {} were", n, many)));
    };
    note(s.controls.size(), "form control", "form controls");
    note(s.slicers.size(), "slicer", "slicers");
    // A table with no row besides its totals row has no place in the format.
    note(s.tables.size() - tables_to_write(s).size(), "table", "tables");
    note(s.cell_pictures.size(), "cell picture", "cell pictures");
    // Kept parts travel with the save; the sheet's kept elements and legacy drawing do not yet.
    if (const auto& kept = s.passthrough)
      note(kept->fragments.size() + (kept->vml_drawing ? 1 : 0), "part kept from the opened file",
           "parts kept from the opened file");
  }
}

XlsxReadError archive_error(const vexil::opc::ArchiveError& error) {
  return xlsx_error_from_opc(vexil::opc::opc_error_from_archive(error));
}

}  // namespace

PackageKind package_kind_of_path(std::string_view path) {
  const std::size_t slash = path.find_last_of("/\\");
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (name.empty() || name == "..") return PackageKind::StandardWorkbook;
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return PackageKind::StandardWorkbook;
  const std::string_view ext = name.substr(dot + 1);
  if (!base::utf8_is_valid(ext)) return PackageKind::StandardWorkbook;
  const std::string lower = base::ascii_to_lower(ext);
  if (lower == "xlsm") return PackageKind::MacroWorkbook;
  if (lower == "xltx") return PackageKind::Template;
  if (lower == "xltm") return PackageKind::MacroTemplate;
  return PackageKind::StandardWorkbook;
}

SheetIdAllocator new_sheet_id_allocator(const model::Workbook& workbook) {
  SheetIdAllocator a;
  for (const auto& s : workbook.sheets)
    if (s->sheet_id != 0) a.stored.push_back(s->sheet_id);
  std::sort(a.stored.begin(), a.stored.end());
  return a;
}

std::uint32_t allocate_sheet_id(SheetIdAllocator& a, std::uint32_t stored) {
  const auto given = [&](std::uint32_t v) {
    return std::binary_search(a.given.begin(), a.given.end(), v);
  };
  const auto give = [&](std::uint32_t v) {
    a.given.insert(std::upper_bound(a.given.begin(), a.given.end(), v), v);
    return v;
  };
  if (stored != 0 && !given(stored)) return give(stored);
  std::uint32_t v = a.counter;
  while (std::binary_search(a.stored.begin(), a.stored.end(), v) || given(v)) ++v;
  a.counter = v;
  return give(v);
}

std::string range_to_absolute_a1(const core::RangeRef& r) {
  const bool whole_rows = r.start.col == 0 && r.end.col == kLastCol;
  const bool whole_cols = r.start.row == 0 && r.end.row == kLastRow;
  if (whole_rows && !whole_cols) return fmt::format("${}:${}", r.start.row + 1, r.end.row + 1);
  if (whole_cols && !whole_rows)
    return "$" + core::column_letters(r.start.col) + ":$" + core::column_letters(r.end.col);
  const auto cell = [](const core::CellRef& c) {
    return "$" + core::column_letters(c.col) + "$" + std::to_string(std::uint64_t{c.row} + 1);
  };
  if (r.start == r.end) return cell(r.start);
  return cell(r.start) + ":" + cell(r.end);
}

std::expected<WrittenPackage, XlsxReadError> write_workbook_package(
    const model::Workbook& workbook, PackageKind kind, std::string_view file_name,
    const WriteCallbacks& callbacks) {
  if (auto error = check_workbook(workbook)) return std::unexpected(std::move(*error));
  WrittenPackage result;
  std::size_t threads = callbacks.threads;
  if (threads == 0) threads = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 16);
  // The caller's thread writes the parts; the others deflate them.
  WorkPool pool(threads > 1 ? threads - 1 : 0);
  PackageParts parts;
  parts.pool = &pool;
  add_default_content_type(parts, "rels",
                           "application/vnd.openxmlformats-package.relationships+xml");
  add_default_content_type(parts, "xml", "application/xml");

  const auto& sheets = workbook.sheets;
  const auto visible = [&](std::size_t i) {
    return sheets[i]->visibility == model::SheetVisibility::Visible;
  };
  std::size_t active_tab = 0;
  bool none_visible = true;
  for (std::size_t i = 0; i < sheets.size(); ++i) none_visible = none_visible && !visible(i);
  if (workbook.active_sheet < sheets.size() && visible(workbook.active_sheet)) {
    active_tab = workbook.active_sheet;
  } else {
    for (std::size_t i = 0; i < sheets.size(); ++i)
      if (visible(i)) {
        active_tab = i;
        break;
      }
  }

  SheetIdAllocator ids = new_sheet_id_allocator(workbook);
  RelationshipList workbook_rels;
  WorksheetWriteState state;
  state.parts = &parts;
  state.pool = &pool;
  state.rows_per_block = std::max<std::uint32_t>(callbacks.rows_per_block, 1);
  for (const auto& sheet : sheets)
    if (const auto& kept = sheet->passthrough)
      for (const model::PassthroughPart& part : kept->parts)
        if (part.content_type == "application/vnd.openxmlformats-officedocument.vmlDrawing")
          state.vml_shape_base = fold_kept_vml_id_block(state.vml_shape_base, part);
  DrawingWriteState drawings;
  PivotPartsState pivots;
  if (!file_name.empty() && file_name.find_first_of("[]") == std::string_view::npos)
    drawings.workbook_file_name = std::string(file_name);
  // Kept workbook relationships take the lowest ids, before the writer's own.
  KeptPartsWriter kept;
  const RebasedPassthrough rebased = rebase_passthrough_parts(workbook, parts, kept, workbook_rels);
  std::size_t next_chart_sheet = 0;
  std::string sheet_entries;
  const auto chart_sheets_before = [&](std::uint64_t worksheets) {
    for (; next_chart_sheet < rebased.chart_sheets.size() &&
           rebased.chart_sheets[next_chart_sheet].position <= worksheets;
         ++next_chart_sheet) {
      const model::KeptChartSheet& c = rebased.chart_sheets[next_chart_sheet];
      const std::string_view state_attr =
          c.state == model::KeptSheetState::Hidden       ? " state=\"hidden\""
          : c.state == model::KeptSheetState::VeryHidden ? " state=\"veryHidden\""
                                                         : "";
      sheet_entries +=
          fmt::format("<sheet name=\"{}\" sheetId=\"{}\"{} r:id=\"{}\"/>", xml_escape_attr(c.name),
                      allocate_sheet_id(ids, c.sheet_id), state_attr, c.relationship_id);
    }
  };
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    chart_sheets_before(i);
    RelationshipList sheet_rels;
    state.drawing_element = write_sheet_drawing(workbook, i, parts, sheet_rels, drawings);
    write_pivot_cache(pivots, workbook, i, parts, sheet_rels);
    if (const auto& sheet_kept = sheets[i]->passthrough)
      add_kept_relationships(sheet_rels, sheet_kept->relationships,
                             write_passthrough_parts(parts, kept, sheet_kept->parts));
    std::string text = write_worksheet(workbook, i, i == active_tab, state, sheet_rels);
    const std::string target = fmt::format("worksheets/sheet{}.xml", i + 1);
    add_package_part(parts, "xl/" + target, std::move(text),
                     "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml");
    if (!sheet_rels.empty())
      add_package_part(parts, fmt::format("xl/worksheets/_rels/sheet{}.xml.rels", i + 1),
                       write_rels_part(sheet_rels), "");
    const std::string rid = add_relationship(workbook_rels, "worksheet", target);
    const model::Sheet& s = *sheets[i];
    std::string_view state_attr;
    if (!(none_visible && i == active_tab)) {
      if (s.visibility == model::SheetVisibility::Hidden) state_attr = " state=\"hidden\"";
      if (s.visibility == model::SheetVisibility::VeryHidden) state_attr = " state=\"veryHidden\"";
    }
    sheet_entries +=
        fmt::format("<sheet name=\"{}\" sheetId=\"{}\"{} r:id=\"{}\"/>", xml_escape_attr(s.name),
                    allocate_sheet_id(ids, s.sheet_id), state_attr, rid);
  }
  chart_sheets_before(UINT64_MAX);
  result.notices = std::move(state.notices);
  for (auto& n : drawings.notices) result.notices.push_back(std::move(n));
  note_unsaved_objects(workbook, result.notices);

  add_package_part(parts, "xl/styles.xml",
                   write_styles_part(workbook, state.dxfs, state.number_formats),
                   "application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml");
  add_relationship(workbook_rels, "styles", "styles.xml");
  if (!state.python_cells.empty()) {
    add_package_part(parts, "xl/python.xml", write_python_part(state.python_cells),
                     "application/vnd.ms-excel.python+xml");
    add_relationship(workbook_rels,
                     "http://schemas.microsoft.com/office/2023/09/relationships/Python",
                     "python.xml");
  }
  const auto& styles = workbook.styles.styles();
  if (std::any_of(styles.begin(), styles.end(),
                  [](const model::Style& s) { return s.num_fmt.view() == "checkbox"; })) {
    add_package_part(parts, std::string(kFeaturePropertyBagPartName),
                     feature_property_bag_part_text(), kFeaturePropertyBagContentType);
    add_relationship(workbook_rels, kFeaturePropertyBagRelType,
                     std::string(kFeaturePropertyBagTarget));
  }
  add_package_part(parts, "xl/theme/theme1.xml", write_theme_part(workbook.theme),
                   "application/vnd.openxmlformats-officedocument.theme+xml");
  add_relationship(workbook_rels, "theme", "theme/theme1.xml");
  add_package_part(parts, "xl/sharedStrings.xml",
                   write_shared_strings_part(state.shared_strings, workbook.phonetics),
                   "application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml");
  add_relationship(workbook_rels, "sharedStrings", "sharedStrings.xml");
  if (state.uses_dynamic_arrays) {
    add_package_part(
        parts, "xl/metadata.xml", std::string(kDynamicArrayMetadata),
        "application/vnd.openxmlformats-officedocument.spreadsheetml.sheetMetadata+xml");
    add_relationship(workbook_rels, "sheetMetadata", "metadata.xml");
  }
  if (!state.persons.names.empty()) {
    add_package_part(parts, "xl/persons/person.xml", write_persons_part(state.persons),
                     "application/vnd.ms-excel.person+xml");
    add_relationship(workbook_rels,
                     "http://schemas.microsoft.com/office/2017/10/relationships/person",
                     "persons/person.xml");
  }
  // Only built-in codes have ids the styles part is sure to hold.
  write_pivot_table(pivots, workbook, parts,
                    [](std::string_view code) { return builtin_number_format_id(code); });
  const std::string pivot_caches = write_pivot_caches_element(pivots, workbook_rels);
  add_package_part(
      parts, "xl/workbook.xml",
      workbook_part_text(workbook, sheet_entries, active_tab, state.full_calc_on_load,
                         drawings.chartex_refs, rebased.external_references, pivot_caches),
      workbook_content_type(kind));
  const bool macro_kind = kind == PackageKind::MacroWorkbook || kind == PackageKind::MacroTemplate;
  if (workbook.vba_project) {
    if (macro_kind) {
      add_relationship(workbook_rels, "vbaProject", "vbaProject.bin");
      add_default_content_type(parts, "bin", "application/vnd.ms-office.vbaProject");
      add_package_part(parts, "xl/vbaProject.bin", *workbook.vba_project, "");
    } else {
      result.notices.emplace_back(kMacrosNotice);
    }
  }
  add_package_part(parts, "xl/_rels/workbook.xml.rels", write_rels_part(workbook_rels), "");
  add_package_part(parts, "docProps/core.xml", core_properties(workbook),
                   "application/vnd.openxmlformats-package.core-properties+xml");
  add_package_part(parts, "docProps/app.xml", app_properties(workbook),
                   "application/vnd.openxmlformats-officedocument.extended-properties+xml");
  RelationshipList package_rels;
  add_relationship(package_rels, "officeDocument", "xl/workbook.xml");
  add_relationship(package_rels, "core-properties", "docProps/core.xml");
  add_relationship(package_rels, "extended-properties", "docProps/app.xml");
  add_kept_package_relationships(package_rels, kept);
  add_package_part(parts, "_rels/.rels", write_rels_part(package_rels), "");

  const std::string content_types = write_content_types(parts);
  std::vector<PartEntry> entries = std::move(parts.entries);
  order_package_entries(entries);
  pool.wait();
  vexil::opc::ArchiveWriter archive;
  std::size_t total = content_types.size();
  for (const PartEntry& e : entries)
    if (e.data->prepared) total += e.data->prepared->data.size() + e.name.size() + 128;
  archive.buffer.reserve(total);
  const auto* ct = reinterpret_cast<const std::uint8_t*>(content_types.data());
  if (auto added =
          vexil::opc::archive_add_entry(archive, "[Content_Types].xml", {ct, content_types.size()},
                                        vexil::opc::kDeflateDefault, 6);
      !added)
    return std::unexpected(archive_error(added.error()));
  for (const PartEntry& e : entries) {
    if (!e.data->prepared) return std::unexpected(archive_error(e.data->prepared.error()));
    const auto size = e.data->large ? vexil::opc::EntrySize::Large : vexil::opc::EntrySize::Regular;
    if (auto added =
            vexil::opc::archive_add_prepared_entry(archive, e.name, *e.data->prepared, size);
        !added)
      return std::unexpected(archive_error(added.error()));
  }
  auto bytes = vexil::opc::archive_finish(std::move(archive));
  if (!bytes) return std::unexpected(archive_error(bytes.error()));
  result.bytes = std::move(*bytes);
  return result;
}

}  // namespace tabulorix::xlsx

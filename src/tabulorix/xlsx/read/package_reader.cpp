#include "tabulorix/xlsx/read/package_reader.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

#include "base/unicode.h"
#include "base/utf8.h"
#include "tabulorix/model/rewrite.h"
#include "tabulorix/xlsx/drawing/drawing_reader.h"
#include "tabulorix/xlsx/formula/array_walk.h"
#include "tabulorix/xlsx/formula/package_formula.h"
#include "tabulorix/xlsx/kept/kept_workbook.h"
#include "tabulorix/xlsx/pivot/pivot_reader.h"
#include "tabulorix/xlsx/read/cell_pictures.h"
#include "tabulorix/xlsx/read/checkbox_bags.h"
#include "tabulorix/xlsx/read/new_sheet.h"
#include "tabulorix/xlsx/read/package_seams.h"
#include "tabulorix/xlsx/read/python_part.h"
#include "tabulorix/xlsx/read/select.h"
#include "tabulorix/xlsx/read/shared_strings.h"
#include "tabulorix/xlsx/read/styles_part.h"
#include "tabulorix/xlsx/read/theme_part.h"
#include "tabulorix/xlsx/read/workbook_part.h"
#include "tabulorix/xlsx/read/worksheet.h"
#include "vexil/opc/read.h"

namespace tabulorix::xlsx {
namespace {

ArrayFunctionRegistry array_function_registry(const ReadOptions& options) {
  ArrayFunctionRegistry registry;
  registry.function_is_registered = options.is_known_function;
  if (options.argument_kind)
    registry.registry_argument_is_scalar = [kind = options.argument_kind](std::string_view name,
                                                                          std::size_t index) {
      return kind(name, index) == 1;
    };
  return registry;
}

using Kind = XlsxReadError::Kind;

constexpr std::size_t kMaxSheetNameChars = 31;
constexpr std::size_t kSheetNameStemChars = 25;

XlsxReadError invalid(std::string text) { return XlsxReadError{Kind::Invalid, std::move(text)}; }

bool is_too_large(const XlsxReadError& e) { return e.kind == Kind::TooLarge; }

bool is_blank(std::string_view s) { return base::trim_white_space(s).empty(); }

std::string first_chars(std::string_view s, std::size_t n) {
  return std::string(s.substr(0, base::utf8_offset_of_char(s, n)));
}

// Step 4 of the read: the workbook part, with its fallbacks.
std::expected<XlsxElement, XlsxReadError> read_workbook_root(XlsxReader& reader) {
  const std::string& named = reader.package.package.workbook_part;
  auto tree = xlsx_read_part_xml(reader.package, named);
  if (!tree) return std::unexpected(std::move(tree.error()));
  if (tree->has_value()) return std::move(**tree);
  const std::string fallback = "xl/workbook.xml";
  if (named != fallback && vexil::opc::opc_has_part(reader.package.opc(), fallback)) {
    auto second = xlsx_read_part_xml(reader.package, fallback);
    if (!second) return std::unexpected(std::move(second.error()));
    if (!second->has_value()) return std::unexpected(invalid("no workbook part"));
    reader.package.package.workbook_part = fallback;
    return std::move(**second);
  }
  if (vexil::opc::opc_has_part(reader.package.opc(), "content.xml"))
    return std::unexpected(invalid("this is an OpenDocument file, not XLSX"));
  return std::unexpected(invalid("no workbook part"));
}

// An optional workbook-level part by the first relationship of a kind; TooLarge ends the read.
std::expected<std::optional<XlsxElement>, XlsxReadError> optional_part_of_kind(
    XlsxReader& reader, const RelList& rels, std::string_view kind) {
  const XlsxRelationship* rel = find_relationship(rels, kind);
  if (!rel || rel->external) return std::optional<XlsxElement>{};
  return xlsx_read_optional_part_xml(reader, rel->target);
}

// A part that is passed over without a notice when it is missing or fails in any way.
std::optional<XlsxElement> quiet_part_of_kind(XlsxReader& reader, const RelList& rels,
                                              std::string_view kind) {
  const XlsxRelationship* rel = find_relationship(rels, kind);
  if (!rel || rel->external) return std::nullopt;
  auto tree = xlsx_read_part_xml(reader.package, rel->target);
  if (!tree || !tree->has_value()) return std::nullopt;
  return std::move(**tree);
}

std::expected<void, XlsxReadError> read_styles(XlsxReader& reader, model::Workbook& workbook,
                                               const RelList& rels) {
  auto theme = optional_part_of_kind(reader, rels, "theme");
  if (!theme) return std::unexpected(std::move(theme.error()));
  if (*theme) workbook.theme = read_theme_part(**theme);

  auto bags = optional_part_of_kind(reader, rels, "FeaturePropertyBag");
  if (!bags) return std::unexpected(std::move(bags.error()));
  const std::vector<bool> checkbox_flags =
      *bags ? read_feature_property_bags(**bags) : std::vector<bool>{};

  if (!find_relationship(rels, "styles")) {
    reader.notices.push_warning("no styles part");
    return {};
  }
  auto styles = optional_part_of_kind(reader, rels, "styles");
  if (!styles) return std::unexpected(std::move(styles.error()));
  if (!*styles) return {};
  StylesPartContent content = read_styles_part(**styles, checkbox_flags, workbook.theme.minor_font);
  if (!content.cell_xfs.empty()) {
    reader.styles = model::style_table_from_styles({content.cell_xfs.front()});
    reader.style_ids.assign(1, 0);
    for (std::size_t i = 1; i < content.cell_xfs.size(); ++i)
      reader.style_ids.push_back(
          model::intern_style(reader.styles, std::move(content.cell_xfs[i])));
  }
  reader.dxfs = std::move(content.dxfs);
  if (!content.indexed_colors.empty()) reader.palette = std::move(content.indexed_colors);
  reader.number_formats = std::move(content.number_formats);
  workbook.cell_styles = std::move(content.cell_styles);
  return {};
}

void read_persons(XlsxReader& reader, const RelList& rels) {
  auto root = quiet_part_of_kind(reader, rels, "person");
  if (!root) return;
  for (const auto& p : root->children) {
    if (p.name != "person") continue;
    const auto id = xml_attr(p, "id");
    const auto name = xml_attr(p, "displayName");
    if (id && name) reader.persons.insert_or_assign(std::string(*id), std::string(*name));
  }
}

void read_document_properties(XlsxReader& reader, model::Workbook& workbook,
                              const RelList& package_rels) {
  if (auto core = quiet_part_of_kind(reader, package_rels, "core-properties")) {
    workbook.props.title = xlsx_child_text(*core, "title");
    workbook.props.subject = xlsx_child_text(*core, "subject");
    workbook.props.author = xlsx_child_text(*core, "creator");
    workbook.props.keywords = xlsx_child_text(*core, "keywords");
    workbook.props.description = xlsx_child_text(*core, "description");
  }
  if (auto app = quiet_part_of_kind(reader, package_rels, "extended-properties"))
    workbook.props.company = xlsx_child_text(*app, "Company");
}

std::expected<void, XlsxReadError> read_vba_project(XlsxReader& reader, model::Workbook& workbook,
                                                    const RelList& rels) {
  const XlsxRelationship* rel = find_relationship(rels, "vbaProject");
  if (!rel) return {};
  auto bytes = xlsx_read_part(reader.package, rel->target);
  if (!bytes) {
    if (is_too_large(bytes.error())) return std::unexpected(std::move(bytes.error()));
    reader.notices.push_warning(
        fmt::format("macros (macro project) could not be read and were dropped: {}",
                    format_open_error(bytes.error())));
    return {};
  }
  if (!bytes->has_value()) {
    reader.notices.push_warning("macros (macro project) reference a missing part and were dropped");
    return {};
  }
  workbook.vba_project = base::Arc<std::vector<std::uint8_t>>::make(std::move(**bytes));
  reader.notices.push_warning("macros (macro project) were kept but not executed");
  return {};
}

model::SheetVisibility visibility_of(std::optional<std::string_view> state) {
  if (state == "hidden") return model::SheetVisibility::Hidden;
  if (state == "veryHidden") return model::SheetVisibility::VeryHidden;
  return model::SheetVisibility::Visible;
}

// The worksheet reader's context for the sheet phase, filled from the package reader's.
XlsxReadContext sheet_context_of(XlsxReader& reader, const ReadOptions& options) {
  XlsxReadContext context;
  context.package = &reader.package.package;
  context.read_limits = reader.package.limits();
  context.shared_strings = std::move(reader.shared_strings);
  context.style_index_map = reader.style_ids;
  context.cell_pictures = reader.cell_pictures;
  context.palette = reader.palette;
  context.dxfs = reader.dxfs;
  context.persons = reader.persons;
  context.number_formats = reader.number_formats;
  context.python = reader.python;
  context.date1904 = reader.date1904;
  context.function_known = options.is_known_function;
  context.notices = std::move(reader.notices);
  return context;
}

struct SheetPhase {
  SheetIndexList index;
  std::vector<SheetFormulaCells> formula_cells;
};

std::expected<SheetPhase, XlsxReadError> read_sheets(XlsxReader& reader, model::Workbook& workbook,
                                                     const XlsxElement& root, const RelList& rels,
                                                     PivotReadState& pivot_state,
                                                     const ReadOptions& options) {
  ElementRefs sheet_elements;
  if (const XlsxElement* sheets = xlsx_child(root, "sheets"))
    sheet_elements = select_children(sheets->children, "sheet", kMaxSheets + 1);
  if (sheet_elements.size() > kMaxSheets)
    return std::unexpected(XlsxReadError{
        Kind::TooLarge, fmt::format("the workbook has more than {} sheets", kMaxSheets)});

  base::FlatMap<std::string_view, const XlsxRelationship*> by_id;
  for (const auto& r : rels) by_id.try_emplace(r.id, &r);
  SheetNameRegister names;
  SheetPhase phase;
  XlsxReadContext context = sheet_context_of(reader, options);
  // The notices stay with the worksheet reader's context while it reads; they come back below.
  const auto give_back = [&] {
    reader.notices = std::move(context.notices);
    reader.shared_strings = std::move(context.shared_strings);
    phase.formula_cells = std::move(context.formula_cells);
    reader.python = std::move(context.python);
  };

  for (std::size_t i = 0; i < sheet_elements.size(); ++i) {
    const XlsxElement& e = *sheet_elements[i];
    const std::string name(xml_attr(e, "name").value_or(""));
    const auto id = xml_attr(e, "id");
    const auto found = id ? by_id.find(*id) : by_id.end();
    if (found == by_id.end() || found->second->external) {
      context.notices.push_warning(fmt::format("sheet \"{}\" has no part; skipped", name));
      phase.index.push_back(std::nullopt);
      continue;
    }
    const XlsxRelationship& rel = *found->second;
    // Chart sheets are kept whole with the workbook's kept content.
    if (rel.type == "chartsheet") {
      phase.index.push_back(std::nullopt);
      continue;
    }
    if (rel.type != "worksheet") {
      context.notices.push_warning(
          fmt::format("sheet \"{}\" is a {} and was skipped", name, rel.type));
      phase.index.push_back(std::nullopt);
      continue;
    }
    const std::string final_name = unique_sheet_name(names, name, i);
    auto read = read_worksheet(context, rel.target, final_name);
    model::Sheet sheet;
    if (read) {
      sheet = std::move(read->sheet);
      sheet.name = final_name;
    } else {
      if (is_too_large(read.error())) return std::unexpected(std::move(read.error()));
      context.notices.push_warning(fmt::format("sheet \"{}\" could not be read: {}", final_name,
                                               format_open_error(read.error())));
      sheet = new_sheet(final_name);
    }

    reader.notices = std::move(context.notices);
    auto sheet_rels = xlsx_read_part_rels(reader.package, rel.target);
    const RelList sheet_relationships = sheet_rels ? std::move(*sheet_rels) : RelList{};
    model::PassthroughContent kept;
    if (auto pivots = read_pivot_caches(reader, pivot_state, rel.target, final_name); pivots) {
      sheet.pivots = std::move(*pivots);
    } else {
      if (is_too_large(pivots.error())) return std::unexpected(std::move(pivots.error()));
      reader.notices.push_warning(fmt::format("PivotTables on sheet \"{}\" could not be read: {}",
                                              final_name, format_open_error(pivots.error())));
    }
    for (const auto& r : sheet_relationships) {
      if (r.type != "drawing" || r.external) continue;
      if (auto drawing = read_drawing_part(reader, r.target, sheet); !drawing) {
        if (is_too_large(drawing.error())) return std::unexpected(std::move(drawing.error()));
        // A drawing that cannot be read fails its sheet; its parts stay kept.
        reader.notices.push_warning(fmt::format("sheet \"{}\" could not be read: {}", final_name,
                                                format_open_error(drawing.error())));
        sheet = new_sheet(final_name);
      }
    }
    auto passthrough = keep_sheet_parts(reader, final_name, rel.target, std::move(kept));
    if (!passthrough) return std::unexpected(std::move(passthrough.error()));
    sheet.passthrough = std::move(*passthrough);
    context.notices = std::move(reader.notices);

    sheet.sheet_id = attr_u32(e, "sheetId").value_or(0);
    sheet.visibility = visibility_of(xml_attr(e, "state"));
    phase.index.push_back(workbook.sheets.size());
    workbook.sheets.push_back(base::Arc<model::Sheet>::make(std::move(sheet)));
  }
  give_back();
  if (workbook.sheets.empty()) {
    reader.notices.push_warning("the workbook has no worksheets; added an empty sheet");
    workbook.sheets.push_back(base::Arc<model::Sheet>::make(new_sheet("Sheet1")));
  }
  return phase;
}

void apply_chart_name_list(model::Workbook& workbook, const ChartNameList& chart_names) {
  if (chart_names.empty()) return;
  for (std::size_t s = 0; s < workbook.sheets.size(); ++s) {
    if (workbook.sheets[s]->charts.empty()) continue;
    model::Sheet& sheet = model::sheet_make_mut(workbook, s);
    for (auto& chart : sheet.charts)
      for (auto& series : chart.series) {
        series.values = apply_chart_names(chart_names, series.values);
        if (series.categories)
          series.categories = apply_chart_names(chart_names, *series.categories);
        if (series.name) series.name = apply_chart_names(chart_names, *series.name);
      }
  }
}

}  // namespace

std::string unique_sheet_name(SheetNameRegister& register_, std::string_view proposed,
                              std::size_t element_index) {
  std::string cleaned;
  for (const char c : proposed)
    if (std::string_view("*/:?[\\]").find(c) == std::string_view::npos) cleaned.push_back(c);
  std::string name = first_chars(cleaned, kMaxSheetNameChars);
  if (is_blank(name)) name = fmt::format("Sheet{}", element_index + 1);
  std::string lower = base::ascii_to_lower(name);
  if (register_.names.insert(lower).second) return name;

  const std::string stem_key = base::ascii_to_lower(first_chars(name, kSheetNameStemChars));
  const auto known = register_.next_number.find(stem_key);
  std::uint64_t n = known == register_.next_number.end() ? 2 : known->second;
  while (n < std::numeric_limits<std::uint64_t>::max()) {
    const std::string suffix = fmt::format(" ({})", n);
    const std::size_t keep = std::min<std::size_t>(
        kSheetNameStemChars, kMaxSheetNameChars - std::min(kMaxSheetNameChars, suffix.size()));
    std::string candidate = first_chars(name, keep) + suffix;
    ++n;
    if (register_.names.insert(base::ascii_to_lower(candidate)).second) {
      register_.next_number.insert_or_assign(stem_key, n);
      return candidate;
    }
  }
  return name;
}

OpenDecryptError map_decrypt_error(const vexil::decrypt::DecryptError& error) {
  using K = vexil::decrypt::DecryptError::Kind;
  switch (error.kind) {
    case K::PasswordRequired:
    case K::PasswordIncorrect:
      return {OpenDecryptError::Kind::WrongPassword, {}};
    case K::EncryptionUnsupported:
      return {OpenDecryptError::Kind::UnsupportedEncryption, error.text};
    case K::DamagedFile:
    case K::FileTooLarge:
      return {OpenDecryptError::Kind::Damaged, error.text};
    case K::CryptoFailed:
      break;
  }
  return {OpenDecryptError::Kind::Damaged, vexil::decrypt::format_decrypt_error(error)};
}

std::expected<WorkbookRead, XlsxReadError> read_workbook_package(
    std::span<const std::uint8_t> bytes, const ReadOptions& options) {
  auto package = open_reader_package(bytes);
  if (!package) return std::unexpected(std::move(package.error()));
  XlsxReader reader = new_xlsx_reader(std::move(*package));
  reader.is_evaluator_name = options.is_evaluator_name;
  reader.is_known_function = options.is_known_function;

  auto package_rels = xlsx_read_part_rels(reader.package, "");
  if (!package_rels) return std::unexpected(std::move(package_rels.error()));
  if (const XlsxRelationship* office = find_relationship(*package_rels, "officeDocument");
      office && !office->external)
    reader.package.package.workbook_part = office->target;

  auto root = read_workbook_root(reader);
  if (!root) return std::unexpected(std::move(root.error()));
  if (root->name != "workbook")
    return std::unexpected(
        invalid(fmt::format("unexpected root element <{}> in workbook part", root->name)));
  const std::string workbook_part = reader.package.package.workbook_part;
  auto rels = xlsx_read_part_rels(reader.package, workbook_part);
  if (!rels) return std::unexpected(std::move(rels.error()));

  PassthroughReader kept_context = open_passthrough_reader(reader);
  if (auto pictures = read_cell_pictures(reader, *rels); !pictures) {
    reader.notices.push_warning(
        fmt::format("cell-picture data could not be read ({}); scalar fallbacks were retained",
                    format_open_error(pictures.error())));
    reader.cell_pictures.clear();
  } else {
    reader.cell_pictures = std::move(*pictures);
  }
  reader.python.scripts = read_python_part(reader, *rels);

  model::Workbook workbook = model::new_workbook();
  workbook.sheets.clear();

  if (auto ok = read_styles(reader, workbook, *rels); !ok)
    return std::unexpected(std::move(ok.error()));
  if (auto ok = read_shared_strings(reader, *rels); !ok)
    return std::unexpected(std::move(ok.error()));
  read_persons(reader, *rels);
  read_workbook_properties(reader, workbook, *root);
  PivotReadState pivot_state;
  pivot_state.cache_parts_by_id = read_pivot_cache_ids(*root, *rels);

  auto phase = read_sheets(reader, workbook, *root, *rels, pivot_state, options);
  if (!phase) return std::unexpected(std::move(phase.error()));
  apply_workbook_view(workbook, *root, phase->index);

  ChartNameList chart_names;
  apply_defined_names(workbook, *root, phase->index, chart_names);
  apply_chart_name_list(workbook, chart_names);
  read_document_properties(reader, workbook, *package_rels);
  if (auto ok = read_vba_project(reader, workbook, *rels); !ok)
    return std::unexpected(std::move(ok.error()));
  std::vector<bool> read_as_worksheet;
  for (const auto& entry : phase->index) read_as_worksheet.push_back(entry.has_value());
  workbook.passthrough =
      keep_passthrough_parts(kept_context, reader, workbook_part, *root, read_as_worksheet);
  if (reader.python.dropped_cells > 0)
    reader.notices.push_warning(python_dropped_cells_notice(reader.python.dropped_cells));

  model::rewrite_loaded_formulas(workbook);
  std::vector<ArrayFormulaCells> older_formulas;
  older_formulas.reserve(phase->formula_cells.size());
  for (SheetFormulaCells& list : phase->formula_cells)
    if (const auto index = model::sheet_index_by_name(workbook.sheets, list.sheet))
      older_formulas.push_back({*index, std::move(list.cells)});
  array_formula_on_read(workbook, older_formulas, array_function_registry(options));

  // The part readers keep their own list; their notices reach the user too.
  for (const auto& notice : reader.package.package.warnings.items())
    reader.notices.push_warning_str(notice);

  workbook.styles = std::move(reader.styles);
  workbook.phonetics = std::move(reader.phonetics);
  return WorkbookRead{std::move(workbook), reader.notices.items()};
}

}  // namespace tabulorix::xlsx

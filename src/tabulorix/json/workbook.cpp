#include "tabulorix/json/workbook.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>

#include "tabulorix/json/cells.h"
#include "tabulorix/json/drawings.h"
#include "tabulorix/json/entries.h"
#include "tabulorix/json/macros.h"
#include "tabulorix/json/protection.h"
#include "tabulorix/json/records.h"
#include "tabulorix/json/sheet.h"
#include "tabulorix/json/styles.h"
#include "tabulorix/json/theme.h"

namespace tabulorix::json {
namespace {

namespace j = base::json;

// The `macros` key reads into one member and writes from another: the reader keeps the values
// unread for the macro loader, the writer writes the workbook's macro records.
struct MacroSlot {
  std::vector<j::Value> values;
  base::Arc<std::vector<model::Macro>> own;
};

bool has_own_macros(const MacroSlot& slot) { return slot.own && !slot.own->empty(); }

struct MacroSlotCodec {
  static std::string_view expecting() { return "any value"; }
  static j::Status read(j::Reader& r, MacroSlot& out) {
    auto v = json_read_macro_values(r);
    if (!v) return std::unexpected(std::move(v.error()));
    out.values = std::move(*v);
    return {};
  }
  static j::Status write(j::Writer& w, const MacroSlot& slot) {
    if (!slot.own) {
      w.begin_array();
      w.end_array();
      return {};
    }
    return json_write_macro_list(w, *slot.own);
  }
  static j::ValueResult to_value(const MacroSlot& slot) {
    if (!slot.own) return j::Value(j::Array{});
    return j::to_json_value(*slot.own);
  }
  static j::Status from_value(const j::Value& v, MacroSlot& out) {
    out.values.clear();
    if (v.is_null()) return {};
    if (const j::Array* arr = v.as_array())
      out.values.assign(arr->begin(), arr->end());
    else
      out.values.push_back(v);
    return {};
  }
};

// {"styles": [...]}; the lookup index is rebuilt when the workbook is opened.
struct StyleTableCodec {
  static std::string_view expecting() { return "struct StyleTable"; }
  static j::Status read(j::Reader& r, model::StyleTable& out) {
    detail::StyleTableRecord rec;
    if (auto s = j::Codec<detail::StyleTableRecord>::read(r, rec); !s) return s;
    out = model::StyleTable(std::move(rec.styles));
    return {};
  }
  static j::Status write(j::Writer& w, const model::StyleTable& table) {
    return json_write_style_table(w, table);
  }
  static j::ValueResult to_value(const model::StyleTable& table) {
    return j::to_json_value(detail::StyleTableRecord{table.styles()});
  }
  static j::Status from_value(const j::Value& v, model::StyleTable& out) {
    detail::StyleTableRecord rec;
    if (auto s = j::Codec<detail::StyleTableRecord>::from_value(v, rec); !s) return s;
    out = model::StyleTable(std::move(rec.styles));
    return {};
  }
};

// The VBA project: Base64 into a buffer of its own, or null for none (a null buffer).
struct VbaProjectCodec {
  static std::string_view expecting() { return "a Base64 string"; }
  static j::Status read(j::Reader& r, model::SharedBytes& out) {
    auto is_null = r.take_null();
    if (!is_null) return std::unexpected(std::move(is_null.error()));
    if (*is_null) {
      out = {};
      return {};
    }
    return detail::SharedBytesCodec::read(r, out);
  }
  static j::Status write(j::Writer& w, const model::SharedBytes& b) {
    if (!b) {
      w.null();
      return {};
    }
    return detail::SharedBytesCodec::write(w, b);
  }
  static j::ValueResult to_value(const model::SharedBytes& b) {
    if (!b) return j::Value();
    return detail::SharedBytesCodec::to_value(b);
  }
  static j::Status from_value(const j::Value& v, model::SharedBytes& out) {
    if (v.is_null()) {
      out = {};
      return {};
    }
    return detail::SharedBytesCodec::from_value(v, out);
  }
};

// The file's `Workbook` as it stands in the text; model fields the file does not carry stay out.
struct WorkbookRecord {
  std::vector<base::Arc<model::Sheet>> sheets;
  std::vector<model::DefinedName> names;
  model::StyleTable styles;
  model::Theme theme;
  model::DateSystem date_system = model::DateSystem::D1900;
  model::CalcSettings calc;
  model::ShowObjects show_objects = model::ShowObjects::All;
  bool remove_personal_info = false;
  std::uint64_t active_sheet = 0;
  model::WorkbookView view;
  model::DocProps props;
  bool protected_structure = false;
  std::optional<model::PasswordHash> structure_password;
  std::vector<std::vector<std::string>> custom_lists;
  std::vector<std::pair<std::string, model::Style>> cell_styles;
  std::vector<model::PhoneticString> phonetics;
  model::SharedBytes vba_project;
  std::optional<std::uint8_t> csv_delimiter;
  MacroSlot macros;
};

const auto& json_record(j::RecordTag<WorkbookRecord>) {
  using R = WorkbookRecord;
  static const auto desc = j::record<R>(
      "Workbook", j::required("sheets", &R::sheets), j::required("names", &R::names),
      j::required<StyleTableCodec>("styles", &R::styles), j::required("theme", &R::theme),
      j::required("date_system", &R::date_system), j::required("calc", &R::calc),
      j::defaulted("show_objects", &R::show_objects, model::ShowObjects::All)
          .omitted_when_default(),
      j::defaulted("remove_personal_info", &R::remove_personal_info, false).omitted_when_default(),
      j::required("active_sheet", &R::active_sheet),
      j::defaulted("view", &R::view, model::WorkbookView{}).omitted_when_default(),
      j::required("props", &R::props), j::required("protected_structure", &R::protected_structure),
      j::defaulted("structure_password", &R::structure_password, std::nullopt).omitted_when_none(),
      j::required("custom_lists", &R::custom_lists), j::required("cell_styles", &R::cell_styles),
      j::defaulted("phonetics", &R::phonetics, std::vector<model::PhoneticString>{})
          .omitted_when_empty(),
      j::defaulted<VbaProjectCodec>("vba_project", &R::vba_project, model::SharedBytes{}),
      j::defaulted("csv_delimiter", &R::csv_delimiter, std::nullopt).omitted_when_none(),
      j::defaulted<MacroSlotCodec>("macros", &R::macros, MacroSlot{}).omitted_if([](const R& r) {
        return !has_own_macros(r.macros);
      }));
  return desc;
}

WorkbookRecord record_of(const model::Workbook& wb) {
  return WorkbookRecord{wb.sheets,
                        wb.names,
                        wb.styles,
                        wb.theme,
                        wb.date_system,
                        wb.calc,
                        wb.show_objects,
                        wb.remove_personal_info,
                        wb.active_sheet,
                        wb.view,
                        wb.props,
                        wb.protected_structure,
                        wb.structure_password,
                        wb.custom_lists,
                        wb.cell_styles,
                        wb.phonetics,
                        wb.vba_project,
                        wb.csv_delimiter,
                        MacroSlot{{}, wb.macros}};
}

model::Workbook workbook_of(WorkbookRecord&& rec) {
  model::Workbook wb;
  wb.sheets = std::move(rec.sheets);
  wb.names = std::move(rec.names);
  wb.styles = std::move(rec.styles);
  wb.theme = std::move(rec.theme);
  wb.date_system = rec.date_system;
  wb.calc = rec.calc;
  wb.show_objects = rec.show_objects;
  wb.remove_personal_info = rec.remove_personal_info;
  // The index is never checked against the sheet count (an index past the end opens at A1), so
  // one beyond the model's 32 bits only needs to stay past the end.
  wb.active_sheet = static_cast<std::uint32_t>(
      std::min<std::uint64_t>(rec.active_sheet, std::numeric_limits<std::uint32_t>::max()));
  wb.view = rec.view;
  wb.props = std::move(rec.props);
  wb.protected_structure = rec.protected_structure;
  wb.structure_password = std::move(rec.structure_password);
  wb.custom_lists = std::move(rec.custom_lists);
  wb.cell_styles = std::move(rec.cell_styles);
  wb.phonetics = std::move(rec.phonetics);
  wb.vba_project = std::move(rec.vba_project);
  wb.csv_delimiter = rec.csv_delimiter;
  wb.macro_values = std::move(rec.macros.values);
  return wb;
}

template <class T>
bool lists_equal(const base::Arc<std::vector<T>>& a, const base::Arc<std::vector<T>>& b) {
  const bool a_empty = !a || a->empty();
  const bool b_empty = !b || b->empty();
  if (a_empty || b_empty) return a_empty == b_empty;
  return *a == *b;
}

}  // namespace

std::expected<model::Workbook, j::JsonError> json_read_workbook(j::Reader& r) {
  auto rec = j::read_one<WorkbookRecord>(r);
  if (!rec) return std::unexpected(std::move(rec.error()));
  return workbook_of(std::move(*rec));
}

std::expected<JsonWorkbookOpen, std::string> open_workbook_json(std::string_view bytes,
                                                                std::string_view file_name) {
  auto read = read_workbook_json(bytes);
  if (!read) return std::unexpected("not a Tabulorix JSON workbook: " + read.error().display());
  JsonWorkbookOpen out{std::move(*read), {}};
  model::Workbook& wb = out.workbook;
  model::rebuild_style_index(wb.styles);
  if (wb.sheets.empty()) {
    std::vector<j::Value> pending = std::move(wb.macro_values);
    wb = model::new_workbook();
    wb.macro_values = std::move(pending);
  }
  std::uint64_t dropped = 0;
  for (std::size_t i = 0; i < wb.sheets.size(); ++i)
    dropped += cell_store_insert_all(model::sheet_make_mut(wb, i).cells);
  if (dropped != 0) out.notices.push_back(outside_grid_notice(file_name, dropped));
  for (std::string& notice : load_stored_macros(wb)) out.notices.push_back(std::move(notice));
  return out;
}

j::Status json_write_workbook_pretty(j::Writer& w, const model::Workbook& workbook) {
  return j::Codec<WorkbookRecord>::write(w, record_of(workbook));
}

j::ValueResult workbook_to_json_value(const model::Workbook& workbook) {
  return j::to_json_value(record_of(workbook));
}

std::expected<std::string, j::JsonError> write_workbook_json(const model::Workbook& workbook,
                                                             std::string_view key,
                                                             std::span<const j::Value> kept) {
  if (kept.empty()) {
    j::Writer w(j::Layout::Pretty);
    if (auto s = json_write_workbook_pretty(w, workbook); !s)
      return std::unexpected(std::move(s.error()));
    return w.take();
  }
  auto v = workbook_to_json_value(workbook);
  if (!v) return std::unexpected(std::move(v.error()));
  j::Object* top = v->as_object();
  if (!top) return std::unexpected(j::JsonError{"the workbook value is not an object", {}});
  j::Value* list = top->find(key);
  if (!list) list = &top->set(std::string(key), j::Value(j::Array{}));
  if (j::Array* arr = list->as_array()) arr->insert(arr->end(), kept.begin(), kept.end());
  return j::print_value(*v, j::Layout::Pretty);
}

std::expected<std::string, std::string> save_workbook_json(const model::Workbook& workbook) {
  if (workbook.macros)
    for (const model::Macro& m : *workbook.macros)
      if (auto ok = check_macro_size(m); !ok) return std::unexpected(std::move(ok.error()));
  std::span<const j::Value> kept;
  if (workbook.newer_macros) kept = *workbook.newer_macros;
  auto text = write_workbook_json(workbook, "macros", kept);
  if (!text) return std::unexpected(text.error().display());
  return std::move(*text);
}

bool workbook_content_equal(const model::Workbook& a, const model::Workbook& b) {
  if (a.sheets.size() != b.sheets.size()) return false;
  for (std::size_t i = 0; i < a.sheets.size(); ++i)
    if (!sheet_content_equal(*a.sheets[i], *b.sheets[i])) return false;
  const bool vba_equal = (!a.vba_project || !b.vba_project) ? !a.vba_project == !b.vba_project
                                                            : *a.vba_project == *b.vba_project;
  return vba_equal && a.names == b.names && a.styles.styles() == b.styles.styles() &&
         a.theme == b.theme && a.date_system == b.date_system && a.calc == b.calc &&
         a.show_objects == b.show_objects && a.remove_personal_info == b.remove_personal_info &&
         a.active_sheet == b.active_sheet && a.view == b.view && a.props == b.props &&
         a.protected_structure == b.protected_structure &&
         a.structure_password == b.structure_password && a.custom_lists == b.custom_lists &&
         a.cell_styles == b.cell_styles && a.phonetics == b.phonetics &&
         a.csv_delimiter == b.csv_delimiter && lists_equal(a.macros, b.macros) &&
         lists_equal(a.newer_macros, b.newer_macros) && a.macro_values == b.macro_values;
}

}  // namespace tabulorix::json

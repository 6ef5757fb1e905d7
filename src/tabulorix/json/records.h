#pragma once
// The JSON forms of the small workbook-level records: cell and range references, defined names,
// document properties, phonetic readings, the workbook view and the calculation settings. Each
// record is declared once here; base/json derives from it the text reader (object and array
// forms), the pretty and compact writers, the value builder and the value reader.

#include <optional>
#include <string>

#include "base/json/record.h"
#include "tabulorix/core/references.h"
#include "tabulorix/json/enum_names.h"
#include "tabulorix/model/workbook.h"

namespace tabulorix::json::detail {

// A text that the file always holds while the model may hold none: none is written as "", and
// a read always gives a text. null is refused like for any text.
struct TextOrNoneCodec {
  static std::string_view expecting() { return "a string"; }
  static base::json::Status read(base::json::Reader& r, std::optional<std::string>& out);
  static base::json::Status write(base::json::Writer& w, const std::optional<std::string>& v);
  static base::json::ValueResult to_value(const std::optional<std::string>& v);
  static base::json::Status from_value(const base::json::Value& v, std::optional<std::string>& out);
};

}  // namespace tabulorix::json::detail

namespace tabulorix::core {

inline const auto& json_record(base::json::RecordTag<CellRef>) {
  namespace j = base::json;
  static const auto desc = j::record<CellRef>("CellRef", j::required("row", &CellRef::row),
                                              j::required("col", &CellRef::col));
  return desc;
}

inline const auto& json_record(base::json::RecordTag<RangeRef>) {
  namespace j = base::json;
  static const auto desc = j::record<RangeRef>("RangeRef", j::required("start", &RangeRef::start),
                                               j::required("end", &RangeRef::end));
  return desc;
}

}  // namespace tabulorix::core

namespace tabulorix::model {

// Every key is always written; only `scope` may be left out, and only in the object form (the
// array form holds null for a workbook-wide name).
inline const auto& json_record(base::json::RecordTag<DefinedName>) {
  namespace j = base::json;
  using json::detail::TextOrNoneCodec;
  static const auto desc = j::record<DefinedName>(
      "DefinedName", j::required("name", &DefinedName::name),
      j::optional("scope", &DefinedName::scope), j::required("formula", &DefinedName::formula),
      j::required<TextOrNoneCodec>("comment", &DefinedName::comment),
      j::required("hidden", &DefinedName::hidden));
  return desc;
}

inline const auto& json_record(base::json::RecordTag<DocProps>) {
  namespace j = base::json;
  static const auto desc = j::record<DocProps>(
      "DocProps", j::required("title", &DocProps::title),
      j::required("subject", &DocProps::subject), j::required("author", &DocProps::author),
      j::required("company", &DocProps::company), j::required("keywords", &DocProps::keywords),
      j::required("description", &DocProps::description));
  return desc;
}

inline const auto& json_record(base::json::RecordTag<PhoneticRun>) {
  namespace j = base::json;
  static const auto desc = j::record<PhoneticRun>(
      "PhoneticRun", j::required("start", &PhoneticRun::start),
      j::required("end", &PhoneticRun::end), j::required("text", &PhoneticRun::text));
  return desc;
}

// Every key may be left out, also at the end of the array form.
inline const auto& json_record(base::json::RecordTag<PhoneticProps>) {
  namespace j = base::json;
  static const auto desc = j::record<PhoneticProps>(
      "PhoneticProps", j::defaulted("font_id", &PhoneticProps::font_id, 0u),
      j::defaulted("kind", &PhoneticProps::kind, std::nullopt).omitted_when_none(),
      j::defaulted("alignment", &PhoneticProps::alignment, std::nullopt).omitted_when_none());
  return desc;
}

inline const auto& json_record(base::json::RecordTag<PhoneticString>) {
  namespace j = base::json;
  static const auto desc = j::record<PhoneticString>(
      "PhoneticString", j::required("text", &PhoneticString::text),
      j::required("runs", &PhoneticString::runs),
      j::defaulted("props", &PhoneticString::props, std::nullopt).omitted_when_none());
  return desc;
}

// Every key has a default, in both forms.
inline const auto& json_record(base::json::RecordTag<WorkbookView>) {
  namespace j = base::json;
  static const auto desc = j::record<WorkbookView>(
      "WorkbookView", j::defaulted("show_sheet_tabs", &WorkbookView::show_sheet_tabs, true),
      j::defaulted("show_horizontal_scroll", &WorkbookView::show_horizontal_scroll, true),
      j::defaulted("show_vertical_scroll", &WorkbookView::show_vertical_scroll, true),
      j::defaulted("tab_ratio", &WorkbookView::tab_ratio, 600u));
  return desc;
}

inline const auto& json_record(base::json::RecordTag<CalcSettings>) {
  namespace j = base::json;
  static const auto desc = j::record<CalcSettings>(
      "CalcSettings", j::required("mode", &CalcSettings::mode),
      j::required("iterative", &CalcSettings::iterative),
      j::required("max_iterations", &CalcSettings::max_iterations),
      j::required("max_change", &CalcSettings::max_change),
      j::required("precision_as_displayed", &CalcSettings::precision_as_displayed),
      j::defaulted("r1c1", &CalcSettings::r1c1, false));
  return desc;
}

}  // namespace tabulorix::model

namespace tabulorix::json {

// File-form writers of a reference at the writer's position (pretty or compact by the writer).
base::json::Status json_write_cell_ref(base::json::Writer& w, const core::CellRef& cell);
base::json::Status json_write_range_ref(base::json::Writer& w, const core::RangeRef& range);

// Value forms (objects with sorted keys). They fail only where the JSON layer would.
base::json::ValueResult cell_ref_to_json_value(const core::CellRef& cell);
base::json::ValueResult range_ref_to_json_value(const core::RangeRef& range);
base::json::ValueResult defined_name_to_json_value(const model::DefinedName& name);
base::json::ValueResult doc_props_to_json_value(const model::DocProps& props);
base::json::ValueResult phonetic_run_to_json_value(const model::PhoneticRun& run);
base::json::ValueResult phonetic_props_to_json_value(const model::PhoneticProps& props);
base::json::ValueResult phonetic_string_to_json_value(const model::PhoneticString& text);
base::json::ValueResult workbook_view_to_json_value(const model::WorkbookView& view);
base::json::ValueResult calc_settings_to_json_value(const model::CalcSettings& calc);
base::json::Value calc_mode_to_json_value(model::CalcMode mode);
base::json::Value show_objects_to_json_value(model::ShowObjects show);

}  // namespace tabulorix::json

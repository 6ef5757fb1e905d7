#include "tabulorix/json/records.h"

namespace tabulorix::json {

namespace j = base::json;

namespace detail {

j::Status TextOrNoneCodec::read(j::Reader& r, std::optional<std::string>& out) {
  return j::Codec<std::string>::read(r, out.emplace());
}

j::Status TextOrNoneCodec::write(j::Writer& w, const std::optional<std::string>& v) {
  w.string(v ? std::string_view(*v) : std::string_view());
  return {};
}

j::ValueResult TextOrNoneCodec::to_value(const std::optional<std::string>& v) {
  return j::Value(v ? *v : std::string());
}

j::Status TextOrNoneCodec::from_value(const j::Value& v, std::optional<std::string>& out) {
  return j::Codec<std::string>::from_value(v, out.emplace());
}

}  // namespace detail

j::Status json_write_cell_ref(j::Writer& w, const core::CellRef& cell) {
  return j::Codec<core::CellRef>::write(w, cell);
}

j::Status json_write_range_ref(j::Writer& w, const core::RangeRef& range) {
  return j::Codec<core::RangeRef>::write(w, range);
}

j::ValueResult cell_ref_to_json_value(const core::CellRef& cell) { return j::to_json_value(cell); }
j::ValueResult range_ref_to_json_value(const core::RangeRef& range) {
  return j::to_json_value(range);
}
j::ValueResult defined_name_to_json_value(const model::DefinedName& name) {
  return j::to_json_value(name);
}
j::ValueResult doc_props_to_json_value(const model::DocProps& props) {
  return j::to_json_value(props);
}
j::ValueResult phonetic_run_to_json_value(const model::PhoneticRun& run) {
  return j::to_json_value(run);
}
j::ValueResult phonetic_props_to_json_value(const model::PhoneticProps& props) {
  return j::to_json_value(props);
}
j::ValueResult phonetic_string_to_json_value(const model::PhoneticString& text) {
  return j::to_json_value(text);
}
j::ValueResult workbook_view_to_json_value(const model::WorkbookView& view) {
  return j::to_json_value(view);
}
j::ValueResult calc_settings_to_json_value(const model::CalcSettings& calc) {
  return j::to_json_value(calc);
}

// The name tables cover every declared value; only a value outside the enumeration gives null.
j::Value calc_mode_to_json_value(model::CalcMode mode) {
  return j::to_json_value(mode).value_or(j::Value());
}
j::Value show_objects_to_json_value(model::ShowObjects show) {
  return j::to_json_value(show).value_or(j::Value());
}

}  // namespace tabulorix::json

#include "tabulorix/json/action_record.h"

namespace tabulorix::json {

namespace j = base::json;

j::Status json_write_selection(j::Writer& w, const Selection& selection) {
  return j::Codec<Selection>::write(w, selection);
}

std::expected<std::string, j::JsonError> action_record_json(const ActionRecord& record) {
  return j::write_json(record, j::Layout::Compact);
}

std::string recorded_values_json(const NamedValues& values) {
  // Texts and JSON values always have a written form.
  return j::write_json(values, j::Layout::Compact).value_or(std::string("[]"));
}

}  // namespace tabulorix::json

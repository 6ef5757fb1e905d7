#include "tabulorix/engine/json/entries.h"

#include "base/json/reader.h"
#include "base/json/record.h"

namespace tabulorix::engine {

namespace j = base::json;

std::expected<model::Workbook, j::JsonError> read_workbook_json(std::string_view bytes) {
  // FIXME: the Workbook record has no reader yet. Until it has, the text is checked for
  // well-formedness and framing, and a well-formed text is refused rather than read as an empty
  // workbook, so no file ever opens as something it is not.
  j::Reader r(bytes);
  r.peek();
  const std::size_t start = r.offset();
  if (auto s = r.skip_value(); !s) return std::unexpected(std::move(s.error()));
  if (auto s = r.finish(); !s) return std::unexpected(std::move(s.error()));
  return std::unexpected(r.error_at(
      "not a Tabulorix JSON workbook: this build cannot read workbook records yet", start));
}

std::expected<std::vector<j::Value>, j::JsonError> read_json_value_array(std::string_view bytes) {
  return j::read_json<std::vector<j::Value>>(bytes);
}

std::expected<std::vector<Scenario>, j::JsonError> read_scenario_list_json(std::string_view text) {
  return j::read_json<std::vector<Scenario>>(text);
}

}  // namespace tabulorix::engine

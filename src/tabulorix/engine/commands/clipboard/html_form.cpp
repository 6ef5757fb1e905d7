#include "tabulorix/engine/commands/clipboard/html_form.h"

namespace tabulorix::engine {

std::optional<std::string> clipboard_html(const model::Workbook&, std::size_t,
                                          const core::RangeRef&, std::string_view) {
  return std::nullopt;
}

HtmlGrid read_clipboard_html(std::string_view, std::size_t, std::size_t) { return {}; }

void apply_html_number(model::Cell&, std::string_view, const HtmlFieldNumber*, model::Workbook&) {}

}  // namespace tabulorix::engine

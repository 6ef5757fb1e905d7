#include "tabulorix/engine/commands/clipboard/html_form.h"

#include "tabulorix/files/html_export.h"
#include "tabulorix/files/infer_number_format.h"
#include "tabulorix/model/style.h"

namespace tabulorix::engine {

std::optional<std::string> clipboard_html(const model::Workbook& workbook, std::size_t sheet,
                                          const core::RangeRef& range, std::string_view text) {
  return files::write_html_table(workbook, sheet, range, text.size());
}

void apply_html_number(model::Cell& cell, std::string_view field, const files::HtmlCell* html,
                       model::Workbook& workbook) {
  if (!html || !html->number || cell.formula || !cell.value.is_text()) return;
  const model::Style& style = model::style_at(workbook.styles, cell.style);
  if (style.num_fmt.view() == "@") return;
  if (files::normalize_spaces(html->text) != files::normalize_spaces(field)) return;
  const double number = *html->number == 0 ? 0.0 : *html->number;
  cell.value = core::Value::number(number);
  if (style.num_fmt.view() != "General") return;
  if (auto code = files::infer_number_format(field, number))
    cell.style = model::style_with_number_format(workbook.styles, cell.style, *code);
}

}  // namespace tabulorix::engine

#include "tabulorix/calc/eval/displayed_precision.h"

#include <cmath>
#include <utility>

#include "tabulorix/model/sheet_access.h"
#include "tabulorix/model/style.h"
#include "tabulorix/numfmt/format_cache.h"
#include "tabulorix/numfmt/format_value.h"

namespace tabulorix::calc {

namespace {

const std::optional<numfmt::SharedNumberFormat>& memo_format(FormatMemo& memo,
                                                             const model::Workbook& workbook,
                                                             std::uint32_t style) {
  auto it = memo.formats.find(style);
  if (it == memo.formats.end()) {
    // style_at falls back to the first style, then to the built-in default.
    numfmt::SharedNumberFormat format =
        numfmt::cached_number_format(model::style_at(workbook.styles, style).num_fmt.view());
    std::optional<numfmt::SharedNumberFormat> entry;
    if (!format->general) entry = std::move(format);
    it = memo.formats.emplace(style, std::move(entry)).first;
  }
  return it->second;
}

bool carries_nothing(const numfmt::FormatSection& section) {
  return section.tokens.empty() && !section.color && !section.condition;
}

}  // namespace

double round_to_displayed_precision(FormatMemo& memo, const model::Workbook& workbook,
                                    std::uint64_t sheet, std::uint32_t row, std::uint32_t col,
                                    double x) {
  if (sheet >= workbook.sheets.size()) return x;
  const std::uint32_t style = model::cell_style_index(*workbook.sheets[sheet], row, col);
  const auto& format = memo_format(memo, workbook, style);
  if (!format || !std::isfinite(x)) return x;
  const auto& sections = (*format)->sections;
  const bool negative = x < 0;
  // A negative value under a single section that carries a condition is left as it is: whether
  // that section would show it is for the condition to say, not for this rounding.
  if (negative && sections.size() == 1 && sections[0].condition) return x;
  std::size_t i = negative && sections.size() >= 2 ? 1 : 0;
  while (i < sections.size() && carries_nothing(sections[i])) ++i;
  if (i >= sections.size()) return x;
  const numfmt::FormatSection& section = sections[i];
  if (section.kind == numfmt::SectionKind::DateTime || section.kind == numfmt::SectionKind::Text)
    return x;
  const std::optional<double> r = numfmt::section_rounded_value(section, std::fabs(x));
  if (!r) return x;
  const double result = negative ? -*r : *r;
  return result == 0 ? 0.0 : result;
}

core::Value apply_displayed_precision(FormatMemo& memo, const model::Workbook& workbook,
                                      std::uint64_t sheet, std::uint32_t row, std::uint32_t col,
                                      core::Value value) {
  if (!value.is_number()) return value;
  return core::Value::number(
      round_to_displayed_precision(memo, workbook, sheet, row, col, value.as_number()));
}

}  // namespace tabulorix::calc

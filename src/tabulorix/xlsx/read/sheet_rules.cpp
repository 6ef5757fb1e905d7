#include "tabulorix/xlsx/read/sheet_rules.h"

#include <fmt/format.h>

#include <cmath>
#include <limits>

#include "base/decimal.h"
#include "base/unicode.h"
#include "tabulorix/xlsx/formula/package_formula.h"
#include "tabulorix/xlsx/read/select.h"

namespace tabulorix::xlsx {
namespace {

using model::CfRule;
using model::CfValueKind;

constexpr std::uint64_t kMaxFactor = 4'294'967'295;

std::uint64_t range_list_cells(const std::vector<core::RangeRef>& ranges) {
  std::uint64_t total = 0;
  for (const core::RangeRef& r : ranges) {
    const std::uint64_t rows =
        r.end.row < r.start.row
            ? 1
            : std::min<std::uint64_t>(r.end.row - r.start.row + 1ull, kMaxFactor);
    const std::uint64_t cols =
        r.end.col < r.start.col
            ? 1
            : std::min<std::uint64_t>(r.end.col - r.start.col + 1ull, kMaxFactor);
    std::uint64_t cells = 0;
    if (__builtin_mul_overflow(rows, cols, &cells) || __builtin_add_overflow(total, cells, &total))
      return std::numeric_limits<std::uint64_t>::max();
  }
  return total;
}

bool flag(const XlsxElement& e, std::string_view name, bool fallback) {
  return attr_flag(e, name).value_or(fallback);
}

std::string text_attr(const XlsxElement& e, std::string_view name, std::string_view fallback = "") {
  return std::string(xml_attr(e, name).value_or(fallback));
}

// The cfvo children; an extension cfvo carries its value in an f child.
std::vector<CfValueKind> cfvo_values(const XlsxElement& element) {
  std::vector<CfValueKind> out;
  for (const XlsxElement& c : element.children) {
    if (c.name != "cfvo") continue;
    const XlsxElement* f = xlsx_child(c, "f");
    if (!xml_attr(c, "val") && f) {
      XlsxElement copy = c;
      copy.attributes.push_back({"val", f->text});
      out.push_back(read_cfvo(copy));
    } else {
      out.push_back(read_cfvo(c));
    }
  }
  return out;
}

std::string_view extension_id(const XlsxElement& rule) {
  const XlsxElement* ext_list = xlsx_child(rule, "extLst");
  if (!ext_list) return {};
  for (const XlsxElement& ext : ext_list->children) {
    if (ext.name != "ext") continue;
    if (const XlsxElement* id = xlsx_child(ext, "id")) return base::trim_white_space(id->text);
  }
  return {};
}

void notice(RuleReadContext& context, std::string text) {
  if (context.notices) context.notices->push_warning(std::move(text));
}

bool is_scale_type(std::string_view type) {
  return type == "dataBar" || type == "iconSet" || type == "colorScale";
}

constexpr std::string_view kStandaloneExtensionTypes[] = {"top10",
                                                          "cellIs",
                                                          "expression",
                                                          "timePeriod",
                                                          "uniqueValues",
                                                          "aboveAverage",
                                                          "containsBlanks",
                                                          "containsErrors",
                                                          "duplicateValues",
                                                          "notContainsBlanks",
                                                          "notContainsErrors"};

std::string skipped_extension(std::string_view type) {
  return fmt::format("2010 conditional format extension \"{}\" was skipped", type);
}

// Whether the extension data bar says no more than a solid fill, axis "none" and negative bars
// in the positive colour.
bool only_solid_fill(const XlsxElement& bar) {
  for (const XlsxAttribute& a : bar.attributes) {
    if (a.name == "gradient") continue;
    if (a.name == "axisPosition" && a.value == "none") continue;
    if (a.name == "negativeBarColorSameAsPositive" && (a.value == "1" || a.value == "true"))
      continue;
    return false;
  }
  for (const XlsxElement& c : bar.children)
    if (c.name != "cfvo") return false;
  return true;
}

// The first formula child's text: its f child when it has one, trimmed.
std::optional<std::string_view> validation_formula(const XlsxElement& element,
                                                   std::string_view name) {
  const XlsxElement* holder = xlsx_child(element, name);
  if (!holder) return std::nullopt;
  const XlsxElement* f = xlsx_child(*holder, "f");
  const std::string_view text = base::trim_white_space(f ? f->text : holder->text);
  if (text.empty()) return std::nullopt;
  return text;
}

}  // namespace

model::CompareOp parse_compare_op(std::optional<std::string_view> text) {
  using Op = model::CompareOp;
  if (!text) return Op::Between;
  static constexpr std::pair<std::string_view, Op> kOps[] = {
      {"notBetween", Op::NotBetween},
      {"equal", Op::Equal},
      {"notEqual", Op::NotEqual},
      {"greaterThan", Op::Greater},
      {"lessThan", Op::Less},
      {"greaterThanOrEqual", Op::GreaterOrEqual},
      {"lessThanOrEqual", Op::LessOrEqual}};
  for (const auto& [name, op] : kOps)
    if (*text == name) return op;
  return Op::Between;
}

CfValueKind read_cfvo(const XlsxElement& cfvo) {
  const std::string_view raw = xml_attr(cfvo, "val").value_or("");
  const std::string_view type = xml_attr(cfvo, "type").value_or("");
  if (type == "min" || type == "autoMin") return CfValueKind(CfValueKind::Min{});
  if (type == "max" || type == "autoMax") return CfValueKind(CfValueKind::Max{});
  if (type == "formula") return CfValueKind(CfValueKind::Formula{formula_from_ooxml(raw)});
  const auto number = base::parse_decimal(base::trim_white_space(raw));
  if (!number || !std::isfinite(*number))
    return CfValueKind(CfValueKind::Formula{formula_from_ooxml(raw)});
  if (type == "percent") return CfValueKind(CfValueKind::Percent{*number});
  if (type == "percentile") return CfValueKind(CfValueKind::Percentile{*number});
  return CfValueKind(CfValueKind::Number{*number});
}

std::optional<CfRule> build_cf_rule(const RuleReadContext& context, const XlsxElement& rule,
                                    std::string_view type, const std::vector<std::string>& formulas,
                                    model::Style style) {
  const std::string first = formulas.empty() ? std::string() : formulas[0];
  if (type == "cellIs") {
    CfRule::CellIs r{parse_compare_op(xml_attr(rule, "operator")), first,
                     formulas.size() > 1 ? std::optional<std::string>(formulas[1]) : std::nullopt,
                     std::move(style)};
    return CfRule(std::move(r));
  }
  if (type == "expression") return CfRule(CfRule::Expression{first, std::move(style)});
  if (type == "containsText")
    return CfRule(CfRule::ContainsText{text_attr(rule, "text"), std::move(style)});
  if (type == "notContainsText")
    return CfRule(CfRule::NotContainsText{text_attr(rule, "text"), std::move(style)});
  if (type == "beginsWith")
    return CfRule(CfRule::BeginsWith{text_attr(rule, "text"), std::move(style)});
  if (type == "endsWith")
    return CfRule(CfRule::EndsWith{text_attr(rule, "text"), std::move(style)});
  if (type == "containsBlanks") return CfRule(CfRule::Blanks{std::move(style)});
  if (type == "notContainsBlanks") return CfRule(CfRule::NoBlanks{std::move(style)});
  if (type == "containsErrors") return CfRule(CfRule::Errors{std::move(style)});
  if (type == "notContainsErrors") return CfRule(CfRule::NoErrors{std::move(style)});
  if (type == "duplicateValues") return CfRule(CfRule::Duplicate{std::move(style)});
  if (type == "uniqueValues") return CfRule(CfRule::Unique{std::move(style)});
  if (type == "top10")
    return CfRule(CfRule::Top10{flag(rule, "bottom", false), flag(rule, "percent", false),
                                attr_u32(rule, "rank").value_or(10), std::move(style)});
  if (type == "aboveAverage") {
    const std::uint32_t std_dev = std::min<std::uint32_t>(attr_u32(rule, "stdDev").value_or(0), 3);
    return CfRule(CfRule::AboveAverage{attr_flag(rule, "aboveAverage") == false,
                                       flag(rule, "equalAverage", false),
                                       static_cast<std::uint8_t>(std_dev), std::move(style)});
  }
  if (type == "timePeriod")
    return CfRule(CfRule::TimePeriod{text_attr(rule, "timePeriod", "today"), std::move(style)});
  if (type == "colorScale") {
    const XlsxElement* scale = xlsx_child(rule, "colorScale");
    if (!scale) return std::nullopt;
    std::vector<CfValueKind> thresholds = cfvo_values(*scale);
    std::vector<model::Color> colors;
    for (const XlsxElement& c : scale->children)
      if (c.name == "color") colors.push_back(read_color_element(c, context.palette));
    CfRule::ColorScale out;
    for (std::size_t i = 0; i < thresholds.size() && i < colors.size(); ++i)
      out.stops.emplace_back(std::move(thresholds[i]), colors[i]);
    return CfRule(std::move(out));
  }
  if (type == "dataBar") {
    const XlsxElement* bar = xlsx_child(rule, "dataBar");
    if (!bar) return std::nullopt;
    std::vector<CfValueKind> thresholds = cfvo_values(*bar);
    CfRule::DataBar out;
    out.min = thresholds.size() > 0 ? thresholds[0] : CfValueKind(CfValueKind::Min{});
    out.max = thresholds.size() > 1 ? thresholds[1] : CfValueKind(CfValueKind::Max{});
    if (const XlsxElement* color = xlsx_child(*bar, "color"))
      out.color = read_color_element(*color, context.palette);
    out.gradient = true;
    out.show_value = flag(*bar, "showValue", true);
    return CfRule(std::move(out));
  }
  if (type == "iconSet") {
    const XlsxElement* icons = xlsx_child(rule, "iconSet");
    if (!icons) return std::nullopt;
    CfRule::IconSet out;
    out.set = text_attr(*icons, "iconSet", "3TrafficLights1");
    out.thresholds = cfvo_values(*icons);
    out.reverse = flag(*icons, "reverse", false);
    out.show_value = flag(*icons, "showValue", true);
    return CfRule(std::move(out));
  }
  return std::nullopt;
}

bool push_cond_format(RuleReadContext& context, model::Sheet& sheet,
                      const std::vector<core::RangeRef>& ranges, std::uint64_t cells,
                      const XlsxElement& rule_element, CfRule rule) {
  std::uint64_t total = 0;
  if (__builtin_add_overflow(context.kept_cells, cells, &total))
    total = std::numeric_limits<std::uint64_t>::max();
  if (total > kMaxCondFormatCells) {
    notice(context, fmt::format("conditional formats past {} kept range cells were dropped",
                                kMaxCondFormatCells));
    return false;
  }
  context.kept_cells = total;
  model::CondFormat cf;
  cf.ranges = ranges;
  cf.rule = std::move(rule);
  cf.priority = attr_u32(rule_element, "priority").value_or(0);
  cf.stop_if_true = flag(rule_element, "stopIfTrue", false);
  sheet.cond_formats.push_back(std::move(cf));
  return true;
}

void read_conditional_formats(RuleReadContext& context, const XlsxElement& element,
                              model::Sheet& sheet) {
  const std::vector<core::RangeRef> ranges = sqref_ranges(xml_attr(element, "sqref").value_or(""));
  if (ranges.empty()) return;
  const std::uint64_t cells = range_list_cells(ranges);
  for (const XlsxElement& rule : element.children) {
    if (rule.name != "cfRule") continue;
    const auto dxf = attr_u32(rule, "dxfId");
    model::Style style = dxf && *dxf < context.dxfs.size() ? context.dxfs[*dxf] : model::Style{};
    const std::vector<std::string> formulas = child_formulas(rule.children, "formula");
    const std::string_view id = extension_id(rule);
    const std::string_view type = xml_attr(rule, "type").value_or("");
    auto built = build_cf_rule(context, rule, type, formulas, std::move(style));
    if (built) {
      if (!push_cond_format(context, sheet, ranges, cells, rule, std::move(*built))) return;
      if (!id.empty()) context.extension_ids.emplace_back(id, sheet.cond_formats.size() - 1);
    } else if (!is_scale_type(type)) {
      notice(context, fmt::format("conditional format type \"{}\" is not supported", type));
    }
  }
}

void read_x14_conditional_formats(RuleReadContext& context, const XlsxElement& element,
                                  model::Sheet& sheet) {
  for (const XlsxElement& cf : element.children) {
    if (cf.name != "conditionalFormatting") continue;
    const XlsxElement* sqref = xlsx_child(cf, "sqref");
    const std::vector<core::RangeRef> ranges = sqref_ranges(sqref ? sqref->text : "");
    const std::uint64_t cells = range_list_cells(ranges);
    for (const XlsxElement& rule : cf.children) {
      if (rule.name != "cfRule") continue;
      const std::string_view type = xml_attr(rule, "type").value_or("");
      const std::pair<std::string, std::size_t>* base_rule = nullptr;
      if (const auto id = xml_attr(rule, "id")) {
        const std::string_view trimmed = base::trim_white_space(*id);
        for (const auto& entry : context.extension_ids)
          if (entry.first == trimmed) {
            base_rule = &entry;
            break;
          }
      }
      if (base_rule) {
        const XlsxElement* bar = xlsx_child(rule, "dataBar");
        CfRule::DataBar* target = nullptr;
        if (base_rule->second < sheet.cond_formats.size())
          target = std::get_if<CfRule::DataBar>(&sheet.cond_formats[base_rule->second].rule.data);
        if (bar && target) {
          target->gradient = flag(*bar, "gradient", true);
          if (!only_solid_fill(*bar))
            notice(context,
                   fmt::format("2010 conditional format extension \"{}\" was partly skipped (only "
                               "its solid fill is kept)",
                               type));
        } else {
          notice(context, skipped_extension(type));
        }
        continue;
      }
      if (ranges.empty()) continue;
      if (std::ranges::find(kStandaloneExtensionTypes, type) ==
          std::end(kStandaloneExtensionTypes)) {
        notice(context, skipped_extension(type));
        continue;
      }
      static const NumberFormatMap kNoFormats;
      const XlsxElement* dxf = xlsx_child(rule, "dxf");
      model::Style style =
          dxf ? read_standalone_dxf(*dxf, context.palette,
                                    context.number_formats ? *context.number_formats : kNoFormats)
              : model::Style{};
      const std::vector<std::string> formulas = child_formulas(rule.children, "f");
      auto built = build_cf_rule(context, rule, type, formulas, std::move(style));
      if (built && !push_cond_format(context, sheet, ranges, cells, rule, std::move(*built))) break;
    }
  }
}

std::optional<model::Validation> read_data_validation(const XlsxElement& element) {
  std::string_view sqref_text;
  if (const auto attr = xml_attr(element, "sqref")) {
    sqref_text = *attr;
  } else if (const XlsxElement* child = xlsx_child(element, "sqref")) {
    sqref_text = child->text;
  }
  model::Validation v;
  v.ranges = sqref_ranges(sqref_text);
  if (v.ranges.empty()) return std::nullopt;
  using K = model::ValidationKind;
  const std::string_view type = xml_attr(element, "type").value_or("");
  static constexpr std::pair<std::string_view, K> kKinds[] = {
      {"whole", K::Whole}, {"decimal", K::Decimal},       {"list", K::List},    {"date", K::Date},
      {"time", K::Time},   {"textLength", K::TextLength}, {"custom", K::Custom}};
  for (const auto& [name, kind] : kKinds)
    if (type == name) v.kind = kind;
  if (const auto f1 = validation_formula(element, "formula1")) {
    if (f1->front() == '"') {
      v.f1 = std::string(*f1);
    } else if (v.kind == K::List) {
      v.f1 = "=" + formula_from_ooxml(*f1);
    } else {
      v.f1 = formula_from_ooxml(*f1);
    }
  }
  v.op = parse_compare_op(xml_attr(element, "operator"));
  if (const auto f2 = validation_formula(element, "formula2")) v.f2 = formula_from_ooxml(*f2);
  v.allow_blank = flag(element, "allowBlank", false);
  v.in_cell_dropdown = attr_flag(element, "showDropDown") != true;
  v.input_title = text_attr(element, "promptTitle");
  v.input_message = text_attr(element, "prompt");
  v.show_input = flag(element, "showInputMessage", false);
  v.error_title = text_attr(element, "errorTitle");
  v.error_message = text_attr(element, "error");
  const std::string_view style = xml_attr(element, "errorStyle").value_or("");
  v.error_style = style == "warning"       ? model::ErrorStyle::Warning
                  : style == "information" ? model::ErrorStyle::Information
                                           : model::ErrorStyle::Stop;
  v.show_error = flag(element, "showErrorMessage", false);
  return v;
}

void read_sheet_rules(RuleReadContext& context, std::span<const XlsxElement> children,
                      model::Sheet& sheet) {
  context.kept_cells = 0;
  context.extension_ids.clear();
  for (const XlsxElement& c : children) {
    if (c.name == "conditionalFormatting") {
      read_conditional_formats(context, c, sheet);
    } else if (c.name == "dataValidations") {
      for (const XlsxElement& dv : c.children)
        if (dv.name == "dataValidation")
          if (auto v = read_data_validation(dv)) sheet.validations.push_back(std::move(*v));
    }
  }
  for (const XlsxElement& c : children) {
    if (c.name != "extLst") continue;
    for (const XlsxElement& ext : c.children) {
      if (ext.name != "ext") continue;
      for (const XlsxElement& part : ext.children) {
        if (part.name == "conditionalFormattings") {
          read_x14_conditional_formats(context, part, sheet);
        } else if (part.name == "dataValidations") {
          for (const XlsxElement& dv : part.children)
            if (dv.name == "dataValidation")
              if (auto v = read_data_validation(dv)) sheet.validations.push_back(std::move(*v));
        }
      }
    }
  }
}

}  // namespace tabulorix::xlsx

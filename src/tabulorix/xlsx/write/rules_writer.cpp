#include "tabulorix/xlsx/write/rules_writer.h"

#include <fmt/format.h>

#include <algorithm>
#include <numeric>

#include "base/unicode.h"
#include "tabulorix/core/references.h"
#include "tabulorix/xlsx/formula/package_formula.h"
#include "tabulorix/xlsx/read/part_conversions.h"
#include "tabulorix/xlsx/read/part_xml.h"
#include "vexil/xml/write.h"

namespace tabulorix::xlsx {
namespace {

using model::CfRule;
using model::CfValueKind;
using vexil::xml::xml_escape_attr;
using vexil::xml::xml_escape_text;

constexpr std::string_view kX14Namespace =
    "http://schemas.microsoft.com/office/spreadsheetml/2009/9/main";

constexpr std::string_view kOperatorNames[] = {
    "between",  "notBetween",         "equal",          "notEqual", "greaterThan",
    "lessThan", "greaterThanOrEqual", "lessThanOrEqual"};

std::string_view operator_name(model::CompareOp op) { return kOperatorNames[static_cast<int>(op)]; }

std::string package_formula(std::string_view text) {
  if (text.starts_with('=')) text.remove_prefix(1);
  return formula_to_ooxml(text);
}

void write_formula(std::string& out, std::string_view text) {
  out += "<formula>" + xml_escape_text(package_formula(text)) + "</formula>";
}

std::string text_literal(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

std::string anchor_cell(std::span<const core::RangeRef> ranges) {
  if (ranges.empty()) return "A1";
  std::uint32_t row = UINT32_MAX, col = UINT32_MAX;
  for (const core::RangeRef& r : ranges) {
    row = std::min({row, r.start.row, r.end.row});
    col = std::min({col, r.start.col, r.end.col});
  }
  return core::cell_to_a1({row, col});
}

std::string time_period_formula(std::string_view period, const std::string& cell) {
  const std::string floor = "FLOOR(" + cell + ",1)";
  const std::string down = "ROUNDDOWN(" + cell + ",0)";
  if (period == "tomorrow") return floor + "=TODAY()+1";
  if (period == "yesterday") return floor + "=TODAY()-1";
  if (period == "last7Days") return "AND(TODAY()-" + floor + "<=6," + floor + "<=TODAY())";
  if (period == "thisWeek")
    return "AND(TODAY()-" + down + "<=WEEKDAY(TODAY())-1," + down + "-TODAY()<=7-WEEKDAY(TODAY()))";
  if (period == "lastWeek")
    return "AND(TODAY()-" + down + ">=(WEEKDAY(TODAY())),TODAY()-" + down +
           "<(WEEKDAY(TODAY())+7))";
  if (period == "nextWeek")
    return "AND(" + down + "-TODAY()>(7-WEEKDAY(TODAY()))," + down +
           "-TODAY()<(15-WEEKDAY(TODAY())))";
  if (period == "thisMonth")
    return "AND(MONTH(" + cell + ")=MONTH(TODAY()),YEAR(" + cell + ")=YEAR(TODAY()))";
  if (period == "lastMonth")
    return "AND(MONTH(" + cell + ")=MONTH(EDATE(TODAY(),0-1)),YEAR(" + cell +
           ")=YEAR(EDATE(TODAY(),0-1)))";
  if (period == "nextMonth")
    return "AND(MONTH(" + cell + ")=MONTH(EDATE(TODAY(),0+1)),YEAR(" + cell +
           ")=YEAR(EDATE(TODAY(),0+1)))";
  return floor + "=TODAY()";
}

void write_cfvo(std::string& out, const CfValueKind& v) {
  const auto number = [&](std::string_view type, double x) {
    out += fmt::format("<cfvo type=\"{}\" val=\"{}\"/>", type, xlsx_format_number(x));
  };
  switch (v.kind()) {
    case CfValueKind::Kind::Min:
      out += "<cfvo type=\"min\"/>";
      break;
    case CfValueKind::Kind::Max:
      out += "<cfvo type=\"max\"/>";
      break;
    case CfValueKind::Kind::Number:
      number("num", v.get_if<CfValueKind::Number>()->value);
      break;
    case CfValueKind::Kind::Percent:
      number("percent", v.get_if<CfValueKind::Percent>()->value);
      break;
    case CfValueKind::Kind::Percentile:
      number("percentile", v.get_if<CfValueKind::Percentile>()->value);
      break;
    case CfValueKind::Kind::Formula:
      out += "<cfvo type=\"formula\" val=\"" +
             xml_escape_attr(package_formula(v.get_if<CfValueKind::Formula>()->formula)) + "\"/>";
      break;
  }
}

void write_x14_cfvo(std::string& out, const CfValueKind& v) {
  const auto with = [&](std::string_view type, const std::string& text) {
    out += fmt::format("<x14:cfvo type=\"{}\"><xm:f>{}</xm:f></x14:cfvo>", type, text);
  };
  switch (v.kind()) {
    case CfValueKind::Kind::Min:
      out += "<x14:cfvo type=\"min\"/>";
      break;
    case CfValueKind::Kind::Max:
      out += "<x14:cfvo type=\"max\"/>";
      break;
    case CfValueKind::Kind::Number:
      with("num", xlsx_format_number(v.get_if<CfValueKind::Number>()->value));
      break;
    case CfValueKind::Kind::Percent:
      with("percent", xlsx_format_number(v.get_if<CfValueKind::Percent>()->value));
      break;
    case CfValueKind::Kind::Percentile:
      with("percentile", xlsx_format_number(v.get_if<CfValueKind::Percentile>()->value));
      break;
    case CfValueKind::Kind::Formula:
      with("formula", xml_escape_text(package_formula(v.get_if<CfValueKind::Formula>()->formula)));
      break;
  }
}

std::string data_bar_id(std::uint32_t priority) {
  return fmt::format("{{00000000-0000-0000-0000-{:012}}}", priority);
}

// The thresholds an icon set writes: as many as its icons.
std::vector<CfValueKind> icon_thresholds(const CfRule::IconSet& set) {
  std::size_t n = 3;
  if (!set.set.empty() && set.set.front() >= '0' && set.set.front() <= '9') {
    const int d = set.set.front() - '0';
    n = d < 4 ? 3 : d <= 5 ? static_cast<std::size_t>(d) : 5;
  }
  std::vector<CfValueKind> defaults;
  for (std::size_t i = 0; i < n; ++i)
    defaults.emplace_back(
        CfValueKind::Percent{std::round(static_cast<double>(i) * 100 / static_cast<double>(n))});
  if (set.thresholds.size() == n) return set.thresholds;
  if (set.thresholds.size() + 1 == n) {
    std::vector<CfValueKind> out{defaults.front()};
    out.insert(out.end(), set.thresholds.begin(), set.thresholds.end());
    return out;
  }
  return defaults;
}

struct StyledRule {
  std::string_view type;
  std::string attrs;
  std::vector<std::string> formulas;  // model text, written through the package form
  const model::Style* style = nullptr;
};

StyledRule styled_rule(const CfRule& rule, std::span<const core::RangeRef> ranges) {
  StyledRule r;
  const auto text_rule = [&](std::string_view type, std::string_view op, const auto& t,
                             const std::string& formula) {
    r.type = type;
    r.attrs = fmt::format(" operator=\"{}\" text=\"{}\"", op, xml_escape_attr(t.text));
    r.formulas.push_back(formula);
    r.style = &t.style;
  };
  const std::string cell = anchor_cell(ranges);
  if (const auto* c = rule.get_if<CfRule::CellIs>()) {
    r.type = "cellIs";
    r.attrs = fmt::format(" operator=\"{}\"", operator_name(c->op));
    r.formulas.push_back(c->a);
    if (c->b) r.formulas.push_back(*c->b);
    r.style = &c->style;
  } else if (const auto* e = rule.get_if<CfRule::Expression>()) {
    r.type = "expression";
    r.formulas.push_back(e->formula);
    r.style = &e->style;
  } else if (const auto* ct = rule.get_if<CfRule::ContainsText>()) {
    text_rule("containsText", "containsText", *ct,
              "NOT(ISERROR(SEARCH(" + text_literal(ct->text) + "," + cell + ")))");
  } else if (const auto* nt = rule.get_if<CfRule::NotContainsText>()) {
    text_rule("notContainsText", "notContains", *nt,
              "ISERROR(SEARCH(" + text_literal(nt->text) + "," + cell + "))");
  } else if (const auto* bw = rule.get_if<CfRule::BeginsWith>()) {
    const std::string lit = text_literal(bw->text);
    text_rule("beginsWith", "beginsWith", *bw, "LEFT(" + cell + ",LEN(" + lit + "))=" + lit);
  } else if (const auto* ew = rule.get_if<CfRule::EndsWith>()) {
    const std::string lit = text_literal(ew->text);
    text_rule("endsWith", "endsWith", *ew, "RIGHT(" + cell + ",LEN(" + lit + "))=" + lit);
  } else if (const auto* b = rule.get_if<CfRule::Blanks>()) {
    r = {"containsBlanks", {}, {"LEN(TRIM(" + cell + "))=0"}, &b->style};
  } else if (const auto* nb = rule.get_if<CfRule::NoBlanks>()) {
    r = {"notContainsBlanks", {}, {"LEN(TRIM(" + cell + "))>0"}, &nb->style};
  } else if (const auto* er = rule.get_if<CfRule::Errors>()) {
    r = {"containsErrors", {}, {"ISERROR(" + cell + ")"}, &er->style};
  } else if (const auto* ne = rule.get_if<CfRule::NoErrors>()) {
    r = {"notContainsErrors", {}, {"NOT(ISERROR(" + cell + "))"}, &ne->style};
  } else if (const auto* d = rule.get_if<CfRule::Duplicate>()) {
    r = {"duplicateValues", {}, {}, &d->style};
  } else if (const auto* u = rule.get_if<CfRule::Unique>()) {
    r = {"uniqueValues", {}, {}, &u->style};
  } else if (const auto* t = rule.get_if<CfRule::Top10>()) {
    r.type = "top10";
    if (t->percent) r.attrs += " percent=\"1\"";
    if (t->bottom) r.attrs += " bottom=\"1\"";
    r.attrs += fmt::format(" rank=\"{}\"", t->rank);
    r.style = &t->style;
  } else if (const auto* a = rule.get_if<CfRule::AboveAverage>()) {
    r.type = "aboveAverage";
    if (a->below) r.attrs += " aboveAverage=\"0\"";
    if (a->equal) r.attrs += " equalAverage=\"1\"";
    if (a->std_dev != 0) r.attrs += fmt::format(" stdDev=\"{}\"", a->std_dev);
    r.style = &a->style;
  } else if (const auto* tp = rule.get_if<CfRule::TimePeriod>()) {
    r.type = "timePeriod";
    r.attrs = " timePeriod=\"" + xml_escape_attr(tp->period) + "\"";
    r.formulas.push_back(time_period_formula(tp->period, cell));
    r.style = &tp->style;
  }
  return r;
}

std::string common_attrs(const model::CondFormat& format, std::uint32_t priority) {
  return fmt::format(" priority=\"{}\"{}", priority,
                     format.stop_if_true ? " stopIfTrue=\"1\"" : "");
}

}  // namespace

std::string ranges_to_sqref(std::span<const core::RangeRef> ranges) {
  std::string out;
  for (const core::RangeRef& r : ranges) {
    if (!out.empty()) out += ' ';
    out += core::range_to_a1(r);
  }
  return out;
}

std::vector<std::uint32_t> written_cf_priorities(std::span<const model::CondFormat> formats) {
  std::vector<std::size_t> order(formats.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return formats[a].priority < formats[b].priority;
  });
  std::vector<std::uint32_t> out(formats.size());
  for (std::size_t i = 0; i < order.size(); ++i)
    out[order[i]] = static_cast<std::uint32_t>(std::min<std::size_t>(i + 1, UINT32_MAX));
  return out;
}

void write_cf_rule(std::string& out, const model::CondFormat& format, std::uint32_t priority,
                   RuleWriteContext& context) {
  const CfRule& rule = format.rule;
  if (const auto* scale = rule.get_if<CfRule::ColorScale>()) {
    out += "<cfRule type=\"colorScale\"" + common_attrs(format, priority) + "><colorScale>";
    for (const auto& stop : scale->stops) write_cfvo(out, stop.first);
    for (const auto& stop : scale->stops) out += "<color" + color_attrs(stop.second) + "/>";
    out += "</colorScale></cfRule>";
    return;
  }
  if (const auto* bar = rule.get_if<CfRule::DataBar>()) {
    out += "<cfRule type=\"dataBar\"" + common_attrs(format, priority) + "><dataBar";
    if (!bar->show_value) out += " showValue=\"0\"";
    out += ">";
    write_cfvo(out, bar->min);
    write_cfvo(out, bar->max);
    out += bar->color.is_auto() ? std::string("<color rgb=\"FF638EC6\"/>")
                                : "<color" + color_attrs(bar->color) + "/>";
    out += "</dataBar>";
    if (!bar->gradient)
      out += fmt::format(
          "<extLst><ext uri=\"{{B025F937-C7B1-47D3-B67F-A62EFF666E3E}}\" xmlns:x14=\"{}\">"
          "<x14:id>{}</x14:id></ext></extLst>",
          kX14Namespace, data_bar_id(priority));
    out += "</cfRule>";
    return;
  }
  if (const auto* icons = rule.get_if<CfRule::IconSet>()) {
    out += "<cfRule type=\"iconSet\"" + common_attrs(format, priority) + "><iconSet iconSet=\"" +
           xml_escape_attr(icons->set) + "\"";
    if (icons->reverse) out += " reverse=\"1\"";
    if (!icons->show_value) out += " showValue=\"0\"";
    out += ">";
    for (const CfValueKind& t : icon_thresholds(*icons)) write_cfvo(out, t);
    out += "</iconSet></cfRule>";
    return;
  }
  const StyledRule styled = styled_rule(rule, format.ranges);
  const std::uint32_t dxf =
      intern_dxf_style(context.dxfs, styled.style ? *styled.style : model::Style{});
  out += fmt::format("<cfRule type=\"{}\" dxfId=\"{}\"", styled.type, dxf);
  out += common_attrs(format, priority) + styled.attrs + ">";
  for (const std::string& f : styled.formulas) write_formula(out, f);
  out += "</cfRule>";
}

std::string write_x14_formula_rule(const model::CondFormat& format, std::string_view sheet_name,
                                   std::uint32_t priority, RuleWriteContext& context) {
  std::vector<std::string> formulas;
  const model::Style* style = nullptr;
  std::string op;
  std::string_view type;
  if (const auto* c = format.rule.get_if<CfRule::CellIs>()) {
    type = "cellIs";
    op = fmt::format(" operator=\"{}\"", operator_name(c->op));
    formulas.push_back(c->a);
    if (c->b) formulas.push_back(*c->b);
    style = &c->style;
  } else if (const auto* e = format.rule.get_if<CfRule::Expression>()) {
    type = "expression";
    formulas.push_back(e->formula);
    style = &e->style;
  } else {
    return {};
  }
  bool other_sheet = false;
  for (const auto& [other, spans] : formula_sheet_refs(formulas, sheet_name)) {
    if (spans) return {};
    other_sheet = other_sheet || other;
  }
  if (!other_sheet) return {};
  if (context.x14_rule_count < UINT32_MAX) ++context.x14_rule_count;
  std::string out =
      fmt::format("<x14:cfRule type=\"{}\"{}{} id=\"{{00000000-0000-4000-8003-{:012X}}}\">", type,
                  common_attrs(format, priority), op, context.x14_rule_count);
  for (const std::string& f : formulas)
    out += "<xm:f>" + xml_escape_text(package_formula(f)) + "</xm:f>";
  out += write_dxf("x14:dxf", *style, context.number_formats);
  return out + "</x14:cfRule>";
}

std::string write_x14_data_bar_rule(const model::CondFormat& format, std::uint32_t priority) {
  const auto* bar = format.rule.get_if<CfRule::DataBar>();
  if (!bar || bar->gradient) return {};
  std::string out = fmt::format(
      "<x14:cfRule type=\"dataBar\" id=\"{}\"><x14:dataBar gradient=\"0\" "
      "negativeBarColorSameAsPositive=\"1\" axisPosition=\"none\">",
      data_bar_id(priority));
  write_x14_cfvo(out, bar->min);
  write_x14_cfvo(out, bar->max);
  return out + "</x14:dataBar></x14:cfRule>";
}

std::string write_data_validation(const model::Validation& v) {
  static constexpr std::string_view kKinds[] = {"none", "whole", "decimal",    "list",
                                                "date", "time",  "textLength", "custom"};
  using K = model::ValidationKind;
  std::string out = fmt::format("<dataValidation type=\"{}\"", kKinds[static_cast<int>(v.kind)]);
  if (v.error_style == model::ErrorStyle::Warning) out += " errorStyle=\"warning\"";
  if (v.error_style == model::ErrorStyle::Information) out += " errorStyle=\"information\"";
  if (v.op != model::CompareOp::Between && v.kind != K::Any && v.kind != K::List &&
      v.kind != K::Custom)
    out += fmt::format(" operator=\"{}\"", operator_name(v.op));
  if (v.allow_blank) out += " allowBlank=\"1\"";
  if (!v.in_cell_dropdown) out += " showDropDown=\"1\"";
  if (v.show_input) out += " showInputMessage=\"1\"";
  if (v.show_error) out += " showErrorMessage=\"1\"";
  const auto text = [&](std::string_view name, const std::string& value) {
    if (!value.empty()) out += fmt::format(" {}=\"{}\"", name, xml_escape_attr(value));
  };
  text("errorTitle", v.error_title);
  text("error", v.error_message);
  text("promptTitle", v.input_title);
  text("prompt", v.input_message);
  out += " sqref=\"" + ranges_to_sqref(v.ranges) + "\">";
  const auto formula_text = [](std::string_view f) {
    f = base::trim_white_space(f);
    if (f.starts_with('"')) return xml_escape_text(f);
    return xml_escape_text(package_formula(f));
  };
  if (!v.f1.empty()) out += "<formula1>" + formula_text(v.f1) + "</formula1>";
  if (v.f2 && !v.f2->empty()) out += "<formula2>" + formula_text(*v.f2) + "</formula2>";
  return out + "</dataValidation>";
}

std::string write_sheet_rules(const model::Sheet& sheet, RuleWriteContext& context,
                              std::string& x14_rules) {
  std::string out;
  const std::vector<std::uint32_t> priorities = written_cf_priorities(sheet.cond_formats);
  for (std::size_t i = 0; i < sheet.cond_formats.size(); ++i) {
    const model::CondFormat& format = sheet.cond_formats[i];
    if (format.ranges.empty()) continue;
    const std::string sqref = ranges_to_sqref(format.ranges);
    const auto to_extension = [&](const std::string& rule) {
      x14_rules +=
          "<x14:conditionalFormatting "
          "xmlns:xm=\"http://schemas.microsoft.com/office/excel/2006/main\">" +
          rule + "<xm:sqref>" + sqref + "</xm:sqref></x14:conditionalFormatting>";
    };
    if (const std::string rule = write_x14_formula_rule(format, sheet.name, priorities[i], context);
        !rule.empty()) {
      to_extension(rule);
      continue;
    }
    out += "<conditionalFormatting sqref=\"" + sqref + "\">";
    write_cf_rule(out, format, priorities[i], context);
    out += "</conditionalFormatting>";
    if (const std::string twin = write_x14_data_bar_rule(format, priorities[i]); !twin.empty())
      to_extension(twin);
  }
  std::string validations;
  std::size_t count = 0;
  for (const model::Validation& v : sheet.validations) {
    if (v.ranges.empty()) continue;
    validations += write_data_validation(v);
    ++count;
  }
  if (count != 0)
    out += fmt::format("<dataValidations count=\"{}\">{}</dataValidations>", count, validations);
  return out;
}

}  // namespace tabulorix::xlsx

#include "tabulorix/display/display_style.h"

#include <gtest/gtest.h>

#include "tabulorix/core/date.h"
#include "tabulorix/display/cond_format_eval.h"
#include "tabulorix/display/table_style.h"
#include "tabulorix/model/cell_formula.h"
#include "tabulorix/model/sheet_access.h"

namespace tabulorix::display {
namespace {

using core::Value;
using model::Color;

Color theme(std::uint8_t i, std::int16_t tint = 0) { return Color::from_theme(i, tint); }

core::CellRef at(std::string_view a1) { return *core::parse_cell_a1(a1); }
core::RangeRef range(std::string_view a1) { return *core::parse_range_a1(a1); }

void put(model::Workbook& wb, std::string_view a1, Value v) {
  model::set_cell_value(model::sheet_make_mut(wb, 0), at(a1).row, at(a1).col, std::move(v));
}

TEST(TableStyle, NamesAndPalettes) {
  using F = TableStyleFamily;
  const std::pair<std::string_view, std::pair<F, std::uint32_t>> names[] = {
      {"TableStyleMedium9", {F::Medium, 9}},
      {"Medium9", {F::Medium, 9}},
      {"TableStyleMedium", {F::Medium, 2}},
      {"TableStyleMediumX", {F::Medium, 2}},
      {"Light0", {F::Light, 1}},
      {"PivotStyleLight16", {F::Medium, 2}},
      {"", {F::Medium, 2}},
      {"Dark+3", {F::Dark, 3}},
      {"Light99999999999", {F::Light, 2}},
      {"tablestylelight1", {F::Medium, 2}},
  };
  for (const auto& [name, expected] : names)
    EXPECT_EQ(parse_table_style_name(name), expected) << name;

  const TableStylePalette m2 = table_style_palette("TableStyleMedium2");
  EXPECT_EQ(m2.header_fill, theme(4));
  EXPECT_EQ(m2.header_font, theme(0));
  EXPECT_EQ(m2.body_font, theme(1));
  EXPECT_EQ(m2.band_fill, theme(4, 800));
  EXPECT_EQ(m2.top_line, theme(4, 400));
  EXPECT_EQ(m2.edge_line, theme(4, 400));
  EXPECT_EQ(m2.bottom_line, theme(4, 400));
  EXPECT_EQ(m2.total_line, theme(4));
  EXPECT_FALSE(m2.row_line.has_value());
  // a = 0 takes the neutral colours.
  EXPECT_EQ(table_style_palette("TableStyleLight1").band_fill, theme(0, -150));
  EXPECT_EQ(table_style_palette("TableStyleLight1").header_font, theme(1));
  EXPECT_EQ(table_style_palette("TableStyleMedium8").band_fill, theme(0, -350));
  EXPECT_EQ(table_style_palette("TableStyleMedium15").col_line, theme(1));
  EXPECT_FALSE(table_style_palette("TableStyleMedium16").col_line.has_value());
  EXPECT_EQ(table_style_palette("TableStyleDark1").body_fill, theme(1, 450));
  EXPECT_EQ(table_style_palette("TableStyleDark9").header_fill, theme(5));
  EXPECT_EQ(table_style_palette("TableStyleDark9").band_fill, theme(4, 600));
  EXPECT_EQ(table_style_palette("TableStyleDark12").header_fill, theme(9));
}

TEST(TableStyle, CellElements) {
  const TableStylePalette p = table_style_palette("TableStyleMedium2");
  TableParts parts;
  parts.banded_rows = true;
  // With a header row the first data row is a band; without one the first row is.
  EXPECT_EQ(table_cell_element(p, parts, 1, 0, 5, 3).fill, theme(4, 800));
  EXPECT_EQ(table_cell_element(p, parts, 2, 0, 5, 3).fill, std::nullopt);
  parts.header_row = false;
  EXPECT_EQ(table_cell_element(p, parts, 0, 0, 5, 3).fill, theme(4, 800));

  // One row with a header: a header cell with the top and bottom lines.
  parts.header_row = true;
  TableCellElement only = table_cell_element(p, parts, 0, 1, 1, 3);
  EXPECT_TRUE(only.bold);
  EXPECT_EQ(only.fill, theme(4));
  EXPECT_EQ(only.font_color, theme(0));
  EXPECT_EQ(only.borders.top.color, theme(4, 400));
  EXPECT_EQ(only.borders.bottom.color, theme(4, 400));
  EXPECT_EQ(only.borders.left.style, model::BorderStyle::None);

  parts.totals_row = true;
  const TableCellElement above = table_cell_element(p, parts, 3, 0, 5, 3);
  EXPECT_EQ(above.borders.bottom.style, model::BorderStyle::None);
  EXPECT_EQ(above.borders.left.color, theme(4, 400));
  const TableCellElement totals = table_cell_element(p, parts, 4, 2, 5, 3);
  EXPECT_TRUE(totals.bold);
  EXPECT_EQ(totals.fill, std::nullopt);  // Medium 2 has no body fill
  EXPECT_EQ(totals.borders.top, (model::BorderLine{model::BorderStyle::Double, theme(4)}));
  EXPECT_EQ(totals.borders.right.color, theme(4, 400));
  parts.first_col = true;
  EXPECT_TRUE(table_cell_element(p, parts, 2, 0, 5, 3).bold);
}

TEST(TableStyle, OwnFormattingWinsAndHiddenEdges) {
  model::Workbook wb = model::new_workbook();
  model::Style own;
  own.fill = {model::PatternType::Solid, Color::from_rgb(0xFF0000), Color()};
  own.font.color = Color::from_rgb(0x00FF00);
  own.font.bold = true;
  own.borders.bottom = {model::BorderStyle::Thick, Color::from_rgb(0x0000FF)};
  const std::uint32_t idx = model::intern_style(wb.styles, own);
  model::Sheet& s = model::sheet_make_mut(wb, 0);
  model::set_cell_style(s, 2, 0, idx);
  model::Table t;
  t.range = range("A1:B6");
  t.style = "TableStyleMedium9";
  s.tables.push_back(t);

  const model::Style a3 = apply_table_style(wb, 0, t, 2, 0);
  EXPECT_EQ(a3.fill.fg, Color::from_rgb(0xFF0000));
  EXPECT_EQ(a3.font.color, Color::from_rgb(0x00FF00));
  EXPECT_TRUE(a3.font.bold);
  EXPECT_EQ(a3.borders.bottom.style, model::BorderStyle::Thick);
  const model::Style header = apply_table_style(wb, 0, t, 0, 1);
  EXPECT_TRUE(header.font.bold);
  EXPECT_EQ(header.fill, (model::Fill{model::PatternType::Solid, theme(4), Color()}));

  // Rows 5 and 6 hidden: row 4 carries the table's bottom line.
  s.rows.get_or_insert(4).hidden = true;
  s.rows.get_or_insert(5).hidden = true;
  const model::VisibleBounds visible = model::visible_range_bounds(s, t.range);
  EXPECT_EQ(table_cell_style(wb, 0, t, visible, 3, 1).borders.bottom,
            apply_table_style(wb, 0, t, 5, 1).borders.bottom);
  EXPECT_EQ(apply_table_style(wb, 0, t, 3, 1).borders.bottom.style, model::BorderStyle::None);
  EXPECT_EQ(table_cell_style(wb, 0, t, visible, 2, 1).borders.bottom.style,
            model::BorderStyle::None);
}

// Evaluation of one sheet's rules.
struct CfFixture {
  model::Workbook wb = model::new_workbook();
  CfStatsCache cache;

  void rule(std::string_view ranges, model::CfRule r, std::uint32_t priority = 0,
            bool stop = false) {
    model::CondFormat cf;
    for (auto text : core::split_reference_list(ranges)) cf.ranges.push_back(range(text));
    cf.rule = std::move(r);
    cf.priority = priority;
    cf.stop_if_true = stop;
    model::sheet_make_mut(wb, 0).cond_formats.push_back(std::move(cf));
    cache = {};
  }
  std::optional<CfDisplay> eval(std::string_view a1) {
    return evaluate_conditional_formats(cache, wb, 0, at(a1).row, at(a1).col);
  }
  bool styled(std::string_view a1) {
    auto d = eval(a1);
    return d && d->style;
  }
};

model::Style bold_style() {
  model::Style s;
  s.font.bold = true;
  return s;
}

TEST(ConditionalFormats, StyleRuleTests) {
  using R = model::CfRule;
  struct Case {
    R rule;
    Value value;
    bool matches;
    const char* what;
  };
  const Value err = Value::error(core::ErrorKind::Div0);
  const Case cases[] = {
      {R::CellIs{model::CompareOp::Equal, "0", {}, bold_style()}, Value(), true, "empty = 0"},
      {R::CellIs{model::CompareOp::Less, "5", {}, bold_style()}, Value(), true, "empty < 5"},
      {R::CellIs{model::CompareOp::Between, "10", "1", bold_style()}, Value::number(5), true,
       "between swapped"},
      {R::CellIs{model::CompareOp::NotBetween, "1", "10", bold_style()}, Value::number(5), false,
       "not between"},
      {R::CellIs{model::CompareOp::Greater, "1", {}, bold_style()}, err, false, "error cell"},
      {R::ContainsText{"5", bold_style()}, Value::number(15), true, "number text"},
      {R::ContainsText{"b", bold_style()}, Value::text("ABC"), true, "case"},
      {R::ContainsText{"", bold_style()}, err, false, "error never contains"},
      {R::NotContainsText{"x", bold_style()}, err, true, "error not contains"},
      {R::BeginsWith{"#", bold_style()}, err, false, "error never begins"},
      {R::EndsWith{"LO", bold_style()}, Value::text("hello"), true, "ends"},
      {R::Blanks{bold_style()}, Value::text("  "), true, "spaces are blank"},
      {R::Blanks{bold_style()}, err, false, "errors are not blank"},
      {R::NoBlanks{bold_style()}, Value::text("x"), true, "no blanks"},
      {R::NoErrors{bold_style()}, Value(), true, "empty has no error"},
      {R::Errors{bold_style()}, err, true, "errors"},
      {R::Expression{"TRUE", bold_style()}, Value(), true, "expression"},
      {R::Expression{"\"maybe\"", bold_style()}, Value(), false, "text neither true nor false"},
      {R::Expression{"1/0", bold_style()}, Value(), false, "error result"},
      {R::Expression{"(", bold_style()}, Value(), false, "does not parse"},
  };
  for (const Case& c : cases) {
    CfFixture f;
    if (!c.value.is_empty()) put(f.wb, "A1", c.value);
    f.rule("A1:A3", c.rule);
    EXPECT_EQ(f.styled("A1"), c.matches) << c.what;
  }
}

TEST(ConditionalFormats, RangeStatisticsRules) {
  using R = model::CfRule;
  CfFixture f;
  const double values[] = {1, 2, 3, 4, 5};
  for (int i = 0; i < 5; ++i) put(f.wb, "A" + std::to_string(i + 1), Value::number(values[i]));
  auto top = [&](std::uint32_t rank, bool percent, bool bottom) {
    model::sheet_make_mut(f.wb, 0).cond_formats.clear();
    f.rule("A1:A5", R::Top10{bottom, percent, rank, bold_style()});
    std::string out;
    for (int i = 1; i <= 5; ++i) out += f.styled("A" + std::to_string(i)) ? "x" : ".";
    return out;
  };
  EXPECT_EQ(top(10, true, false), "....x");
  EXPECT_EQ(top(0, false, false), "....x");
  EXPECT_EQ(top(9, false, true), "xxxxx");
  EXPECT_EQ(top(2, false, true), "xx...");
  EXPECT_EQ(top(40, true, false), "...xx");

  CfFixture same;
  for (int i = 1; i <= 3; ++i) put(same.wb, "B" + std::to_string(i), Value::number(7));
  same.rule("B1:B3", R::AboveAverage{false, true, 0, bold_style()});
  EXPECT_TRUE(same.styled("B2"));
  model::sheet_make_mut(same.wb, 0).cond_formats[0].rule =
      R::AboveAverage{false, false, 0, bold_style()};
  same.cache = {};
  EXPECT_FALSE(same.styled("B2"));

  CfFixture dup;
  put(dup.wb, "C1", Value::number(1));
  put(dup.wb, "C2", Value::text("1"));
  put(dup.wb, "C3", Value::text("True"));
  put(dup.wb, "C4", Value::boolean(true));
  put(dup.wb, "C5", Value::text("once"));
  dup.rule("C1:C6", R::Duplicate{bold_style()});
  EXPECT_TRUE(dup.styled("C1"));
  EXPECT_TRUE(dup.styled("C4"));
  EXPECT_FALSE(dup.styled("C5"));
  EXPECT_FALSE(dup.styled("C6"));
  dup.rule("C1:C6", R::Unique{bold_style()}, 1);
  EXPECT_TRUE(dup.styled("C5"));
}

TEST(ConditionalFormats, OrderStopAndFormulaBase) {
  using R = model::CfRule;
  CfFixture f;
  put(f.wb, "A5", Value::number(2));
  put(f.wb, "C5", Value::number(1));
  model::Style red;
  red.fill = {model::PatternType::Solid, Color::from_rgb(0xFF0000), Color()};
  red.font.italic = true;
  model::Style blue = red;
  blue.fill.fg = Color::from_rgb(0x0000FF);
  blue.font.italic = false;
  blue.font.strike = true;
  // The formula is written for A1, the corner of both ranges: at C5 it reads C5.
  f.rule("A1:A10,C1:C10", R::Expression{"A1=1", blue}, 2);
  f.rule("A1:A10,C1:C10", R::Expression{"TRUE", red}, 2);
  f.rule("A1:A10,C1:C10",
         R::DataBar{model::CfValueKind::Min{}, model::CfValueKind::Max{}, Color(), false, true}, 3);
  auto c5 = f.eval("C5");
  ASSERT_TRUE(c5 && c5->style);
  // Equal priorities keep list order: the first match's fill stays, the second fills in.
  EXPECT_EQ(c5->style->fill.fg, Color::from_rgb(0x0000FF));
  EXPECT_TRUE(c5->style->font.italic && c5->style->font.strike);
  EXPECT_TRUE(c5->bar.has_value());
  auto a5 = f.eval("A5");
  ASSERT_TRUE(a5 && a5->style);
  EXPECT_EQ(a5->style->fill.fg, Color::from_rgb(0xFF0000));
  // A matching stop-if-true rule hides every later rule, visual ones too.
  f.rule("A1:C10", R::NoErrors{bold_style()}, 0, true);
  auto stopped = f.eval("C5");
  ASSERT_TRUE(stopped && stopped->style);
  EXPECT_TRUE(stopped->style->font.bold);
  EXPECT_EQ(stopped->style->fill.pattern, model::PatternType::None);
  EXPECT_FALSE(stopped->bar.has_value());
  EXPECT_FALSE(f.eval("E5").has_value());
}

TEST(ConditionalFormats, VisualRules) {
  using R = model::CfRule;
  using K = model::CfValueKind;
  CfFixture bars;
  for (int i = 0; i <= 10; ++i) put(bars.wb, "A" + std::to_string(i + 1), Value::number(i * 10));
  bars.rule("A1:A11", R::DataBar{K::Min{}, K::Max{}, Color(), true, false});
  EXPECT_FLOAT_EQ(bars.eval("A11")->bar->fraction, 1.0f);
  EXPECT_FLOAT_EQ(bars.eval("A6")->bar->fraction, 0.55f);
  EXPECT_FLOAT_EQ(bars.eval("A1")->bar->fraction, 0.0f);
  EXPECT_EQ(bars.eval("A1")->bar->color, 0x638EC6u);
  EXPECT_TRUE(bars.eval("A1")->hide_value);

  CfFixture scale;
  for (int i = 0; i <= 10; ++i) put(scale.wb, "A" + std::to_string(i + 1), Value::number(i));
  put(scale.wb, "A12", Value::text("5"));
  scale.rule("A1:A12", R::ColorScale{{{K::Min{}, Color::from_rgb(0xF8696B)},
                                      {K::Percentile{50}, Color::from_rgb(0xFFEB84)},
                                      {K::Max{}, Color::from_rgb(0x63BE7B)}}});
  EXPECT_EQ(scale.eval("A6")->scale_color, 0xFFEB84u);
  EXPECT_EQ(scale.eval("A1")->scale_color, 0xF8696Bu);
  EXPECT_FALSE(scale.eval("A12").has_value());  // a numeric text is not a number

  CfFixture icons;
  for (int i = 0; i <= 100; ++i) put(icons.wb, "A" + std::to_string(i + 1), Value::number(i));
  icons.rule("A1:A101", R::IconSet{"3Arrows", {}, false, true});
  EXPECT_EQ(icons.eval("A33")->icon->index, 0u);  // 32
  EXPECT_EQ(icons.eval("A34")->icon->index, 1u);  // 33
  EXPECT_EQ(icons.eval("A68")->icon->index, 2u);  // 67
  // Only the first icon set counts; a reversed one ahead of it flips the order.
  icons.rule("A1:A101", R::IconSet{"3Arrows", {}, true, true});
  std::swap(model::sheet_make_mut(icons.wb, 0).cond_formats[0],
            model::sheet_make_mut(icons.wb, 0).cond_formats[1]);
  icons.cache = {};
  EXPECT_EQ(icons.eval("A68")->icon->index, 0u);
  EXPECT_EQ(icons.eval("A1")->icon->index, 2u);
  EXPECT_EQ(icon_set_default_thresholds("5Quarters").size(), 5u);
}

TEST(ConditionalFormats, InertScalesAndExtremeNumbers) {
  using R = model::CfRule;
  using K = model::CfValueKind;
  // A scale of one stop is ignored: the next colour scale is the first that counts.
  CfFixture f;
  put(f.wb, "A1", Value::number(0));
  put(f.wb, "A2", Value::number(10));
  f.rule("A1:A2", R::ColorScale{{{K::Min{}, Color::from_rgb(0x000000)}}});
  f.rule("A1:A2", R::ColorScale{{{K::Min{}, Color::from_rgb(0x102030)},
                                 {K::Max{}, Color::from_rgb(0x405060)}}});
  EXPECT_EQ(f.eval("A2")->scale_color, 0x405060u);

  // Differences between the largest numbers overflow; the fractions still run from 0 to 1.
  CfFixture wide;
  put(wide.wb, "A1", Value::number(-1.7e308));
  put(wide.wb, "A2", Value::number(1.7e308));
  put(wide.wb, "A3", Value::number(0));
  wide.rule("A1:A3", R::ColorScale{{{K::Min{}, Color::from_rgb(0x102030)},
                                    {K::Max{}, Color::from_rgb(0x405060)}}});
  wide.rule("A1:A3", R::DataBar{K::Min{}, K::Max{}, Color(), false, true});
  EXPECT_EQ(wide.eval("A1")->scale_color, 0x102030u);
  EXPECT_EQ(wide.eval("A2")->scale_color, 0x405060u);
  EXPECT_EQ(wide.eval("A3")->scale_color, 0x283848u);
  EXPECT_FLOAT_EQ(wide.eval("A2")->bar->fraction, 1.0f);
  EXPECT_FLOAT_EQ(wide.eval("A3")->bar->fraction, 0.55f);
}

TEST(ConditionalFormats, TimePeriods) {
  using R = model::CfRule;
  CfFixture f;
  // Sunday 15 March 2026 at noon.
  const double sunday = double(*core::date_serial(false, 2026, 3, 15)) + 0.5;
  f.rule("A1:A1", R::TimePeriod{"thisWeek", bold_style()});
  const std::pair<double, bool> days[] = {{0, true}, {6, true}, {7, false}, {-1, false}};
  for (auto [offset, in] : days) {
    model::Workbook w = model::new_workbook();
    put(w, "A1", Value::number(std::floor(sunday) + offset));
    model::sheet_make_mut(w, 0).cond_formats = f.wb.sheets[0]->cond_formats;
    CfStatsCache cache;
    cache.now = sunday;
    auto d = evaluate_conditional_formats(cache, w, 0, 0, 0);
    EXPECT_EQ(d.has_value(), in) << offset;
  }
}

TEST(DisplayStyle, BaseOverlayAndFill) {
  model::Workbook wb = model::new_workbook();
  model::Style italic;
  italic.font.italic = true;
  italic.num_fmt = base::SharedText("0.00");
  model::Style row_style;
  row_style.fill = {model::PatternType::Gray125, Color::from_rgb(0x000000),
                    Color::from_rgb(0xFFFFFF)};
  model::Style col_style;
  col_style.fill = {model::PatternType::Solid, Color(), Color()};
  const std::uint32_t i = model::intern_style(wb.styles, italic);
  const std::uint32_t r = model::intern_style(wb.styles, row_style);
  const std::uint32_t c = model::intern_style(wb.styles, col_style);
  model::Sheet& s = model::sheet_make_mut(wb, 0);
  model::set_cell_style(s, 0, 0, i);
  s.rows.get_or_insert(4).style = r;
  s.cols.get_or_insert(3).style = c;
  model::Table t;
  t.range = range("H1:I3");
  s.tables.push_back(t);
  model::CondFormat cf;
  cf.ranges = {range("A1")};
  model::Style red_bold;
  red_bold.fill = {model::PatternType::Solid, Color::from_rgb(0xFF0000), Color()};
  red_bold.font.bold = true;
  cf.rule = model::CfRule::NoErrors{red_bold};
  s.cond_formats.push_back(cf);

  DisplayStyleCache cache;
  const DisplayStyle a1 = cell_display_style(wb, 0, 0, 0, cache);
  EXPECT_TRUE(a1.style.font.bold && a1.style.font.italic);
  EXPECT_EQ(a1.style.num_fmt.view(), "0.00");
  EXPECT_EQ(a1.fill, 0xFF0000u);
  EXPECT_EQ(cell_display_style(wb, 0, 4, 3, cache).fill, 0xBFBFBFu);     // the row's style wins
  EXPECT_EQ(cell_display_style(wb, 0, 5, 3, cache).fill, std::nullopt);  // Solid with Auto fg
  EXPECT_EQ(cell_display_style(wb, 0, 0, 7, cache).style.fill.fg, theme(4));
  EXPECT_EQ(cache.table_bounds.size(), 1u);
}

}  // namespace
}  // namespace tabulorix::display

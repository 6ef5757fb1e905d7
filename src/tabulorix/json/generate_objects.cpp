#include "tabulorix/json/generate_objects.h"

#include <iterator>
#include <string>

#include "tabulorix/json/generate.h"
#include "tabulorix/json/generate_rng.h"

namespace tabulorix::json {
namespace {

using Rng = GenerateRng;

// Salted, so that objects drawn from a seed are not drawn in step with the cells of that seed.
constexpr std::uint64_t kSalt = 0x5DEECE66Dull;

std::string text(Rng& rng) {
  static constexpr const char* kPieces[] = {"a", "Zz", " ",    "\"", "\\",   "\n",   "é", "漢",
                                            "😀", "!",  "$A$1", "=",  "&C&P", "null", ""};
  std::string out;
  const std::uint32_t n = rng.below(5);
  for (std::uint32_t i = 0; i < n; ++i) out += kPieces[rng.below(std::size(kPieces))];
  return out;
}

float f32(Rng& rng) {
  static constexpr float kSpecial[] = {0.0f, 0.7f, 0.3f, 1.5f, 0.75f, 1e-7f, 3.4e38f, -2.5f, 96.0f};
  if (rng.coin()) return kSpecial[rng.below(std::size(kSpecial))];
  return static_cast<float>(rng.below(2'000'000)) / 64.0f;
}

double f64(Rng& rng) {
  static constexpr double kSpecial[] = {0.0, 0.1, 1e300, -3.25, 5e-324, 123456.789};
  return kSpecial[rng.below(std::size(kSpecial))];
}

model::Color color(Rng& rng) {
  switch (rng.below(3)) {
    case 0:
      return model::Color::automatic();
    case 1:
      return model::Color::from_rgb(rng.below(0x1000000));
    default:
      return model::Color::from_theme(static_cast<std::uint8_t>(rng.below(12)),
                                      static_cast<std::int16_t>(rng.below(2001)) - 1000);
  }
}

core::CellRef cell(Rng& rng) { return {rng.below(1'048'576), rng.below(16'384)}; }
core::RangeRef range(Rng& rng) { return {cell(rng), cell(rng)}; }

model::Anchor anchor(Rng& rng) {
  return {cell(rng), f32(rng), f32(rng),
          f32(rng),  f32(rng), pick(rng, model::AnchorMode::Absolute)};
}

model::PasswordHash password(Rng& rng) {
  if (rng.coin()) return model::PasswordHashLegacy{static_cast<std::uint16_t>(rng.below(65536))};
  return model::PasswordHashIterated{"SHA-512", "aGFzaA==", text(rng), rng.below(200'000)};
}

model::ControlAction action(Rng& rng) {
  if (rng.coin()) {
    model::ControlAction::Macro m;
    m.name = text(rng);
    if (rng.coin()) m.input.fixed = "B2:D9";
    m.output = rng.maybe<std::string>("F2");
    return m;
  }
  static constexpr const char* kParams[] = {"null", "2", R"({"a":1,"b":[true,null]})", R"("x")",
                                            R"([{"c":{}}])"};
  model::ControlAction::Command c;
  c.id = "home.bold";
  c.params = kParams[rng.below(std::size(kParams))];
  return c;
}

model::TrendlineKind trend(Rng& rng) {
  switch (rng.below(6)) {
    case 0:
      return model::TrendlineKind::Linear{};
    case 1:
      return model::TrendlineKind::Exponential{};
    case 2:
      return model::TrendlineKind::Logarithmic{};
    case 3:
      return model::TrendlineKind::Polynomial{static_cast<std::uint8_t>(rng.below(256))};
    case 4:
      return model::TrendlineKind::Power{};
    default:
      return model::TrendlineKind::MovingAverage{rng.below(1000)};
  }
}

model::Series series(Rng& rng) {
  model::Series s;
  s.name = rng.maybe(text(rng));
  s.categories = rng.maybe<std::string>("Sheet1!$A$2:$A$9");
  s.values = "Sheet1!$B$2:$B$9";
  s.bubble_sizes = rng.maybe(text(rng));
  s.color = rng.maybe(color(rng));
  s.secondary = rng.coin();
  s.kind = rng.maybe(pick(rng, model::ChartKind::Combo));
  s.smooth = rng.coin();
  s.quartiles = pick(rng, model::QuartileMethod::Inclusive);
  for (std::uint32_t i = rng.below(3); i > 0; --i) {
    model::Trendline t;
    t.kind = trend(rng);
    t.name = rng.maybe(text(rng));
    t.forward = f64(rng);
    t.backward = f64(rng);
    t.intercept = rng.maybe(f64(rng));
    t.display_equation = rng.coin();
    t.display_r_squared = rng.coin();
    t.color = rng.maybe(color(rng));
    t.width = rng.maybe(f32(rng));
    t.dash = rng.maybe(pick(rng, model::LineDash::SysDashDotDot));
    s.trendlines.push_back(std::move(t));
  }
  return s;
}

model::PivotField pivot_field(Rng& rng) {
  model::PivotField f{
      text(rng), pick(rng, model::PivotSort::None), pick(rng, model::PivotDateGroup::Days), {}};
  for (std::uint32_t i = rng.below(3); i > 0; --i) f.collapsed_items.push_back(text(rng));
  return f;
}

core::Value item_value(Rng& rng) {
  switch (rng.below(3)) {
    case 0:
      return core::Value::number(f64(rng));
    case 1:
      return core::Value::text(text(rng));
    default:
      return core::Value::boolean(rng.coin());
  }
}

}  // namespace

model::PrintSettings generate_print_settings(std::uint64_t seed) {
  Rng rng(seed, kSalt);
  model::PrintSettings p;
  p.orientation = pick(rng, model::Orientation::Landscape);
  p.paper = rng.coin() ? "A4" : text(rng);
  p.margins = {f32(rng), f32(rng), f32(rng), f32(rng), f32(rng), f32(rng)};
  p.print_area = rng.maybe(range(rng));
  p.title_rows = rng.maybe(std::pair{rng.below(100), rng.below(100)});
  p.title_cols = rng.maybe(std::pair{rng.below(100), rng.below(100)});
  p.scale = static_cast<std::uint16_t>(rng.below(65536));
  p.fit_to = rng.maybe(std::pair{static_cast<std::uint16_t>(rng.below(65536)),
                                 static_cast<std::uint16_t>(rng.below(3))});
  p.gridlines = rng.coin();
  p.headings = rng.coin();
  p.center_h = rng.coin();
  p.center_v = rng.coin();
  p.header = text(rng);
  p.footer = text(rng);
  for (std::uint32_t i = rng.below(4); i > 0; --i) p.row_breaks.push_back(rng.below(1'048'576));
  for (std::uint32_t i = rng.below(3); i > 0; --i) p.col_breaks.push_back(rng.below(16'384));
  p.different_first = rng.coin();
  p.different_odd_even = rng.coin();
  p.first_header = text(rng);
  p.first_footer = text(rng);
  p.even_header = text(rng);
  p.even_footer = text(rng);
  p.hf_scale_with_doc = rng.coin();
  p.hf_align_with_margins = rng.coin();
  p.page_order = pick(rng, model::PageOrder::overThenDown);
  p.first_page_number = rng.maybe(static_cast<std::uint32_t>(rng.next()));
  return p;
}

model::SheetProtection generate_sheet_protection(std::uint64_t seed) {
  Rng rng(seed, kSalt);
  model::SheetProtection p;
  p.password = rng.maybe(password(rng));
  p.password_hash = rng.maybe(rng.next());
  for (bool* b : {&p.select_locked, &p.select_unlocked, &p.format_cells, &p.format_columns,
                  &p.format_rows, &p.insert_columns, &p.insert_rows, &p.delete_columns,
                  &p.delete_rows, &p.sort, &p.autofilter})
    *b = rng.coin();
  return p;
}

std::vector<model::EditRange> generate_edit_ranges(std::uint64_t seed, std::size_t count) {
  Rng rng(seed, kSalt);
  std::vector<model::EditRange> out;
  for (std::size_t i = 0; i < count; ++i) {
    model::EditRange e{text(rng), {}, rng.maybe(password(rng)), rng.maybe(text(rng))};
    for (std::uint32_t k = rng.below(3); k > 0; --k) e.ranges.push_back(range(rng));
    out.push_back(std::move(e));
  }
  return out;
}

std::vector<model::LineInfo> generate_line_infos(std::uint64_t seed, std::size_t count) {
  Rng rng(seed, kSalt);
  std::vector<model::LineInfo> out;
  for (std::size_t i = 0; i < count; ++i) {
    model::LineInfo l;
    if (rng.coin()) l.size = f32(rng);
    l.hidden = rng.coin();
    l.outline = static_cast<std::uint8_t>(rng.below(256));
    l.collapsed = rng.coin();
    l.style = rng.maybe(rng.below(70'000));
    l.custom = rng.coin();
    out.push_back(l);
  }
  return out;
}

std::vector<model::Image> generate_images(std::uint64_t seed, std::size_t count) {
  Rng rng(seed, kSalt);
  std::vector<model::Image> out;
  for (std::size_t i = 0; i < count; ++i) {
    std::vector<std::uint8_t> bytes(rng.below(40));
    for (auto& b : bytes) b = static_cast<std::uint8_t>(rng.below(256));
    out.push_back({rng.below(1000), anchor(rng), model::SharedBytes::make(std::move(bytes)),
                   rng.coin() ? "image/png" : "image/jpeg", text(rng)});
  }
  return out;
}

std::vector<model::Shape> generate_shapes(std::uint64_t seed, std::size_t count) {
  Rng rng(seed, kSalt);
  std::vector<model::Shape> out;
  for (std::size_t i = 0; i < count; ++i) {
    model::Shape s;
    s.id = rng.below(1000);
    s.kind = pick(rng, model::ShapeKind::Equation);
    s.anchor = anchor(rng);
    s.fill = color(rng);
    s.line = color(rng);
    s.text = text(rng);
    auto& f = s.format;
    f.no_line = rng.coin();
    f.font_size = rng.maybe(f32(rng));
    f.bold = rng.coin();
    f.italic = rng.coin();
    f.font = rng.maybe(text(rng));
    f.text_color = rng.maybe(color(rng));
    f.text_outline = rng.maybe(model::TextOutline{color(rng), f32(rng)});
    f.text_shadow = rng.maybe(color(rng));
    f.align = rng.maybe(pick(rng, model::ShapeTextAlign::Right));
    f.anchor = rng.maybe(pick(rng, model::ShapeTextAnchor::Bottom));
    f.rtl = rng.coin();
    s.rotation = f32(rng);
    out.push_back(std::move(s));
  }
  return out;
}

std::vector<model::FormControl> generate_form_controls(std::uint64_t seed, std::size_t count) {
  Rng rng(seed, kSalt);
  std::vector<model::FormControl> out;
  for (std::size_t i = 0; i < count; ++i) {
    model::FormControl c;
    c.id = rng.below(1000);
    c.kind = pick(rng, model::ControlKind::spin);
    c.anchor = anchor(rng);
    c.name = text(rng);
    c.text = text(rng);
    c.link = rng.maybe<std::string>("Sheet1!$A$1");
    c.value = static_cast<std::uint32_t>(rng.next());
    c.min = rng.below(10);
    c.max = static_cast<std::uint32_t>(rng.next());
    c.step = rng.below(5);
    c.page = rng.below(50);
    c.horizontal = rng.coin();
    c.action = rng.maybe(action(rng));
    c.print = rng.coin();
    c.locked = rng.coin();
    out.push_back(std::move(c));
  }
  return out;
}

std::vector<model::Chart> generate_charts(std::uint64_t seed, std::size_t count) {
  Rng rng(seed, kSalt);
  std::vector<model::Chart> out;
  for (std::size_t i = 0; i < count; ++i) {
    model::Chart c;
    c.id = rng.below(1000);
    c.kind = pick(rng, model::ChartKind::Combo);
    c.anchor = anchor(rng);
    c.title = rng.maybe(text(rng));
    for (std::uint32_t k = rng.below(4); k > 0; --k) c.series.push_back(series(rng));
    c.legend = pick(rng, model::LegendPosition::Right);
    c.data_labels = rng.coin();
    c.data_table = rng.maybe(model::ChartDataTable{rng.coin(), rng.coin(), rng.coin(), rng.coin()});
    c.gridlines = rng.coin();
    c.style = rng.below(50);
    c.hole_size = static_cast<std::uint8_t>(rng.below(256));
    c.first_slice_angle = static_cast<std::uint16_t>(rng.below(65536));
    c.x_title = rng.maybe(text(rng));
    c.y_title = rng.maybe(text(rng));
    c.source = rng.maybe<std::string>("Sheet1!A1:C9");
    c.by_rows = rng.coin();
    c.pivot = rng.maybe(text(rng));
    out.push_back(std::move(c));
  }
  return out;
}

std::vector<model::PivotTable> generate_pivot_tables(std::uint64_t seed, std::size_t count) {
  Rng rng(seed, kSalt);
  std::vector<model::PivotTable> out;
  for (std::size_t i = 0; i < count; ++i) {
    model::PivotTable p;
    p.id = rng.below(1000);
    p.name = text(rng);
    p.source = "Data!$A$1:$C$9";
    p.anchor = cell(rng);
    for (std::uint32_t k = rng.below(3); k > 0; --k) p.rows.push_back(pivot_field(rng));
    for (std::uint32_t k = rng.below(2); k > 0; --k) p.columns.push_back(pivot_field(rng));
    for (std::uint32_t k = rng.below(3); k > 0; --k)
      p.values.push_back({text(rng), pick(rng, model::PivotFunc::VarP), text(rng),
                          pick(rng, model::PivotShowAs::Rank), rng.maybe<std::string>("0.0%")});
    if (rng.coin()) {
      model::PivotFilter f{text(rng), std::nullopt};
      if (rng.coin()) f.selected = std::vector<std::string>{text(rng)};
      p.filters.push_back(std::move(f));
    }
    p.layout = pick(rng, model::PivotLayout::Tabular);
    for (bool* b : {&p.enable_show_details, &p.grand_totals_rows, &p.grand_totals_cols,
                    &p.subtotals, &p.subtotals_top, &p.show_headers, &p.values_on_rows})
      *b = rng.coin();
    p.style = rng.coin() ? "PivotStyleMedium9" : text(rng);
    p.last_range = rng.maybe(range(rng));
    if (rng.coin()) p.calculated_fields.push_back({text(rng), "=Sales*0.1"});
    if (rng.coin()) {
      std::vector<model::PivotDataCell> cells;
      for (std::uint32_t k = rng.below(3) + 1; k > 0; --k) {
        model::PivotDataCell d{text(rng), text(rng), {}, rng.below(100), rng.below(100)};
        for (std::uint32_t m = rng.below(3); m > 0; --m)
          d.items.push_back({text(rng), text(rng), item_value(rng)});
        cells.push_back(std::move(d));
      }
      p.data_index = model::PivotDataIndex(std::move(cells));
    }
    p.values_position = rng.maybe(rng.next());
    out.push_back(std::move(p));
  }
  return out;
}

std::vector<model::Comment> generate_comments(std::uint64_t seed, std::size_t count) {
  Rng rng(seed, kSalt);
  auto corner = [&] {
    return model::NoteCorner{static_cast<std::int64_t>(rng.below(40)) - 20, rng.below(200),
                             static_cast<std::int64_t>(rng.below(40)) - 20, rng.below(200)};
  };
  std::vector<model::Comment> out;
  for (std::size_t i = 0; i < count; ++i) {
    model::Comment c;
    c.author = text(rng);
    c.text = text(rng);
    for (std::uint32_t k = rng.below(3); k > 0; --k) c.replies.emplace_back(text(rng), text(rng));
    c.threaded = rng.coin();
    c.resolved = rng.coin();
    c.visible = rng.coin();
    for (std::uint32_t k = rng.below(3); k > 0; --k) c.dates.push_back(text(rng));
    if (rng.coin()) {
      model::NoteBox box{corner(), corner(), std::nullopt};
      if (rng.coin()) box.size_pt = std::pair{f64(rng), f64(rng)};
      c.note_box = box;
    }
    out.push_back(std::move(c));
  }
  return out;
}

std::vector<model::Hyperlink> generate_hyperlinks(std::uint64_t seed, std::size_t count) {
  Rng rng(seed, kSalt);
  std::vector<model::Hyperlink> out;
  for (std::size_t i = 0; i < count; ++i)
    out.push_back({text(rng), rng.maybe(text(rng)), rng.coin()});
  return out;
}

namespace {

model::Style rule_style(
    Rng& rng) {  // The first style of a generated table is the default one; the second is varied.
  return generate_styles(rng.next(), 2).back();
}

model::CfValueKind value_kind(Rng& rng) {
  switch (rng.below(6)) {
    case 0:
      return model::CfValueKind::Min{};
    case 1:
      return model::CfValueKind::Max{};
    case 2:
      return model::CfValueKind::Number{f64(rng)};
    case 3:
      return model::CfValueKind::Percent{f64(rng)};
    case 4:
      return model::CfValueKind::Percentile{f64(rng)};
    default:
      return model::CfValueKind::Formula{text(rng)};
  }
}

model::CfRule rule(Rng& rng, std::uint32_t kind) {
  using R = model::CfRule;
  switch (static_cast<R::Kind>(kind)) {
    case R::Kind::CellIs:
      return R::CellIs{pick(rng, model::CompareOp::LessOrEqual), text(rng), rng.maybe(text(rng)),
                       rule_style(rng)};
    case R::Kind::Expression:
      return R::Expression{text(rng), rule_style(rng)};
    case R::Kind::ContainsText:
      return R::ContainsText{text(rng), rule_style(rng)};
    case R::Kind::NotContainsText:
      return R::NotContainsText{text(rng), rule_style(rng)};
    case R::Kind::BeginsWith:
      return R::BeginsWith{text(rng), rule_style(rng)};
    case R::Kind::EndsWith:
      return R::EndsWith{text(rng), rule_style(rng)};
    case R::Kind::Blanks:
      return R::Blanks{rule_style(rng)};
    case R::Kind::NoBlanks:
      return R::NoBlanks{rule_style(rng)};
    case R::Kind::Errors:
      return R::Errors{rule_style(rng)};
    case R::Kind::NoErrors:
      return R::NoErrors{rule_style(rng)};
    case R::Kind::Duplicate:
      return R::Duplicate{rule_style(rng)};
    case R::Kind::Unique:
      return R::Unique{rule_style(rng)};
    case R::Kind::Top10:
      return R::Top10{rng.coin(), rng.coin(), static_cast<std::uint32_t>(rng.next()),
                      rule_style(rng)};
    case R::Kind::AboveAverage:
      return R::AboveAverage{rng.coin(), rng.coin(), static_cast<std::uint8_t>(rng.below(256)),
                             rule_style(rng)};
    case R::Kind::TimePeriod:
      return R::TimePeriod{text(rng), rule_style(rng)};
    case R::Kind::ColorScale: {
      R::ColorScale scale;
      for (std::uint32_t k = rng.below(4); k > 0; --k)
        scale.stops.emplace_back(value_kind(rng), color(rng));
      return scale;
    }
    case R::Kind::DataBar:
      return R::DataBar{value_kind(rng), value_kind(rng), color(rng), rng.coin(), rng.coin()};
    case R::Kind::IconSet: {
      R::IconSet set{text(rng), {}, rng.coin(), rng.coin()};
      for (std::uint32_t k = rng.below(5); k > 0; --k) set.thresholds.push_back(value_kind(rng));
      return set;
    }
  }
  return R::Blanks{};
}

std::vector<core::RangeRef> ranges(Rng& rng) {
  std::vector<core::RangeRef> out;
  for (std::uint32_t k = rng.below(3); k > 0; --k) out.push_back(range(rng));
  return out;
}

}  // namespace

std::vector<model::CondFormat> generate_cond_formats(std::uint64_t seed, std::size_t count) {
  Rng rng(seed, kSalt);
  constexpr std::uint32_t kKinds = static_cast<std::uint32_t>(model::CfRule::Kind::IconSet) + 1;
  std::vector<model::CondFormat> out;
  for (std::size_t i = 0; i < count; ++i) {
    const auto kind = i < kKinds ? static_cast<std::uint32_t>(i) : rng.below(kKinds);
    out.push_back(
        {ranges(rng), rule(rng, kind), static_cast<std::uint32_t>(rng.next()), rng.coin()});
  }
  return out;
}

std::vector<model::Validation> generate_validations(std::uint64_t seed, std::size_t count) {
  Rng rng(seed, kSalt);
  std::vector<model::Validation> out;
  for (std::size_t i = 0; i < count; ++i) {
    model::Validation v;
    v.ranges = ranges(rng);
    v.kind = pick(rng, model::ValidationKind::Custom);
    v.op = pick(rng, model::CompareOp::LessOrEqual);
    v.f1 = text(rng);
    v.f2 = rng.maybe(text(rng));
    v.allow_blank = rng.coin();
    v.in_cell_dropdown = rng.coin();
    v.input_title = text(rng);
    v.input_message = text(rng);
    v.show_input = rng.coin();
    v.error_title = text(rng);
    v.error_message = text(rng);
    v.error_style = pick(rng, model::ErrorStyle::Information);
    v.show_error = rng.coin();
    out.push_back(std::move(v));
  }
  return out;
}

namespace {

model::FilterCondition condition(Rng& rng) { return {text(rng), text(rng)}; }

model::FilterCriterion criterion(Rng& rng) {
  using F = model::FilterCriterion;
  switch (rng.below(7)) {
    case 0: {
      F::Values v;
      for (std::uint32_t k = rng.below(3); k > 0; --k) v.values.push_back(text(rng));
      v.blanks = rng.coin();
      return v;
    }
    case 1:
      return F::Custom{condition(rng), rng.maybe(condition(rng)), rng.coin()};
    case 2:
      return F::Top10{rng.coin(), rng.coin(), static_cast<std::uint32_t>(rng.next())};
    case 3:
      return F::AboveAverage{rng.coin()};
    case 4:
      return F::FillColor{color(rng)};
    case 5:
      return F::FontColor{color(rng)};
    default:
      return F::Icon{text(rng), rng.maybe(rng.below(5))};
  }
}

std::vector<model::FilterPair> criteria(Rng& rng) {
  std::vector<model::FilterPair> out;
  for (std::uint32_t k = rng.below(4); k > 0; --k) out.emplace_back(rng.below(4), criterion(rng));
  return out;
}

}  // namespace

std::vector<model::Table> generate_tables(std::uint64_t seed, std::size_t count) {
  Rng rng(seed, kSalt);
  std::vector<model::Table> out;
  for (std::size_t i = 0; i < count; ++i) {
    model::Table t;
    t.id = static_cast<std::uint32_t>(rng.next());
    t.name = text(rng);
    t.range = range(rng);
    t.header_row = rng.coin();
    t.totals_row = rng.coin();
    for (std::uint32_t k = rng.below(4); k > 0; --k) {
      model::TableColumn c;
      c.name = text(rng);
      c.totals = pick(rng, model::TotalsFunction::Custom);
      c.totals_label = rng.maybe(text(rng));
      c.formula = rng.maybe(text(rng));
      c.unique_name = rng.maybe(text(rng));
      c.xml = rng.maybe(model::XmlColumnPr{rng.below(100), text(rng), text(rng), rng.coin()});
      t.columns.push_back(std::move(c));
    }
    t.style = text(rng);
    t.banded_rows = rng.coin();
    t.banded_cols = rng.coin();
    t.first_col = rng.coin();
    t.last_col = rng.coin();
    t.filter_button = rng.coin();
    t.filter = criteria(rng);
    t.table_type = rng.maybe(std::string("xml"));
    t.connection_id = rng.maybe(static_cast<std::uint32_t>(rng.next()));
    out.push_back(std::move(t));
  }
  return out;
}

std::vector<model::AutoFilter> generate_auto_filters(std::uint64_t seed, std::size_t count) {
  Rng rng(seed, kSalt);
  std::vector<model::AutoFilter> out;
  for (std::size_t i = 0; i < count; ++i) out.push_back({range(rng), criteria(rng)});
  return out;
}

std::vector<model::Slicer> generate_slicers(std::uint64_t seed, std::size_t count) {
  Rng rng(seed, kSalt);
  std::vector<model::Slicer> out;
  for (std::size_t i = 0; i < count; ++i) {
    model::Slicer s{rng.below(1000), text(rng),    text(rng),    text(rng),
                    anchor(rng),     std::nullopt, rng.below(20)};
    if (rng.coin()) {
      s.selected.emplace();
      for (std::uint32_t k = rng.below(3); k > 0; --k) s.selected->push_back(text(rng));
    }
    out.push_back(std::move(s));
  }
  return out;
}

std::vector<model::Sparkline> generate_sparklines(std::uint64_t seed, std::size_t count) {
  Rng rng(seed, kSalt);
  std::vector<model::Sparkline> out;
  for (std::size_t i = 0; i < count; ++i)
    out.push_back(
        {cell(rng), text(rng), pick(rng, model::SparklineKind::WinLoss), color(rng), rng.coin()});
  return out;
}

model::Sheet generate_sheet(std::uint64_t seed) {
  Rng rng(seed, kSalt);
  // Whole lists are drawn from their own generators; a count of 0 now and then leaves the keys
  // that are written only when not empty out of the text.
  auto count = [&](std::uint32_t most) { return static_cast<std::size_t>(rng.below(most + 1)); };
  model::Sheet s = model::new_sheet(text(rng));
  s.cells = generate_cell_store(rng.next(), count(120));
  for (std::size_t i = count(3); i > 0; --i) {
    std::vector<std::uint8_t> bytes(rng.below(24));
    for (auto& b : bytes) b = static_cast<std::uint8_t>(rng.below(256));
    s.cell_pictures.insert_or_assign(
        core::CellRef{rng.below(200), rng.below(30)},
        base::Arc<model::CellPicture>::make(model::CellPicture{"image/png", text(rng), bytes}));
  }
  for (auto* lines : {&s.cols, &s.rows}) {
    const auto infos = generate_line_infos(rng.next(), count(6));
    for (const auto& info : infos) lines->set(rng.below(rng.coin() ? 70 : 0xFFFF'FFFFu), info);
  }
  s.default_col_width = f32(rng);
  s.default_row_height = f32(rng);
  for (std::size_t i = count(3); i > 0; --i) s.merges.push_back(range(rng));
  if (rng.coin()) s.freeze = std::pair{rng.below(100), rng.below(100)};
  s.tab_color = rng.maybe(color(rng));
  s.visibility = pick(rng, model::SheetVisibility::VeryHidden);
  for (bool* b : {&s.show_gridlines, &s.show_headings, &s.show_formulas, &s.show_zeros,
                  &s.show_outline_symbols, &s.summary_below, &s.summary_right, &s.right_to_left})
    *b = rng.coin();
  s.zoom = static_cast<std::uint16_t>(rng.below(65536));
  s.cond_formats = generate_cond_formats(rng.next(), count(4));
  s.validations = generate_validations(rng.next(), count(2));
  s.tables = generate_tables(rng.next(), count(2));
  if (rng.coin()) s.autofilter = generate_auto_filters(rng.next(), 1).front();
  for (auto& c : generate_comments(rng.next(), count(3))) s.comments.insert_or_assign(cell(rng), c);
  for (auto& h : generate_hyperlinks(rng.next(), count(3)))
    s.hyperlinks.insert_or_assign(cell(rng), h);
  s.charts = generate_charts(rng.next(), count(2));
  s.images = generate_images(rng.next(), count(2));
  s.shapes = generate_shapes(rng.next(), count(2));
  s.sparklines = generate_sparklines(rng.next(), count(2));
  s.slicers = generate_slicers(rng.next(), count(2));
  s.controls = generate_form_controls(rng.next(), count(2));
  s.pivots = generate_pivot_tables(rng.next(), count(1));
  if (rng.coin()) s.protection = generate_sheet_protection(rng.next());
  s.edit_ranges = generate_edit_ranges(rng.next(), count(2));
  s.print = generate_print_settings(rng.next());
  s.view_active = cell(rng);
  s.view_top_left = cell(rng);
  s.view = pick(rng, model::SheetViewMode::pageBreakPreview);
  return s;
}

}  // namespace tabulorix::json

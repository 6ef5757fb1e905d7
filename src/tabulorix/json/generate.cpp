#include "tabulorix/json/generate.h"

#include <string>

#include "tabulorix/json/generate_rng.h"
#include "tabulorix/model/cell_formula.h"

namespace tabulorix::json {
namespace {

using Rng = GenerateRng;

std::string text(Rng& rng) {
  static constexpr const char* kPieces[] = {"a", "Zz", " ", "\"", "\\", "\n",  "\t",   "\x01",
                                            "é", "漢", "😀", "/",  "=",  "1e5", "null", ""};
  std::string out;
  const std::uint32_t n = rng.below(6);
  for (std::uint32_t i = 0; i < n; ++i) out += kPieces[rng.below(std::size(kPieces))];
  return out;
}

double number(Rng& rng) {
  static constexpr double kSpecial[] = {0.0,  -0.0,    1.0,    -1.5,          0.1, 1e-7,
                                        1e16, 1.5e300, 5e-324, 123456789.125, 8.43};
  if (rng.coin()) return kSpecial[rng.below(std::size(kSpecial))];
  // Any finite double from its bits.
  while (true) {
    const std::uint64_t bits = rng.next();
    double d;
    static_assert(sizeof(d) == sizeof(bits));
    __builtin_memcpy(&d, &bits, sizeof(d));
    if (d - d == 0) return d;
  }
}

core::Value value(Rng& rng, int depth) {
  switch (rng.below(depth > 0 ? 6 : 5)) {
    case 0:
      return core::Value();
    case 1:
      return core::Value::number(number(rng));
    case 2:
      return core::Value::text(text(rng));
    case 3:
      return core::Value::boolean(rng.coin());
    case 4:
      return core::Value::error(static_cast<core::ErrorKind>(rng.below(core::kErrorKindCount)));
    default: {
      const std::size_t rows = 1 + rng.below(3), cols = 1 + rng.below(3);
      std::vector<core::Value> data;
      for (std::size_t i = 0; i < rows * cols; ++i) data.push_back(value(rng, depth - 1));
      return core::array_value(*core::array_from_values(rows, cols, std::move(data)));
    }
  }
}

model::Color color(Rng& rng) {
  switch (rng.below(3)) {
    case 0:
      return model::Color::automatic();
    case 1:
      return model::Color::from_rgb(static_cast<std::uint32_t>(rng.next()));
    default:
      return model::Color::from_theme(static_cast<std::uint8_t>(rng.below(256)),
                                      static_cast<std::int16_t>(rng.next()));
  }
}

model::BorderLine border_line(Rng& rng) {
  return {pick(rng, model::BorderStyle::SlantDashDot), color(rng)};
}

model::Style style(Rng& rng) {
  model::Style s;
  s.font.name = text(rng);
  static constexpr float kSizes[] = {11.0f, 8.43f, 0.5f, 409.0f, 1e-7f, 10.5f};
  s.font.size = kSizes[rng.below(std::size(kSizes))];
  s.font.bold = rng.coin();
  s.font.italic = rng.coin();
  s.font.underline = pick(rng, model::Underline::DoubleAccounting);
  s.font.strike = rng.coin();
  s.font.color = color(rng);
  s.font.vert = pick(rng, model::VertAlign::Subscript);
  s.font.charset = rng.maybe(static_cast<std::uint8_t>(rng.below(256)));
  s.font.family = rng.maybe(static_cast<std::uint8_t>(rng.below(15)));
  s.font.minor = rng.coin();
  s.fill = {pick(rng, model::PatternType::LightTrellis), color(rng), color(rng)};
  s.borders = {border_line(rng), border_line(rng), border_line(rng),
               border_line(rng), border_line(rng), border_line(rng)};
  s.align.h = pick(rng, model::HAlign::Distributed);
  s.align.v = pick(rng, model::VAlign::Distributed);
  s.align.wrap = rng.coin();
  s.align.shrink = rng.coin();
  s.align.indent = static_cast<std::uint8_t>(rng.below(256));
  s.align.rotation = static_cast<std::int16_t>(rng.next());
  s.align.reading_order = rng.maybe(pick(rng, model::ReadingOrder::RightToLeft));
  s.num_fmt = base::SharedText::from(rng.coin() ? std::string("General") : text(rng));
  s.protection = {rng.coin(), rng.coin()};
  if (rng.below(4) == 0) {
    s.dxf_stated = {rng.coin(), rng.coin(), rng.coin(),           rng.coin(),
                    rng.coin(), rng.coin(), rng.maybe(text(rng)), rng.coin()};
  }
  return s;
}

model::Cell cell(Rng& rng) {
  model::Cell c;
  c.value = value(rng, 2);
  c.style = rng.below(4) == 0 ? rng.below(50) : 0;
  if (rng.below(3) == 0) {
    static constexpr const char* kFormulas[] = {
        "1+2", "SUM(A1:B3)", "SUM(", "A1&\"x\"", "=IF(A1>0,1,2)", "))", "SEQUENCE(3)"};
    model::SavedFormula saved{kFormulas[rng.below(std::size(kFormulas))], std::nullopt,
                              rng.below(4) == 0};
    if (rng.below(4) == 0)
      saved.array =
          core::RangeRef{{rng.below(100), rng.below(10)}, {rng.below(100), rng.below(10)}};
    c.formula = model::share_formula(model::formula_from_saved(std::move(saved)));
  }
  if (rng.below(8) == 0) {
    model::PyCode py{text(rng), rng.coin(), std::nullopt, rng.coin()};
    if (rng.coin()) py.output = model::PyOutput{value(rng, 1), text(rng), text(rng), rng.coin()};
    c.py = base::make_arc<model::PyCode>(std::move(py));
  }
  return c;
}

}  // namespace

model::CellStore generate_cell_store(std::uint64_t seed, std::size_t cells) {
  Rng rng(seed);
  model::CellStore store;
  for (std::size_t i = 0; i < cells; ++i) {
    std::uint32_t row = rng.below(4096), col = rng.below(64);
    if (rng.below(64) == 0) row = 1'048'575 + rng.below(3);
    if (rng.below(64) == 0) col = 16'383 + rng.below(3);
    model::cell_store_set(store, row, col, cell(rng));
  }
  return store;
}

std::vector<model::Style> generate_styles(std::uint64_t seed, std::size_t count) {
  Rng rng(seed);
  std::vector<model::Style> out;
  out.push_back(model::default_style());
  for (std::size_t i = 1; i < count; ++i) out.push_back(style(rng));
  return out;
}

model::Theme generate_theme(std::uint64_t seed) {
  Rng rng(seed);
  model::Theme t;
  t.name = text(rng);
  for (auto& c : t.colors) c = static_cast<std::uint32_t>(rng.next());
  t.major_font = text(rng);
  t.minor_font = text(rng);
  t.major_font_ea = text(rng);
  t.minor_font_ea = text(rng);
  t.major_font_cs = text(rng);
  t.minor_font_cs = text(rng);
  for (std::uint32_t i = rng.below(4); i > 0; --i)
    t.major_font_scripts.emplace_back(text(rng), text(rng));
  for (std::uint32_t i = rng.below(4); i > 0; --i)
    t.minor_font_scripts.emplace_back(text(rng), text(rng));
  return t;
}

std::vector<model::FilterCriterion> generate_filter_criteria(std::uint64_t seed,
                                                             std::size_t count) {
  Rng rng(seed);
  std::vector<model::FilterCriterion> out;
  for (std::size_t i = 0; i < count; ++i) {
    switch (rng.below(7)) {
      case 0: {
        model::FilterCriterion::Values v;
        for (std::uint32_t k = rng.below(4); k > 0; --k) v.values.push_back(text(rng));
        v.blanks = rng.coin();
        out.emplace_back(std::move(v));
        break;
      }
      case 1:
        out.emplace_back(model::FilterCriterion::Custom{
            {text(rng), text(rng)},
            rng.coin() ? std::optional<model::FilterCondition>({text(rng), text(rng)})
                       : std::nullopt,
            rng.coin()});
        break;
      case 2:
        out.emplace_back(model::FilterCriterion::Top10{rng.coin(), rng.coin(),
                                                       static_cast<std::uint32_t>(rng.next())});
        break;
      case 3:
        out.emplace_back(model::FilterCriterion::AboveAverage{rng.coin()});
        break;
      case 4:
        out.emplace_back(model::FilterCriterion::FillColor{color(rng)});
        break;
      case 5:
        out.emplace_back(model::FilterCriterion::FontColor{color(rng)});
        break;
      default:
        out.emplace_back(model::FilterCriterion::Icon{text(rng), rng.maybe(rng.below(5))});
        break;
    }
  }
  return out;
}

}  // namespace tabulorix::json

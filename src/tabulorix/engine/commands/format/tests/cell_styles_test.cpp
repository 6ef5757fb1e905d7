#include "tabulorix/engine/commands/format/cell_styles.h"

#include <gtest/gtest.h>

#include "tabulorix/engine/commands/format/wordart.h"
#include "tabulorix/engine/tests/command_test_support.h"
#include "tabulorix/model/sheet_access.h"
#include "tabulorix/model/workbook.h"

namespace tabulorix::engine {
namespace {

using command_testing::engine_with;
using command_testing::run;
using model::Color;

base::json::Value js(std::string_view text) {
  auto v = base::json::parse_value(text);
  EXPECT_TRUE(v.has_value()) << text;
  return v ? std::move(*v) : base::json::Value();
}

const model::Style& style_at_cell(EngineState& e, std::uint32_t row, std::uint32_t col) {
  const model::Workbook& wb = *active_document_or_null(e)->workbook;
  return model::style_at(wb.styles, model::cell_style_index(*wb.sheets[0], row, col));
}

TEST(CellStyles, BuiltInTable) {
  const model::Theme& th = model::default_theme();
  struct Case {
    const char* name;
    std::optional<Color> fill;
    Color font;
  } cases[] = {
      {"20% - Accent1", Color::from_theme(4, 800), Color::from_theme(1, 0)},
      {"60% - Accent1", Color::from_theme(4, 400), Color::from_theme(0, 0)},
      {"Accent1", Color::from_theme(4, 0), Color::from_theme(0, 0)},
      {"120% - Accent6", Color::from_theme(9, 0), Color::from_theme(0, 0)},
      {"x% - Accent2", Color::from_theme(5, 0), Color::from_theme(0, 0)},
      {"-3200% - Accent1", Color::from_theme(4, 1000), Color::from_theme(1, 0)},
      {"Good", Color::from_rgb(0xC6EFCE), Color::from_rgb(0x006100)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto s = builtin_cell_style(c.name, th);
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(s->fill.fg, c.fill);
    EXPECT_EQ(s->font.color, c.font);
  }
  for (const char* missing : {"Accent0", "Accent7", "Accent", "good", "Heading 5"})
    EXPECT_FALSE(builtin_cell_style(missing, th).has_value()) << missing;
}

TEST(CellStyles, ApplyAndDefine) {
  EngineState e = engine_with(model::new_workbook());
  EXPECT_EQ(run(e, "home.numberFormat", R"({"range":"A1:B1","code":"0.00"})"), "null");
  EXPECT_EQ(run(e, "home.bold", R"({"range":"A1:B1","on":true})"), R"({"on":true})");
  EXPECT_EQ(run(e, "home.fillColor", R"({"range":"A1:B1","color":"#FF0000"})"), "null");
  EXPECT_EQ(run(e, "home.cellStyle", R"({"range":"A1","name":"Normal"})"), "null");
  EXPECT_EQ(style_at_cell(e, 0, 0).num_fmt.view(), "0.00");
  EXPECT_FALSE(style_at_cell(e, 0, 0).font.bold);
  EXPECT_EQ(style_at_cell(e, 0, 0).fill, model::Fill{});
  EXPECT_EQ(run(e, "home.cellStyle", R"({"range":"B1","name":"Comma"})"), "null");
  EXPECT_TRUE(style_at_cell(e, 0, 1).font.bold);
  EXPECT_EQ(style_at_cell(e, 0, 1).fill.fg, Color::from_rgb(0xFF0000));
  EXPECT_EQ(style_at_cell(e, 0, 1).num_fmt.view(),
            R"(_(* #,##0.00_);_(* \(#,##0.00\);_(* "-"??_);_(@_))");
  EXPECT_EQ(run(e, "home.cellStyle", R"({"range":"C1","name":"good"})"),
            "error: invalid parameters for `home.cellStyle`: unknown cell style `good`");

  // The workbook's own styles come first, found in any case.
  active_document_or_null(e)->selection.active = core::CellRef{0, 1};
  EXPECT_EQ(run(e, "home.newCellStyle", R"({"name":"Accent"})"), R"({"name":"Accent"})");
  EXPECT_EQ(run(e, "home.newCellStyle", R"({"name":"good","fromCell":"A1"})"),
            R"({"name":"good"})");
  EXPECT_EQ(run(e, "home.newCellStyle", R"({"name":"accent","fromCell":"B1"})"),
            R"({"name":"accent"})");
  const auto& named = active_document_or_null(e)->workbook->cell_styles;
  ASSERT_EQ(named.size(), 2u);
  EXPECT_EQ(named.back().first, "accent");
  EXPECT_EQ(run(e, "home.cellStyle", R"({"range":"D1","name":"Good"})"), "null");
  EXPECT_FALSE(style_at_cell(e, 0, 3).font.bold);
  EXPECT_EQ(run(e, "home.newCellStyle", R"({"name":5})"),
            "error: invalid parameters for `home.newCellStyle`: missing `name`");
  EXPECT_EQ(run(e, "formulas.useInFormula", R"({"name":5})"),
            "error: invalid parameters for `formulas.useInFormula`: missing `name`");
}

TEST(WordArt, Readers) {
  const std::string id = "wordArt.set";
  auto style = [&](std::string_view p) { return read_wordart_style(id, js(p)); };
  ASSERT_TRUE(style(R"({"style":"  lime pop "})").has_value());
  EXPECT_EQ((*style(R"({"style":"  lime pop "})"))->name, "Lime Pop");
  EXPECT_EQ((*style(R"({"style":9})"))->name, "Lime Pop");
  for (const char* bad : {R"({"style":10})", R"({"style":-1})", R"({"style":2.5})"})
    EXPECT_EQ(style(bad).error().text, "`style` index must be 0..9") << bad;
  EXPECT_EQ(style(R"({"style":true})").error().text, "`style` must be a preset name or index");
  EXPECT_EQ(style(R"({"style":"Neon"})").error().text, "unknown WordArt style `Neon`");

  std::string long_text(999, 'a');
  long_text += "\xF0\x9F\x98\x80";  // one character outside the basic plane
  EXPECT_TRUE(read_wordart_text(id, js(R"({"text":")" + long_text + "\"}")).has_value());
  EXPECT_EQ(read_wordart_text(id, js(R"({"text":")" + long_text + "b\"}")).error().text,
            "`text` is longer than 1000 characters");
  EXPECT_EQ(read_wordart_text(id, js(R"({"text":""})")).error().text, "`text` must not be empty");
  EXPECT_EQ(read_wordart_text(id, js(R"({"text":3})")).error().text, "`text` must be a string");

  model::ShapeFormat f;
  ASSERT_TRUE(apply_wordart_format(id, f, std::nullopt,
                                   js(R"({"outline":"#FF0000","shadow":true,"fontSize":0})")));
  EXPECT_EQ(f.text_outline->width, 1.5f);
  EXPECT_EQ(f.text_shadow, Color::from_rgb(0x808080));
  EXPECT_EQ(f.font_size, 1.0f);
  ASSERT_TRUE(apply_wordart_format(id, f, std::nullopt, js(R"({"outlineWidth":0.1})")));
  EXPECT_EQ(f.text_outline->width, 0.25f);
  model::ShapeFormat g;
  ASSERT_TRUE(apply_wordart_format(id, g, wordart_presets()[1], js(R"({"shadow":true})")));
  EXPECT_EQ(g.text_shadow, Color::from_rgb(0x8A94A6));
  ASSERT_TRUE(apply_wordart_format(id, g, wordart_presets()[7], js(R"({"bold":true})")));
  EXPECT_TRUE(g.bold && g.italic);
  EXPECT_EQ(apply_wordart_format(id, g, std::nullopt, js(R"({"outline":true})")).error().text,
            "`outline` must be a hex colour or false");
  EXPECT_EQ(apply_wordart_format(id, g, std::nullopt, js(R"({"shadow":5})")).error().text,
            "`shadow` must be a hex colour or a boolean");
}

TEST(SolverModel, ReadsTheColumn) {
  model::Sheet sheet = model::new_sheet("S");
  auto formula_cell = [&](std::uint32_t row, std::string text) {
    model::Cell c;
    c.formula =
        base::make_arc<model::CellFormula>(model::CellFormula{std::move(text), {}, {}, false});
    model::set_cell(sheet, row, 0, std::move(c));
  };
  formula_cell(0, "A5");
  formula_cell(1, "SUM(B1:B3)");
  formula_cell(2, " ==  {1,2}");
  formula_cell(3, "B9");
  const auto cells = read_model_column(sheet, 0, 0);
  ASSERT_EQ(cells.size(), 3u);
  EXPECT_EQ(cells[2].formula, " ==  {1,2}");
  EXPECT_EQ(cells[2].row, 2u);
  EXPECT_TRUE(read_model_column(sheet, 10, 0).empty());
  for (std::uint32_t r = 100; r < 2100; ++r) formula_cell(r, "1");
  EXPECT_EQ(read_model_column(sheet, 100, 0).size(), 1003u);
}

}  // namespace
}  // namespace tabulorix::engine

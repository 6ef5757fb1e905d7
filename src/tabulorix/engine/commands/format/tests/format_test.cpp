#include <gtest/gtest.h>

#include <random>

#include "base/json/reader.h"
#include "tabulorix/engine/commands/format/format_params.h"
#include "tabulorix/engine/commands/format/format_table.h"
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

EngineState fresh() { return engine_with(model::new_workbook()); }

const model::Workbook& book(EngineState& e) { return *active_document_or_null(e)->workbook; }
const model::Sheet& sheet0(EngineState& e) { return *book(e).sheets.at(0); }

const model::Style& style_of(EngineState& e, std::string_view a1) {
  const core::CellRef at = *core::parse_cell_a1(a1);
  return model::style_at(book(e).styles, model::cell_style_index(sheet0(e), at.row, at.col));
}

void select(EngineState& e, std::string_view active) {
  Document& d = *active_document_or_null(e);
  d.selection.active = *core::parse_cell_a1(active);
  d.selection.ranges = {core::RangeRef{d.selection.active, d.selection.active}};
}

TEST(FormatParams, Colours) {
  struct Case {
    const char* json;
    std::optional<Color> expected;
  } cases[] = {
      {R"("#FF0000")", Color::from_rgb(0xFF0000)},
      {R"("FF0000")", Color::from_rgb(0xFF0000)},
      {R"("##FF0000")", Color::from_rgb(0xFF0000)},
      {R"("#80FF0000")", Color::from_rgb(0xFF0000)},
      {R"("#F00")", std::nullopt},
      {R"("NONE")", Color::automatic()},
      {R"("Auto")", Color::automatic()},
      {R"("AUTOMATIC")", Color::automatic()},
      {R"("automatically")", std::nullopt},
      {R"({"theme":4,"tint":-0.25})", Color::from_theme(4, -250)},
      {R"({"theme":14})", Color::from_theme(11, 0)},
      {R"({"theme":4,"tint":3})", Color::from_theme(4, 1000)},
      {R"({"theme":2,"tint":"x"})", Color::from_theme(2, 0)},
      {R"({"theme":-1})", std::nullopt},
      {R"({"theme":4.0})", std::nullopt},
      {R"({"tint":0.5})", std::nullopt},
      {"5", std::nullopt},
      {"true", std::nullopt},
      {"null", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    const base::json::Value v = js(c.json);
    EXPECT_EQ(param_color(&v), c.expected);
  }
  EXPECT_EQ(param_color(nullptr), std::nullopt);
}

TEST(FormatParams, DecimalPlaces) {
  struct Case {
    const char* code;
    double value;  // NaN: an empty cell
    const char* up;
    const char* down;
  } cases[] = {
      {"0.00", 0, "0.000", "0.0"},
      {"0", 0, "0.0", "0"},
      {"0.00;(0.00)", 0, "0.000;(0.000)", "0.0;(0.0)"},
      {"0;", 0, "0.0;", "0;"},
      {"# ?/?", 0, "# ?/?.0", "# ?/?"},
      {"m/d/yyyy", 0, "m/d/yyyy", "m/d/yyyy"},
      {"@", 0, "@", "@"},
      {"[$-F400]h:mm:ss AM/PM", 0, "[$-F400]h:mm:ss AM/PM", "[$-F400]h:mm:ss AM/PM"},
      {"0.00E+00", 0, "0.000E+00", "0.0E+00"},
      {R"("$"#,##0.00)", 0, R"("$"#,##0.000)", R"("$"#,##0.0)"},
      {"0%", 0, "0.0%", "0%"},
      {"General", 3.14159, "0.000000", "0.0000"},
      {"General", 5, "0.0", "0"},
      {"General", 0.5, "0.00", "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const core::Value v = core::Value::number(c.value);
    EXPECT_EQ(adjust_decimal_places(c.code, v, +1), c.up);
    EXPECT_EQ(adjust_decimal_places(c.code, v, -1), c.down);
  }
  EXPECT_EQ(adjust_decimal_places("General", core::Value::text("x"), +1), "0.0");
  EXPECT_EQ(adjust_decimal_places(builtin_number_format("Comma"), core::Value(), +1),
            R"(_(* #,##0.000_);_(* \(#,##0.000\);_(* "-"??.0_);_(@_))");
  EXPECT_EQ(builtin_number_format("Percentage"), "0.00%");
  EXPECT_EQ(builtin_number_format("percentage"), "percentage");
}

TEST(FormatParams, MergeJsonValues) {
  EXPECT_EQ(merge_json_values(js(R"({"a":{"b":1,"c":2},"d":3})"), js(R"({"a":{"c":null}})")),
            js(R"({"a":{"b":1,"c":null},"d":3})"));
  EXPECT_EQ(merge_json_values(js(R"({"font":{"bold":true}})"), js(R"({"font":5})")),
            js(R"({"font":5})"));
}

TEST(HomeTable, FortyEightInOrder) {
  const auto table = register_home_commands();
  ASSERT_EQ(table.size(), 48u);
  EXPECT_EQ(table.front().id, "home.bold");
  EXPECT_EQ(table[14].id, "home.formatCells");
  EXPECT_EQ(table.back().id, "home.lockCell");
  std::size_t second_shortcuts = 0, unbuilt = 0;
  for (const CommandInfo& c : table) {
    EXPECT_EQ(c.enabled, EnabledPredicate::needs_workbook);
    EXPECT_TRUE(c.recordable && c.undoable);
    second_shortcuts += c.shortcut_mac.has_value();
    unbuilt += c.handler == nullptr;
  }
  EXPECT_EQ(second_shortcuts, 2u);
  EXPECT_EQ(unbuilt, 0u);
  EXPECT_TRUE(table[23].menu.empty());  // home.shrinkToFit
  // The synopsis is help text: it says numFmt while the style reader takes num_fmt.
  EXPECT_NE(std::string_view(table[14].params).find("numFmt?"), std::string_view::npos);
  ASSERT_NE(find_command("home.bold"), nullptr);

  EngineState e = new_engine_state();
  EXPECT_EQ(run(e, "home.bold"),
            "error: command `home.bold` is not available right now: no workbook open");
}

TEST(HomeCommands, FillAndFontColour) {
  EngineState e = fresh();
  EXPECT_EQ(run(e, "home.fillColor", R"({"range":"B2","color":"#FFFF00"})"), "null");
  EXPECT_EQ(style_of(e, "B2").fill.pattern, model::PatternType::Solid);
  EXPECT_EQ(style_of(e, "B2").fill.fg, Color::from_rgb(0xFFFF00));
  EXPECT_EQ(run(e, "home.fillColor", R"({"range":"B2","color":"none"})"), "null");
  EXPECT_EQ(style_of(e, "B2").fill, model::Fill{});
  EXPECT_EQ(run(e, "home.fillColor", R"({"sheet":"Nope","color":"yellow"})"),
            "error: invalid parameters for `home.fillColor`: missing or invalid `color`");
  EXPECT_EQ(run(e, "home.fontColor", R"({"range":"C3","color":{"theme":4,"tint":-0.25}})"), "null");
  EXPECT_EQ(style_of(e, "C3").font.color, Color::from_theme(4, -250));
}

TEST(HomeCommands, RestyleLimits) {
  EngineState e = fresh();
  EXPECT_EQ(run(e, "home.bold", R"({"range":"A1:XFD1048576","on":true})"), R"({"on":true})");
  EXPECT_EQ(sheet0(e).cols.size(), 16384u);
  EXPECT_TRUE(sheet0(e).rows.empty());
  EXPECT_TRUE(style_of(e, "Q77").font.bold);
  EXPECT_EQ(run(e, "home.bold", R"({"range":"C2:F1048576","on":true})"),
            "error: invalid parameters for `format`: selection too large to format cell by cell");
  EXPECT_EQ(run(e, "home.italic", R"({"range":"C2:E1048576","on":true})"), R"({"on":true})");
  EXPECT_TRUE(style_of(e, "E1048576").font.italic);
  EXPECT_FALSE(style_of(e, "E1").font.italic);

  EngineState f = fresh();
  EXPECT_EQ(run(f, "home.italic", R"({"range":"A1:BXX2000","on":true})"), R"({"on":true})");
  EXPECT_EQ(run(f, "home.italic", R"({"range":"A1:BXX2001","on":true})").substr(0, 6), "error:");
  EXPECT_EQ(active_document_or_null(f)->undo.size(), 1u);

  // Overlapping ranges apply a step twice where they meet.
  EngineState g = fresh();
  EXPECT_EQ(run(g, "home.increaseIndent", R"({"range":"B2:C3,C3:D4"})"), "null");
  EXPECT_EQ(style_of(g, "C3").align.indent, 2);
  EXPECT_EQ(style_of(g, "B2").align.indent, 1);
  EXPECT_EQ(style_of(g, "B2").align.h, model::HAlign::Left);
}

TEST(HomeCommands, ProtectedSheet) {
  model::Workbook wb = model::new_workbook();
  model::SheetProtection p;
  p.format_cells = true;
  model::sheet_make_mut(wb, 0).protection = p;
  EngineState e = engine_with(std::move(wb));
  EXPECT_EQ(run(e, "home.bold", R"({"range":"A1"})"), R"({"on":true})");
  EXPECT_EQ(run(e, "home.lockCell", R"({"range":"A1","on":false})"),
            "error: You can't change cell protection on a protected sheet. Unprotect it first.");
  EXPECT_TRUE(style_of(e, "A1").protection.locked);

  model::Workbook locked = model::new_workbook();
  model::sheet_make_mut(locked, 0).protection = model::SheetProtection{};
  EngineState f = engine_with(std::move(locked));
  EXPECT_EQ(run(f, "home.bold", R"({"range":"A1"})"),
            "error: The cell or chart you're trying to change is on a protected sheet.");
}

TEST(HomeCommands, TogglesFollowTheActiveCell) {
  EngineState e = fresh();
  select(e, "A1");
  EXPECT_EQ(run(e, "home.alignCenter", R"({"range":"A1:B1"})"), "null");
  EXPECT_EQ(style_of(e, "B1").align.h, model::HAlign::Center);
  EXPECT_EQ(run(e, "home.alignCenter", R"({"range":"A1:B1"})"), "null");
  EXPECT_EQ(style_of(e, "B1").align.h, model::HAlign::General);
  EXPECT_EQ(run(e, "home.bold", R"({"range":"C1","on":"yes"})"), R"({"on":true})");
  // The active cell (A1) is not bold, so bold is set again on C1.
  EXPECT_EQ(run(e, "home.bold", R"({"range":"C1"})"), R"({"on":true})");
  EXPECT_EQ(run(e, "home.orientation", R"({"range":"A1","angle":30.7})"), "null");
  EXPECT_EQ(style_of(e, "A1").align.rotation, 30);
  EXPECT_EQ(run(e, "home.orientation", R"({"range":"A1","angle":"vertical"})"), "null");
  EXPECT_EQ(style_of(e, "A1").align.rotation, 255);
  EXPECT_EQ(run(e, "home.orientation", R"({"range":"A1","angle":"Vertical"})"), "null");
  EXPECT_EQ(style_of(e, "A1").align.rotation, 0);
}

TEST(HomeCommands, FormatCells) {
  EngineState e = fresh();
  select(e, "A1");
  EXPECT_EQ(
      run(e, "home.formatCells",
          R"({"range":"A1","style":{"align":{"reading_order":"RightToLeft"},"font":{"bold":true}}})"),
      "null");
  EXPECT_EQ(style_of(e, "A1").align.reading_order, model::ReadingOrder::RightToLeft);
  EXPECT_EQ(
      run(e, "home.formatCells", R"({"range":"A1","style":{"align":{"reading_order":null}}})"),
      "null");
  EXPECT_EQ(style_of(e, "A1").align.reading_order, std::nullopt);
  EXPECT_TRUE(style_of(e, "A1").font.bold);
  const std::size_t undo = active_document_or_null(e)->undo.size();
  EXPECT_EQ(run(e, "home.formatCells", R"({"range":"A1","style":{"font":null}})").substr(0, 45),
            "error: invalid parameters for `home.formatCel");
  EXPECT_EQ(run(e, "home.formatCells", R"({"range":"B1","style":{"numFmt":"0.00"}})"), "null");
  EXPECT_EQ(style_of(e, "B1").num_fmt.view(), "General");
  EXPECT_EQ(run(e, "home.formatCells", "{}"), "null");
  EXPECT_EQ(active_document_or_null(e)->undo.size(), undo + 1);
}

TEST(HomeCommands, NumberFormats) {
  model::Workbook wb = model::new_workbook();
  model::set_cell_value(model::sheet_make_mut(wb, 0), 0, 3, core::Value::number(3.14159));
  EngineState e = engine_with(std::move(wb));
  select(e, "A1");
  EXPECT_EQ(run(e, "home.numberFormat", R"({"range":"A1","format":"Percentage"})"), "null");
  EXPECT_EQ(run(e, "home.increaseDecimal", R"({"range":"A1"})"), "null");
  EXPECT_EQ(style_of(e, "A1").num_fmt.view(), "0.000%");
  EXPECT_EQ(run(e, "home.numberFormat", R"({"range":"B1","code":5,"format":"Text"})"), "null");
  EXPECT_EQ(style_of(e, "B1").num_fmt.view(), "@");
  EXPECT_EQ(run(e, "home.numberFormat", "{}"),
            "error: invalid parameters for `home.numberFormat`: missing `format` or `code`");
  for (const char* symbol : {"a\\nb", "a\\u0085", "\\\\"})
    EXPECT_EQ(run(e, "home.accounting", std::string(R"({"symbol":")") + symbol + "\"}"),
              "error: invalid parameters for `home.accounting`: the symbol can't contain a "
              "quote, a backslash or a control character");
  EXPECT_EQ(run(e, "home.accounting", R"({"range":"C1","symbol":"€"})"), "null");
  EXPECT_EQ(style_of(e, "C1").num_fmt.view(),
            R"(_("€"* #,##0.00_);_("€"* \(#,##0.00\);_("€"* "-"??_);_(@_))");
  EXPECT_EQ(run(e, "home.accounting", R"({"range":"C1"})"), "null");
  EXPECT_EQ(style_of(e, "C1").num_fmt.view(), builtin_number_format("Accounting"));
  select(e, "D1");
  EXPECT_EQ(run(e, "home.increaseDecimal", R"({"range":"D1:E1"})"), "null");
  EXPECT_EQ(style_of(e, "E1").num_fmt.view(), "0.000000");
}

TEST(HomeCommands, FontSizeAndUnderline) {
  EngineState e = fresh();
  select(e, "A1");
  struct Case {
    const char* params;
    const char* answer;
    float stored;
  } cases[] = {
      {R"({"size":11.3})", "null", 11.5f},
      {R"({"size":11.2})", "null", 11.0f},
      {R"({"size":0.5})", "error: The number must be between 1 and 409.", 11.0f},
      {R"({"size":0})", "error: The number must be between 1 and 409.", 11.0f},
      {R"({"size":409.5})", "error: The number must be between 1 and 409.", 11.0f},
      {R"({"size":"12"})", "error: invalid parameters for `home.fontSize`: missing `size`", 11.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    EXPECT_EQ(run(e, "home.fontSize", c.params), c.answer);
    EXPECT_EQ(style_of(e, "A1").font.size, c.stored);
  }
  EXPECT_EQ(run(e, "home.increaseFontSize"), R"({"size":12.0})");
  EXPECT_EQ(run(e, "home.fontSize", R"({"size":96})"), "null");
  EXPECT_EQ(run(e, "home.increaseFontSize"), R"({"size":409.0})");
  EXPECT_EQ(run(e, "home.fontSize", R"({"size":8})"), "null");
  EXPECT_EQ(run(e, "home.decreaseFontSize"), R"({"size":1.0})");

  EXPECT_EQ(run(e, "home.underline"), R"({"on":true})");
  EXPECT_EQ(style_of(e, "A1").font.underline, model::Underline::Single);
  EXPECT_EQ(run(e, "home.underline", R"({"style":"double"})"), R"({"on":true})");
  EXPECT_EQ(style_of(e, "A1").font.underline, model::Underline::Double);
  EXPECT_EQ(run(e, "home.underline", R"({"style":"Double"})"), R"({"on":true})");
  EXPECT_EQ(style_of(e, "A1").font.underline, model::Underline::Single);
  EXPECT_EQ(run(e, "home.doubleUnderline", R"({"style":"single"})"), R"({"on":true})");
  EXPECT_EQ(style_of(e, "A1").font.underline, model::Underline::Double);
  EXPECT_EQ(run(e, "home.fontName", R"({"name":5})"),
            "error: invalid parameters for `home.fontName`: missing `name`");
  EXPECT_EQ(run(e, "home.fontName", R"({"name":"Arial"})"), "null");
  EXPECT_EQ(style_of(e, "A1").font.name, "Arial");
}

std::string merges_text(EngineState& e) {
  std::string out;
  for (const core::RangeRef& m : sheet0(e).merges) {
    if (!out.empty()) out += ",";
    out += core::range_to_a1(m);
  }
  return out;
}

bool stored_value(EngineState& e, std::uint32_t row, std::uint32_t col) {
  const model::Cell* c = model::cell_store_get(sheet0(e).cells, row, col);
  return c && !c->value.is_empty();
}

TEST(Borders, Presets) {
  using B = model::BorderStyle;
  EngineState e = fresh();
  EXPECT_EQ(run(e, "home.borders", R"({"range":"B2:C3","preset":"inside"})"), "null");
  EXPECT_EQ(style_of(e, "B2").borders.bottom.style, B::Thin);
  EXPECT_EQ(style_of(e, "C2").borders.bottom.style, B::Thin);
  EXPECT_EQ(style_of(e, "B3").borders.top.style, B::Thin);
  EXPECT_EQ(style_of(e, "B2").borders.right.style, B::Thin);
  EXPECT_EQ(style_of(e, "C3").borders.left.style, B::Thin);
  EXPECT_EQ(style_of(e, "B2").borders.top.style, B::None);
  EXPECT_EQ(style_of(e, "C3").borders.right.style, B::None);

  EngineState f = fresh();
  EXPECT_EQ(run(f, "home.borders", R"({"range":"A1:C3","preset":"all"})"), "null");
  EXPECT_EQ(run(f, "home.borders", R"({"range":"A1:C3","preset":"diagonalUp"})"), "null");
  EXPECT_EQ(run(f, "home.borders", R"({"range":"B2","preset":"none"})"), "null");
  EXPECT_EQ(style_of(f, "B2").borders, model::Borders{});
  EXPECT_EQ(style_of(f, "B1").borders.bottom.style, B::None);
  EXPECT_EQ(style_of(f, "B1").borders.top.style, B::Thin);
  EXPECT_EQ(style_of(f, "B1").borders.diag_up.style, B::Thin);
  EXPECT_EQ(style_of(f, "B3").borders.top.style, B::None);
  EXPECT_EQ(style_of(f, "A2").borders.right.style, B::None);
  EXPECT_EQ(style_of(f, "C2").borders.left.style, B::None);
  EXPECT_EQ(run(f, "home.borders", R"({"range":"A1","preset":"none"})"), "null");
  EXPECT_EQ(style_of(f, "A2").borders.top.style, B::None);
  EXPECT_EQ(style_of(f, "B1").borders.left.style, B::None);

  const std::size_t undo = active_document_or_null(f)->undo.size();
  EXPECT_EQ(run(f, "home.borders", R"({"range":"D1,A:B","preset":"all"})"),
            "error: invalid parameters for `home.borders`: selection too large");
  EXPECT_EQ(active_document_or_null(f)->undo.size(), undo);
  EXPECT_EQ(style_of(f, "D1").borders.top.style, B::None);

  EXPECT_EQ(run(f, "home.borders",
                R"({"range":"E5","preset":"thickBottom","style":"dotted","color":"#FF0000"})"),
            "null");
  EXPECT_EQ(style_of(f, "E5").borders.bottom,
            (model::BorderLine{B::Thick, Color::from_rgb(0xFF0000)}));
  EXPECT_EQ(run(f, "home.drawBorder", R"({"range":"G7","edge":"outline","style":"Thick"})"),
            "null");
  const model::Borders& g7 = style_of(f, "G7").borders;
  for (const model::BorderLine* l : {&g7.top, &g7.bottom, &g7.left, &g7.right})
    EXPECT_EQ(l->style, B::Thin);
}

TEST(Merging, Commands) {
  model::Workbook wb = model::new_workbook();
  model::Sheet& s = model::sheet_make_mut(wb, 0);
  model::set_cell_value(s, 0, 0, core::Value::number(1));
  model::set_cell_value(s, 0, 1, core::Value::number(2));
  model::set_cell_value(s, 1, 2, core::Value::number(3));
  model::set_cell_style(s, 0, 1, 0);
  s.cell_pictures[core::CellRef{0, 1}] = base::make_arc<model::CellPicture>();
  s.merges.push_back(*core::parse_range_a1("E1:E5"));
  EngineState e = engine_with(std::move(wb));
  EXPECT_EQ(run(e, "home.fillColor", R"({"range":"B1","color":"#00FF00"})"), "null");
  EXPECT_EQ(run(e, "home.mergeCells", R"({"range":"A1:C2"})"), "null");
  EXPECT_EQ(merges_text(e), "E1:E5,A1:C2");
  EXPECT_TRUE(stored_value(e, 0, 0));
  EXPECT_FALSE(stored_value(e, 0, 1));
  EXPECT_FALSE(stored_value(e, 1, 2));
  EXPECT_EQ(style_of(e, "B1").fill.fg, Color::from_rgb(0x00FF00));
  EXPECT_TRUE(sheet0(e).cell_pictures.empty());

  EXPECT_EQ(run(e, "home.mergeCells", R"({"range":"E2:F3"})"), "null");
  EXPECT_EQ(merges_text(e), "A1:C2,E2:F3");
  EXPECT_EQ(run(e, "home.mergeAcross", R"({"range":"A4:C6"})"), "null");
  EXPECT_EQ(merges_text(e), "A1:C2,E2:F3,A4:C4,A5:C5,A6:C6");
  EXPECT_EQ(run(e, "home.unmergeCells", R"({"range":"B5"})"), "null");
  EXPECT_EQ(merges_text(e), "A1:C2,E2:F3,A4:C4,A6:C6");

  // Merge & Center on an exact merge unmerges and keeps the alignment.
  EXPECT_EQ(run(e, "home.alignRight", R"({"range":"E2","on":true})"), "null");
  EXPECT_EQ(run(e, "home.mergeCenter", R"({"range":"E2:F3"})"), "null");
  EXPECT_EQ(merges_text(e), "A1:C2,A4:C4,A6:C6");
  EXPECT_EQ(style_of(e, "E2").align.h, model::HAlign::Right);
  // Otherwise it merges and centres as one undo step.
  const std::size_t undo = active_document_or_null(e)->undo.size();
  EXPECT_EQ(run(e, "home.mergeCenter", R"({"range":"H1:I2"})"), "null");
  EXPECT_EQ(merges_text(e), "A1:C2,A4:C4,A6:C6,H1:I2");
  EXPECT_EQ(style_of(e, "I2").align.h, model::HAlign::Center);
  EXPECT_EQ(active_document_or_null(e)->undo.size(), undo + 1);
  // A centring that fails leaves the merge undone too.
  EXPECT_EQ(run(e, "home.mergeCenter", R"({"range":"K1:N1000001"})"),
            "error: invalid parameters for `format`: selection too large to format cell by cell");
  EXPECT_EQ(merges_text(e), "A1:C2,A4:C4,A6:C6,H1:I2");
  EXPECT_EQ(active_document_or_null(e)->undo.size(), undo + 1);
}

TEST(Merging, LargeMergeClearsCoveredCells) {
  model::Workbook wb = model::new_workbook();
  model::Sheet& s = model::sheet_make_mut(wb, 0);
  model::set_cell_value(s, 0, 0, core::Value::number(1));
  model::set_cell_value(s, 599'999, 1, core::Value::number(2));
  model::set_cell_value(s, 300'000, 0, core::Value::number(3));
  EngineState e = engine_with(std::move(wb));
  EXPECT_EQ(run(e, "home.mergeCells", R"({"range":"A1:B600000"})"), "null");
  EXPECT_TRUE(stored_value(e, 0, 0));
  EXPECT_FALSE(stored_value(e, 599'999, 1));
  EXPECT_FALSE(stored_value(e, 300'000, 0));
}

}  // namespace
}  // namespace tabulorix::engine

namespace tabulorix::engine {
namespace {

// The block walk reads row and column records and stored cells row by row; the reference reads
// every position's effective style on its own. Sheets with styled rows, columns and cells across
// band edges must come out alike, inside and outside the block.
TEST(Restyle, BlockWalkMatchesPerPositionReference) {
  std::mt19937 rng(7);
  auto pick = [&](std::uint32_t n) { return std::uint32_t(rng() % n); };
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    model::Workbook wb = model::new_workbook();
    std::vector<std::uint32_t> palette = {0};
    for (int i = 0; i < 4; ++i) {
      model::Style s;
      s.align.indent = std::uint8_t(pick(3) * 124);
      s.font.bold = i % 2;
      palette.push_back(model::intern_style(wb.styles, s));
    }
    model::Sheet& sh = model::sheet_make_mut(wb, 0);
    for (int i = 0; i < 8; ++i) sh.rows.get_or_insert(pick(200)).style = palette[pick(5)];
    for (int i = 0; i < 6; ++i) sh.cols.get_or_insert(pick(40)).style = palette[pick(5)];
    for (int i = 0; i < 6; ++i) sh.rows.get_or_insert(pick(200));  // records without a style
    for (int i = 0; i < 300; ++i) {
      const std::uint32_t r = pick(200), c = pick(40);
      if (pick(3) == 0)
        model::set_cell_value(sh, r, c, core::Value::number(i));
      else
        model::set_cell_style(sh, r, c, palette[pick(5)]);
    }
    const model::Workbook before = wb;
    const core::RangeRef block{{pick(100), pick(20)}, {100 + pick(100), 20 + pick(20)}};
    EngineState e = engine_with(std::move(wb));
    ASSERT_EQ(run(e, "home.increaseIndent", R"({"range":")" + core::range_to_a1(block) + R"("})"),
              "null");
    const model::Workbook& after = *active_document_or_null(e)->workbook;
    for (std::uint32_t r = 0; r < 210; ++r)
      for (std::uint32_t c = 0; c < 45; ++c) {
        model::Style expected =
            model::style_at(before.styles, model::cell_style_index(*before.sheets[0], r, c));
        if (model::range_contains(block, r, c)) {
          const int sum = expected.align.indent + 1;
          expected.align.indent = std::uint8_t(std::min(sum, 250));
          if (expected.align.h == model::HAlign::General) expected.align.h = model::HAlign::Left;
        }
        const model::Style& got =
            model::style_at(after.styles, model::cell_style_index(*after.sheets[0], r, c));
        ASSERT_TRUE(model::style_eq(got, expected)) << r << "," << c;
      }
  }
}

}  // namespace
}  // namespace tabulorix::engine

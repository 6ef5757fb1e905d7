#include "vexil/ui/testing/demo.h"

#include <algorithm>
#include <string>

#include "vexil/ui/containers.h"
#include "vexil/ui/grid_layout.h"
#include "vexil/ui/menu.h"
#include "vexil/ui/panel.h"
#include "vexil/ui/text_edit/text_edit.h"
#include "vexil/ui/widgets.h"
#include "vexil/ui/window.h"

namespace vexil::ui_testing {

using namespace vexil::ui;

namespace {

constexpr const char* kTexts[] = {
    "Revenue", "Ελληνικά", "Русский", "漢字とかな", "مرحبا", "1 234,56", "Total Σ", "שלום",
};

void sheet(Ui& ui) {
  Painter p = ui.painter();
  const Rect area = ui.max_rect();
  const float cw = 96.0f, rh = 22.0f, hw = 36.0f;
  const FontId font{12.0f, FontFamily::proportional()};
  const Stroke grid{1.0f, Color32::from_gray(215)};
  const Color32 header = Color32::from_gray(238);
  p.rect_filled(area, {}, Color32::WHITE);
  const int cols = static_cast<int>((area.width() - hw) / cw) + 1;
  const int rows = static_cast<int>(area.height() / rh) + 1;
  std::size_t next_text = 0;
  for (int r = 0; r < rows; ++r) {
    for (int c = -1; c < cols; ++c) {
      const Rect cell =
          Rect::from_min_size({area.min.x + (c < 0 ? 0.0f : hw + cw * static_cast<float>(c)),
                               area.min.y + rh * static_cast<float>(r)},
                              {c < 0 ? hw : cw, rh});
      const bool head = r == 0 || c < 0;
      if (head) p.rect_filled(cell, {}, header);
      p.rect_stroke(cell, {}, grid, StrokeKind::Inside);
      std::string text;
      if (r == 0 && c >= 0) {
        text = std::string(1, static_cast<char>('A' + c % 26));
      } else if (c < 0 && r > 0) {
        text = std::to_string(r);
      } else if (!head && (r * 3 + c) % 4 == 0) {
        text = kTexts[next_text++ % std::size(kTexts)];
      }
      if (text.empty()) continue;
      p.with_clip_rect(cell.shrink(1.0f))
          .galley(cell.min + Vec2{4, 3},
                  ui.ctx().layout(LayoutJob::simple(
                      text, font, head ? Color32::DARK_GRAY : Color32::BLACK, 1e9f)),
                  Color32::BLACK);
    }
  }
}

}  // namespace

void demo_frame(Context& ctx, DemoState& st) {
  const Id combo = Id::from_source("demo.font");
  const Id formula = Id::from_source("demo.formula");
  if (st.frames++ == 0) {
    TextEdit::request_focus(ctx, formula);
    open_popup(ctx, combo_box_popup_id(combo));
  }
  Panel{Id::from_source("demo.menu"), PanelSide::Top, 26}.show(ctx, [&](Ui& ui) {
    menu_bar(ui, [&](Ui& bar) {
      menu_button(bar, "File", [&](Ui& m) {
        menu_item(m, "New");
        menu_item(m, "Open…");
        submenu(m, "Recent", [](Ui& s) {
          menu_item(s, "Book1.xlsx");
          menu_item(s, "Budget 2026.xlsx");
        });
        menu_item(m, "Save");
      });
      menu_button(bar, "Edit", [](Ui& m) {
        menu_item(m, "Copy");
        menu_item(m, "Paste");
      });
      menu_button(bar, "View", [](Ui& m) { menu_item(m, "Zoom"); });
    });
  });
  Panel{Id::from_source("demo.formula_bar"), PanelSide::Top, 30}.show(ctx, [&](Ui& ui) {
    ui.label("fx");
    TextEdit::single_line(st.formula)
        .id(formula)
        .desired_width(ui.available_rect().width())
        .accessible_label("Formula Bar")
        .show(ui);
  });
  Panel{Id::from_source("demo.status"), PanelSide::Bottom, 22}.show(
      ctx, [](Ui& ui) { ui.label("Ready"); });
  Panel{Id::from_source("demo.side"), PanelSide::Left, 210, true, 160, 360, {}}.show(
      ctx, [&](Ui& ui) {
        ui.label("Page setup");
        checkbox(ui, st.gridlines, "Print gridlines");
        checkbox(ui, st.headings, "Print headings");
        radio_value(ui, st.orientation, 0, "Portrait");
        radio_value(ui, st.orientation, 1, "Landscape");
        separator(ui);
        ui.horizontal([&](Ui& row) {
          row.label("Font");
          combo_box(row, combo, "Font", st.font, st.fonts, {130, false});
        });
        ui.horizontal([&](Ui& row) {
          row.label("Copies");
          drag_value(row, st.copies, {1.0, 1.0, 999.0, 0, "Copies"});
        });
        SliderOptions so;
        so.text = "%";
        so.decimals = 0;
        slider(ui, st.zoom_slider, 10, 400, so);
        progress_bar(ui, 0.62f, std::string_view("Recalculating 62%"));
        selectable_label(ui, true, "Sheet1");
        selectable_label(ui, false, "Sheet2");
        hyperlink(ui, "Keyboard shortcuts", "");
        collapsing_header(ui, "Advanced", true, [](Ui& b) {
          b.label("Iterations: 100");
          b.button("Reset");
        });
      });
  central_panel(
      ctx, [&](Ui& ui) { sheet(ui); }, Frame{{0, 0}, Color32::WHITE, {}, {}});
  const Rect screen = ctx.screen_rect();
  Window{Id::from_source("demo.window"),
         "Format Cells",
         {std::max(screen.max.x - 320.0f, 0.0f), 150},
         {300, 300},
         {200, 160},
         {600, 500},
         true,
         &st.window_open}
      .show(ctx, [&](Ui& ui) {
        Grid{Id::from_source("demo.grid"), 2, {10, 6}}.show(ui, [&](GridCells& g) {
          g.cell([](Ui& c) { c.label("Name"); });
          g.cell([&](Ui& c) { TextEdit::single_line(st.name).desired_width(150).show(c); });
          g.cell([](Ui& c) { c.label("Fill"); });
          g.cell([&](Ui& c) { color_picker_hsv(c, Id::from_source("demo.fill"), st.fill); });
        });
        ui.horizontal([](Ui& row) {
          row.button("OK");
          row.button("Cancel");
        });
      });
}

}  // namespace vexil::ui_testing

// Popup sides, menus with submenus, and context menus, driven through the frame driver.
#include "vexil/ui/menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vexil/ui/testing/frame_driver.h"

namespace vexil::ui {
namespace {

using ui_testing::FrameDriver;

bool inside(const Rect& r, const Rect& screen) {
  return r.min.x >= screen.min.x - 1e-3f && r.min.y >= screen.min.y - 1e-3f &&
         r.max.x <= screen.max.x + 1e-3f && r.max.y <= screen.max.y + 1e-3f;
}

TEST(PopupSide, ChoosesFlipsAndSettles) {
  FrameDriver d({800, 600});
  const Id popup = Id::from_source("popup");
  Rect anchor = Rect::from_min_size({700, 580}, {10, 10});
  std::optional<Response> shown;
  std::vector<PopupSideChoice> choices;
  d.set_ui([&](Ui& ui) {
    PopupPlacement pl;
    pl.id = popup;
    pl.anchor = anchor;
    choices.push_back(choose_popup_side(ui.ctx(), pl));
    shown = show_popup(ui, pl, PopupCloseBehavior::IgnoreClicks, [](Ui& p) {
      p.allocate_space({168, 148});  // 180 × 160 with the frame
    });
  });
  d.frame();
  EXPECT_FALSE(choices.back().settled);  // closed
  open_popup(d.ctx(), popup);
  d.frame();
  ASSERT_TRUE(shown);
  EXPECT_FALSE(choices.back().settled);  // not shown last frame: not measured yet
  EXPECT_EQ(shown->rect.size(), (Vec2{180, 160}));
  d.frame();
  ASSERT_TRUE(shown);
  EXPECT_TRUE(choices.back().settled);
  EXPECT_EQ(choices.back().side, PopupSide::above());
  EXPECT_TRUE(inside(shown->rect, d.ctx().screen_rect()));
  EXPECT_LE(shown->rect.max.y, anchor.min.y);
  // Settled: the side stays though the popup would now fit below.
  anchor = Rect::from_min_size({100, 100}, {10, 10});
  d.frame();
  EXPECT_EQ(choices.back().side, PopupSide::above());
  // Closing forgets it.
  close_popup(d.ctx());
  d.frame();
  open_popup(d.ctx(), popup);
  d.frame();
  d.frame();
  EXPECT_EQ(choices.back().side, PopupSide::below());
}

TEST(PopupSide, APopupLargerThanTheScreenIsCutAndScrolls) {
  FrameDriver d({300, 200});
  const Id popup = Id::from_source("tall");
  std::optional<Response> shown;
  d.set_ui([&](Ui& ui) {
    Response b = ui.button("Open");
    if (b.clicked()) open_popup(ui.ctx(), popup);
    shown = popup_below_widget(ui, popup, b, PopupCloseBehavior::CloseOnClickOutside, [](Ui& p) {
      p.allocate_space({200, 1000});
    });
  });
  d.frame();
  d.click_widget(WidgetRole::Button, "Open");
  d.frame();
  d.frame();
  ASSERT_TRUE(shown);
  EXPECT_TRUE(inside(shown->rect, d.ctx().screen_rect()))
      << shown->rect.min.x << "," << shown->rect.min.y << " " << shown->rect.max.x << ","
      << shown->rect.max.y;
}

// File ▸ New, Recent ▸ (a.xlsx, b.xlsx), and Edit ▸ Copy, with a record of the clicks.
struct MenuHarness {
  FrameDriver d{{800, 600}};
  std::vector<std::string> clicked;
  MenuHarness() {
    d.set_ui([this](Ui& ui) {
      menu_bar(ui, [this](Ui& bar) {
        menu_button(bar, "File", [this](Ui& m) {
          if (menu_item(m, "New")) clicked.push_back("New");
          submenu(m, "Recent", [this](Ui& s) {
            if (menu_item(s, "a.xlsx")) clicked.push_back("a.xlsx");
            if (menu_item(s, "b.xlsx")) clicked.push_back("b.xlsx");
          });
        });
        menu_button(bar, "Edit", [this](Ui& m) {
          if (menu_item(m, "Copy")) clicked.push_back("Copy");
        });
      });
      Response canvas = ui.interact(Rect::from_min_size({0, 100}, {800, 500}),
                                    Id::from_source("canvas"), Sense::clicks());
      context_menu(ui, canvas, [this](Ui& m) {
        if (menu_item(m, "Paste")) clicked.push_back("Paste");
      });
    });
    d.frame();
  }
  bool any_menu_open() {
    return d.find(WidgetRole::MenuItem, "New") || d.find(WidgetRole::MenuItem, "Copy") ||
           d.find(WidgetRole::MenuItem, "Paste");
  }
};

TEST(Menu, SubmenuItemClicksAndClosesTheWholeMenu) {
  MenuHarness h;
  ASSERT_TRUE(h.d.click_widget(WidgetRole::Menu, "File"));
  ASSERT_TRUE(h.d.find(WidgetRole::MenuItem, "New"));
  EXPECT_EQ(h.d.find(WidgetRole::Menu, "File")->info.selected, true);
  h.d.move(h.d.find(WidgetRole::MenuItem, "Recent")->rect.center());  // hover opens it
  h.d.frame();
  auto b = h.d.find(WidgetRole::MenuItem, "b.xlsx");
  ASSERT_TRUE(b);
  EXPECT_GT(b->rect.min.x, h.d.find(WidgetRole::MenuItem, "Recent")->rect.max.x - 1);
  h.d.move(b->rect.center());
  h.d.click(b->rect.center());
  EXPECT_EQ(h.clicked, (std::vector<std::string>{"b.xlsx"}));
  h.d.frame();
  EXPECT_FALSE(h.any_menu_open());
  // Hovering a plain item closes the submenu.
  h.d.click_widget(WidgetRole::Menu, "File");
  h.d.move(h.d.find(WidgetRole::MenuItem, "Recent")->rect.center());
  h.d.move(h.d.find(WidgetRole::MenuItem, "New")->rect.center());
  h.d.frame();
  EXPECT_FALSE(h.d.find(WidgetRole::MenuItem, "a.xlsx"));
}

TEST(Menu, AClickOutsideClosesWithoutAClick) {
  MenuHarness h;
  h.d.click_widget(WidgetRole::Menu, "Edit");
  ASSERT_TRUE(h.d.find(WidgetRole::MenuItem, "Copy"));
  h.d.click({700, 50});
  h.d.frame();
  EXPECT_FALSE(h.any_menu_open());
  EXPECT_TRUE(h.clicked.empty());
}

TEST(ContextMenu, OpensAtThePointerAndStaysOnScreen) {
  struct Case {
    Pos2 at;
  };
  for (Pos2 at : {Pos2{300, 200}, Pos2{795, 595}, Pos2{2, 598}}) {
    MenuHarness h;
    h.d.click(at, PointerButton::Secondary);
    h.d.frame();  // measured
    h.d.frame();
    auto paste = h.d.find(WidgetRole::MenuItem, "Paste");
    ASSERT_TRUE(paste) << at.x;
    const Rect screen = h.d.ctx().screen_rect();
    EXPECT_TRUE(inside(paste->rect, screen));
    if (at.x == 300) {
      EXPECT_NEAR(paste->rect.min.x, 306, 1.0);  // the frame's margin from the pointer
      EXPECT_NEAR(paste->rect.min.y, 206, 1.0);
    }
    h.d.click(paste->rect.center());
    EXPECT_EQ(h.clicked, (std::vector<std::string>{"Paste"}));
  }
}

}  // namespace
}  // namespace vexil::ui

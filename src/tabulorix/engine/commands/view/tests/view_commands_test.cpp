#include <gtest/gtest.h>

#include "tabulorix/engine/tests/command_test_support.h"
#include "tabulorix/model/workbook.h"

namespace tabulorix::engine {
namespace {

using command_testing::engine_with;
using command_testing::run;

Document& doc(EngineState& e) { return *active_document_or_null(e); }
const model::Sheet& sheet0(EngineState& e) { return *doc(e).workbook->sheets.at(0); }

TEST(ViewCommands, FreezeAndSwitches) {
  EngineState e = engine_with(model::new_workbook());
  EXPECT_EQ(run(e, "view.freezeTopRow"), R"({"freeze":[1,0]})");
  EXPECT_EQ(run(e, "view.freezeFirstColumn"), R"({"freeze":[0,1]})");
  EXPECT_EQ(run(e, "view.freezePanes", R"({"cell":"B2"})"), R"({"freeze":[1,1]})");
  EXPECT_EQ(run(e, "view.freezePanes"), R"({"freeze":null})");
  EXPECT_EQ(run(e, "view.split"), R"({"freeze":null})");  // active cell A1: no panes
  EXPECT_EQ(doc(e).undo.size(), 5u);
  EXPECT_EQ(run(e, "view.gridlines"), R"({"on":false})");
  EXPECT_EQ(run(e, "view.gridlines", R"({"on":"yes"})"), R"({"on":true})");
  EXPECT_EQ(run(e, "pageLayout.printHeadings", R"({"on":true})"), R"({"on":true})");
  EXPECT_TRUE(sheet0(e).print.headings);
  EXPECT_EQ(run(e, "view.showHorizontalScrollBar", R"({"on":false})"), R"({"on":false})");
  EXPECT_TRUE(doc(e).workbook->view.show_sheet_tabs);
  EXPECT_EQ(run(e, "view.zoom", R"({"percent":250.9})"), R"({"zoom":250})");
  EXPECT_EQ(run(e, "view.zoom", R"({"percent":"150"})"),
            "error: invalid parameters for `view.zoom`: missing `percent`");
  EXPECT_EQ(run(e, "view.zoom100", R"({"percent":7})"), R"({"zoom":100})");
  EngineState none = new_engine_state();
  EXPECT_EQ(run(none, "view.formulaBar"), R"({"on":false})");
}

TEST(ViewCommands, ViewModesAreNoEdit) {
  EngineState e = engine_with(model::new_workbook());
  EXPECT_EQ(run(e, "cell.set", R"({"cell":"A1","input":"1"})"), R"({"cell":"A1","value":"1"})");
  doc(e).saved = doc(e).workbook;  // as if just saved
  const auto entry = doc(e).undo.back().workbook;
  const auto entry_sheet = entry->sheets[0];
  EXPECT_EQ(run(e, "view.pageLayout"), R"({"view":"pageLayout"})");
  EXPECT_FALSE(document_modified(doc(e)));
  EXPECT_EQ(doc(e).undo.size(), 1u);
  EXPECT_TRUE(ptr_eq(doc(e).undo.back().workbook, entry));
  EXPECT_TRUE(ptr_eq(entry->sheets[0], entry_sheet));
  EXPECT_EQ(entry->sheets[0]->view, model::SheetViewMode::normal);
  EXPECT_EQ(run(e, "edit.undo"), R"({"undone":"Enter Cell"})");
  EXPECT_EQ(sheet0(e).view, model::SheetViewMode::pageLayout);
}

TEST(ViewCommands, Windows) {
  EngineState e = engine_with(model::new_workbook());
  EXPECT_EQ(run(e, "view.arrangeAll", R"({"arrange":"Tiled"})"),
            "error: invalid parameters for `view.arrangeAll`: `arrange` must be tiled, "
            "horizontal, vertical or cascade, not `Tiled`");
  EXPECT_EQ(run(e, "view.arrangeAll", R"({"arrange":5})"), R"({"arrange":"tiled","windows":[1]})");
  EXPECT_EQ(run(e, "view.hideWindow", R"({"window":3.5})"),
            "error: invalid parameters for `view.hideWindow`: `window` must be a window or "
            "workbook id number");
  EXPECT_EQ(run(e, "view.hideWindow", R"({"window":9})"),
            "error: invalid parameters for `view.hideWindow`: no open window has id 9");
  EXPECT_EQ(run(e, "view.hideWindow"), "null");
  EXPECT_TRUE(e.windows[0].hidden);
  EXPECT_EQ(run(e, "view.unhideWindow", R"({"index":1})"),
            "error: invalid parameters for `view.unhideWindow`: no such window");
  EXPECT_EQ(run(e, "view.unhideWindow"), "null");
  EXPECT_FALSE(e.windows[0].hidden);
  for (const char* id : {"window.activate", "window.close", "window.list", "view.switchWindows"})
    EXPECT_TRUE(is_window_command(id)) << id;
  for (const char* id : {"formulas.watchWindow", "view.newWindowX"})
    EXPECT_FALSE(is_window_command(id)) << id;
  EXPECT_EQ(run(e, "view.ruler"), R"({"on":false})");
  EXPECT_EQ(run(e, "view.ruler"), R"({"on":true})");
}

TEST(StoredViews, CustomViews) {
  model::Workbook wb = model::new_workbook();
  wb.sheets.push_back(base::make_arc<model::Sheet>(model::new_sheet("Two")));
  EngineState e = engine_with(std::move(wb));
  EXPECT_EQ(run(e, "view.customViews"), "null");
  EXPECT_EQ(run(e, "view.customViews", R"({"save":"Zeta"})"),
            R"({"Zeta":{"freeze":null,"selection":"A1","sheet":0,"zoom":100}})");
  EXPECT_EQ(run(e, "sheet.activate", R"({"sheet":1})"), R"({"name":"Two","sheet":1})");
  run(e, "selection.set", R"({"range":"B2:C3"})");
  EXPECT_EQ(run(e, "view.freezeTopRow"), R"({"freeze":[1,0]})");
  EXPECT_EQ(run(e, "view.zoom", R"({"percent":150})"), R"({"zoom":150})");
  EXPECT_EQ(run(e, "view.customViews", R"({"save":"Alpha"})"),
            R"({"Alpha":{"freeze":[1,0],"selection":"B2:C3","sheet":1,"zoom":150},)"
            R"("Zeta":{"freeze":null,"selection":"A1","sheet":0,"zoom":100}})");
  EXPECT_EQ(run(e, "view.customViews", R"({"show":"Zeta"})").substr(0, 9), R"({"Alpha":)");
  EXPECT_EQ(doc(e).workbook->active_sheet, 0u);
  EXPECT_EQ(run(e, "view.customViews", R"({"show":"Alpha"})").substr(0, 9), R"({"Alpha":)");
  EXPECT_EQ(doc(e).workbook->active_sheet, 1u);
  EXPECT_EQ(doc(e).workbook->sheets[1]->zoom, 150);
  EXPECT_EQ(run(e, "view.customViews", R"({"show":"Nope"})"),
            "error: invalid parameters for `view.customViews`: no such view");
  EXPECT_EQ(run(e, "view.customViews", R"({"delete":"Zeta"})"),
            R"({"Alpha":{"freeze":[1,0],"selection":"B2:C3","sheet":1,"zoom":150}})");
}

TEST(StoredViews, WatchWindow) {
  EngineState e = engine_with(model::new_workbook());
  EXPECT_EQ(run(e, "cell.set", R"({"cell":"B5","input":"=1/0"})"),
            R"({"cell":"B5","value":"#DIV/0!"})");
  const std::size_t undo = doc(e).undo.size();
  EXPECT_EQ(run(e, "formulas.watchWindow", R"({"add":"Sheet1!B5"})"),
            R"([{"cell":"Sheet1!B5","formula":"=1/0","value":"#DIV/0!"}])");
  EXPECT_EQ(run(e, "formulas.watchWindow", R"({"add":"Sheet1!B5"})"),
            R"([{"cell":"Sheet1!B5","formula":"=1/0","value":"#DIV/0!"}])");
  EXPECT_EQ(run(e, "formulas.watchWindow", R"({"add":"Nope!B5"})"),
            R"([{"cell":"Sheet1!B5","formula":"=1/0","value":"#DIV/0!"},)"
            R"({"cell":"Nope!B5","formula":"=1/0","value":"#DIV/0!"}])");
  EXPECT_EQ(run(e, "formulas.watchWindow", R"({"remove":"Sheet1!B5"})"),
            R"([{"cell":"Nope!B5","formula":"=1/0","value":"#DIV/0!"}])");
  EXPECT_EQ(doc(e).undo.size(), undo);
  // Undoing the edit before the watch keeps the watch.
  EXPECT_EQ(run(e, "edit.undo"), R"({"undone":"Enter Cell"})");
  EXPECT_EQ(run(e, "formulas.watchWindow", R"({"add":"A1:B2"})"),
            R"([{"cell":"Nope!B5","formula":null,"value":""},)"
            R"({"cell":"A1:B2","formula":null,"value":""}])");
}

}  // namespace
}  // namespace tabulorix::engine

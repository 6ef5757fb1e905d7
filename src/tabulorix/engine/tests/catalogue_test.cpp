#include "tabulorix/engine/catalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/writer.h"
#include "tabulorix/engine/commands/data/data_table.h"
#include "tabulorix/engine/commands/edit/edit_table.h"
#include "tabulorix/engine/commands/file/file_table.h"
#include "tabulorix/engine/commands/readout/readout_table.h"
#include "tabulorix/engine/commands/table_chart/table_chart_table.h"
#include "tabulorix/engine/commands/view_data/view_data_table.h"

namespace tabulorix::engine {
namespace {

using Ids = std::set<std::string_view>;

std::vector<std::string_view> ids_of(const std::vector<CommandInfo>& table) {
  std::vector<std::string_view> out;
  for (const CommandInfo& c : table) out.push_back(c.id);
  return out;
}

std::ptrdiff_t index_of(std::string_view id) {
  auto cat = command_catalogue();
  auto it = std::find_if(cat.begin(), cat.end(), [&](const CommandInfo& c) { return c.id == id; });
  return it == cat.end() ? -1 : it - cat.begin();
}

// What each table's rows say apart from texts, written from the tables' own descriptions so a
// slip in one row shows: which commands are read-only, recordable only or only undoable (all
// others both), which have a shortcut, no menu place, or a predicate other than needs_workbook.
struct TableFacts {
  const char* name;
  std::vector<CommandInfo> table;
  std::size_t count;
  std::string_view first, last;
  Ids read_only, recordable_only;
  std::map<std::string_view, std::string_view> shortcuts;
  Ids no_menu;
  std::map<std::string_view, EnabledPredicate> predicates;
};

std::vector<TableFacts> table_facts() {
  using enum EnabledPredicate;
  std::vector<TableFacts> out;
  out.push_back({
      "edit",
      register_edit_commands(),
      37,
      "cell.set",
      "edit.beginEdit",
      {},
      {"selection.set", "selection.move", "selection.next", "selection.nextCorner",
       "edit.selectAll", "selection.currentRegion", "selection.row", "selection.column",
       "edit.goTo", "edit.goToSpecial", "edit.undo", "edit.redo", "edit.copy", "edit.cut",
       "edit.clearClipboard", "edit.find", "edit.beginEdit"},
      {{"range.fill", "Ctrl+Enter"},
       {"selection.nextCorner", "Ctrl+."},
       {"edit.selectAll", "Cmd+A"},
       {"selection.currentRegion", "Ctrl+Shift+8"},
       {"selection.row", "Shift+Space"},
       {"selection.column", "Ctrl+Space"},
       {"edit.goTo", "Ctrl+G"},
       {"edit.undo", "Cmd+Z"},
       {"edit.redo", "Cmd+Y"},
       {"edit.copy", "Cmd+C"},
       {"edit.cut", "Cmd+X"},
       {"edit.paste", "Cmd+V"},
       {"edit.pasteSpecial", "Ctrl+Alt+V"},
       {"edit.clearClipboard", "Escape"},
       {"edit.clearContents", "Delete"},
       {"edit.fillDown", "Cmd+D"},
       {"edit.fillRight", "Cmd+R"},
       {"edit.flashFill", "Ctrl+E"},
       {"edit.find", "Cmd+F"},
       {"edit.replace", "Ctrl+H"},
       {"edit.beginEdit", "F2"}},
      {"cell.set", "range.setValues", "range.fill", "selection.set", "selection.move",
       "selection.next", "selection.nextCorner", "selection.currentRegion", "selection.row",
       "selection.column", "range.move", "edit.clearClipboard", "edit.autoFill", "edit.beginEdit"},
      {{"edit.undo", can_undo}, {"edit.redo", can_redo}, {"edit.pasteSpecial", needs_clipboard}},
  });
  out.push_back({
      "table and chart",
      register_table_chart_commands(),
      39,
      "insert.table",
      "home.manageRules",
      {"insert.chartRecommendations"},
      {},
      {{"insert.table", "Cmd+T"},
       {"insert.link", "Cmd+K"},
       {"review.newNote", "Shift+F2"},
       {"review.newComment", "Cmd+Shift+F2"}},
      {"table.totalFunction", "insert.chartRecommendations", "chart.delete", "shape.setText",
       "object.delete", "object.move", "object.setAnchorMode", "link.open", "review.replyComment",
       "review.resolveComment"},
      {},
  });
  out.push_back({
      "view and data",
      register_view_data_commands(),
      60,
      "chart.addElement",
      "formulas.watchWindow",
      {"arrange.selectionPane", "view.macros", "data.queriesConnections", "automate.allScripts",
       "home.addIns", "formulas.recentlyUsed", "formulas.financial", "formulas.logical",
       "formulas.text", "formulas.dateTime", "formulas.lookupReference", "formulas.mathTrig",
       "formulas.moreFunctions"},
      {"formulas.watchWindow", "view.normal", "view.pageLayout", "view.pageBreakPreview", "view.customViews", "view.split",
       "view.newWindow", "view.arrangeAll", "view.hideWindow", "view.unhideWindow",
       "view.switchWindows", "view.ruler", "automate.recordActions", "automate.trustScripts",
       "automate.stopAction"},
      {{"cell.toggleCheckbox", "Space"}},
      {"chart.setValuesRange", "automate.runScript", "automate.deleteScript", "automate.stopAction",
       "cell.toggleCheckbox"},
      {{"view.switchWindows", always_enabled},
       {"home.addIns", always_enabled},
       {"formulas.financial", always_enabled},
       {"formulas.logical", always_enabled},
       {"formulas.text", always_enabled},
       {"formulas.dateTime", always_enabled},
       {"formulas.lookupReference", always_enabled},
       {"formulas.mathTrig", always_enabled},
       {"formulas.moreFunctions", always_enabled}},
  });
  out.push_back({
      "data",
      data_command_table(),
      7,
      "data.sortAscending",
      "data.flashFill",
      {},
      {},
      {{"data.group", "Alt+Shift+Right"}, {"data.ungroup", "Alt+Shift+Left"}},
      {},
      {},
  });
  out.push_back({
      "file and window",
      file_command_table(),
      13,
      "file.new",
      "window.list",
      {"file.saveBytes", "file.options", "window.list"},
      {"file.new", "file.open", "file.save", "file.saveAs", "file.close", "file.exportCsv",
       "file.exportHtml", "window.activate", "window.close"},
      {{"file.new", "Cmd+N"},
       {"file.open", "Cmd+O"},
       {"file.save", "Cmd+S"},
       {"file.saveAs", "Cmd+Shift+S"},
       {"file.close", "Cmd+W"}},
      {"file.saveBytes"},
      {{"file.new", always_enabled},
       {"file.open", always_enabled},
       {"file.options", always_enabled},
       {"window.list", always_enabled}},
  });
  out.push_back({
      "inspection",
      register_readout_commands(),
      6,
      "document.inspect",
      "app.commands",
      {"document.inspect", "sheet.read", "cell.get", "selection.stats", "history.list",
       "app.commands"},
      {},
      {},
      {"document.inspect", "sheet.read", "cell.get", "selection.stats", "history.list",
       "app.commands"},
      {{"app.commands", always_enabled}},
  });
  return out;
}

TEST(Catalogue, TablesHoldTheirRows) {
  for (const TableFacts& t : table_facts()) {
    SCOPED_TRACE(t.name);
    ASSERT_EQ(t.table.size(), t.count);
    EXPECT_EQ(t.table.front().id, t.first);
    EXPECT_EQ(t.table.back().id, t.last);
    std::size_t shortcuts = 0, read_only = 0, recordable_only = 0, no_menu = 0;
    for (const CommandInfo& c : t.table) {
      SCOPED_TRACE(std::string(c.id));
      bool ro = t.read_only.contains(c.id), rec = t.recordable_only.contains(c.id);
      read_only += ro;
      recordable_only += rec;
      EXPECT_EQ(c.recordable, !ro);
      EXPECT_EQ(c.undoable, !ro && !rec);
      auto sc = t.shortcuts.find(c.id);
      if (sc == t.shortcuts.end()) {
        EXPECT_FALSE(c.shortcut.has_value());
      } else {
        ++shortcuts;
        EXPECT_EQ(c.shortcut, sc->second);
      }
      bool menu_less = t.no_menu.contains(c.id);
      no_menu += menu_less;
      EXPECT_EQ(c.menu.empty(), menu_less);
      auto p = t.predicates.find(c.id);
      EXPECT_EQ(c.enabled, p == t.predicates.end() ? EnabledPredicate::needs_workbook : p->second);
      static const std::map<std::string_view, std::string_view> kMac = {
          {"edit.pasteSpecial", "Ctrl+Cmd+V"},
          {"data.group", "Cmd+Shift+K"},
          {"data.ungroup", "Cmd+Shift+J"}};
      auto mac = kMac.find(c.id);
      EXPECT_EQ(c.shortcut_mac, mac == kMac.end() ? std::optional<std::string_view>()
                                                  : std::optional<std::string_view>(mac->second));
      EXPECT_FALSE(c.label.empty());
      EXPECT_FALSE(c.params.empty());
      // Handlers arrive with the subsystems that own the commands.
      static const std::set<std::string_view> kWithHandlers = {"edit.undo",
                                                               "edit.redo",
                                                               "document.inspect",
                                                               "sheet.read",
                                                               "cell.get",
                                                               "selection.stats",
                                                               "history.list",
                                                               "app.commands",
                                                               "python.set",
                                                               "python.output",
                                                               "window.list",
                                                               "file.new",
                                                               "file.open",
                                                               "file.save",
                                                               "file.saveAs",
                                                               "file.saveBytes",
                                                               "file.close",
                                                               "file.exportCsv",
                                                               "file.exportHtml",
                                                               "file.properties",
                                                               "file.options",
                                                               "window.activate",
                                                               "window.close",
                                                               "data.sortAscending",
                                                               "data.sortDescending",
                                                               "data.group",
                                                               "data.ungroup",
                                                               "data.hideDetail",
                                                               "data.showDetail",
                                                               "data.flashFill",
                                                               "home.drawBorder",
                                                               "home.conditionalFormat",
                                                               "home.clearRules",
                                                               "home.manageRules",
                                                               "pageLayout.themeColors",
                                                               "pageLayout.themeFonts",
                                                               "pageLayout.background",
                                                               "home.newCellStyle",
                                                               "formulas.recentlyUsed",
                                                               "formulas.useInFormula",
                                                               "cell.set",
                                                               "range.setValues",
                                                               "range.fill",
                                                               "insert.symbol",
                                                               "selection.set",
                                                               "selection.move",
                                                               "selection.next",
                                                               "selection.nextCorner",
                                                               "edit.selectAll",
                                                               "selection.currentRegion",
                                                               "selection.row",
                                                               "selection.column",
                                                               "edit.flashFill",
                                                               "insert.link",
                                                               "edit.goTo",
                                                               "edit.goToSpecial",
                                                               "edit.find",
                                                               "edit.replace",
                                                               "edit.fillSeries",
                                                               "edit.fillDown",
                                                               "edit.fillRight",
                                                               "edit.fillUp",
                                                               "edit.fillLeft",
                                                               "edit.autoFill",
                                                               "edit.clearAll",
                                                               "edit.clearFormats",
                                                               "edit.clearContents",
                                                               "edit.clearComments",
                                                               "edit.clearHyperlinks",
                                                               "insert.checkbox",
                                                               "cell.toggleCheckbox",
                                                               "view.normal",
                                                               "view.pageLayout",
                                                               "view.pageBreakPreview",
                                                               "view.customViews",
                                                               "view.split",
                                                               "view.arrangeAll",
                                                               "view.hideWindow",
                                                               "view.unhideWindow",
                                                               "view.switchWindows",
                                                               "view.ruler",
                                                               "formulas.watchWindow",
                                                               "edit.copy",
                                                               "edit.cut",
                                                               "edit.paste",
                                                               "range.move",
                                                               "edit.pasteSpecial",
                                                               "edit.clearClipboard",
                                                               "edit.formatPainter"};
      EXPECT_EQ(c.handler != nullptr, kWithHandlers.contains(c.id));
    }
    // Every name in the facts is a row of the table.
    EXPECT_EQ(read_only, t.read_only.size());
    EXPECT_EQ(recordable_only, t.recordable_only.size());
    EXPECT_EQ(shortcuts, t.shortcuts.size());
    EXPECT_EQ(no_menu, t.no_menu.size());
  }
}

TEST(Catalogue, RowsKeepTheirTextsVerbatim) {
  const CommandInfo* paste = find_command("edit.pasteSpecial");
  ASSERT_NE(paste, nullptr);
  EXPECT_EQ(paste->label, "Paste Special…");
  EXPECT_EQ(paste->shortcut_mac, "Ctrl+Cmd+V");
  EXPECT_EQ(paste->params,
            "{what: all|formulas|values|formats|comments|validation|allExceptBorders|columnWidths|"
            "formulasAndNumberFormats|valuesAndNumberFormats, operation?: "
            "none|add|subtract|multiply|divide, skipBlanks?, transpose?, link?}");
  const CommandInfo* rules = find_command("home.clearRules");
  ASSERT_NE(rules, nullptr);
  std::vector<std::string_view> menu(rules->menu.parts().begin(), rules->menu.parts().end());
  EXPECT_EQ(menu, (std::vector<std::string_view>{"Home", "Styles", "Conditional Formatting"}));
  const CommandInfo* chart = find_command("chart.set");
  ASSERT_NE(chart, nullptr);
  EXPECT_EQ(chart->menu.size(), 1u);
  const CommandInfo* fill = find_command("edit.autoFill");
  ASSERT_NE(fill, nullptr);
  EXPECT_TRUE(fill->params.starts_with("{source: \"A1:A2\", target: \"A1:A10\", mode?: "));
  EXPECT_TRUE(fill->params.ends_with("and weekdays skip Saturday and Sunday)"));
  const CommandInfo* py = find_command("python.output");
  ASSERT_NE(py, nullptr);
  EXPECT_EQ(py->shortcut, "Ctrl+Alt+Shift+M");
  const CommandInfo* forecast = find_command("data.forecastSheet");
  ASSERT_NE(forecast, nullptr);
  EXPECT_TRUE(forecast->params.ends_with("optional FORECAST.ETS.STAT table, and a chart."));
}

TEST(Catalogue, OwnDescriptors) {
  const std::vector<std::string_view> own = {
      "insert.equation", "equation.edit", "insert.wordArt",     "wordArt.set",
      "python.set",      "python.output", "data.forecastSheet", "data.analysisToolPak"};
  const Ids menu_less = {"equation.edit", "wordArt.set", "python.set", "python.output"};
  for (std::string_view id : own) {
    SCOPED_TRACE(std::string(id));
    const CommandInfo* c = find_command(id);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->enabled, EnabledPredicate::needs_workbook);
    EXPECT_TRUE(c->recordable && c->undoable);
    EXPECT_EQ(c->shortcut.has_value(), id == "python.output");
    EXPECT_FALSE(c->shortcut_mac.has_value());
    EXPECT_EQ(c->menu.empty(), menu_less.contains(id));
  }
}

// Each table sits whole at its place, and the places keep their order whatever lands between.
TEST(Catalogue, ListingOrder) {
  std::vector<std::vector<std::string_view>> groups = {
      ids_of(file_command_table()),
      ids_of(register_edit_commands()),
      ids_of(register_table_chart_commands()),
      {"insert.equation", "equation.edit"},
      ids_of(data_command_table()),
      ids_of(register_readout_commands()),
      ids_of(register_view_data_commands()),
      {"insert.wordArt", "wordArt.set"},
      {"python.set", "python.output"},
      {"data.forecastSheet", "data.analysisToolPak"},
  };
  auto cat = command_catalogue();
  std::ptrdiff_t previous_end = 0;
  for (const auto& g : groups) {
    SCOPED_TRACE(std::string(g.front()));
    std::ptrdiff_t start = index_of(g.front());
    ASSERT_GE(start, previous_end);
    ASSERT_LE(start + std::ptrdiff_t(g.size()), std::ptrdiff_t(cat.size()));
    for (std::size_t i = 0; i < g.size(); ++i) EXPECT_EQ(cat[start + i].id, g[i]);
    previous_end = start + std::ptrdiff_t(g.size());
  }
}

TEST(Catalogue, IdsAreUniqueAndDotted) {
  std::set<std::string_view> seen;
  for (const CommandInfo& c : command_catalogue()) {
    EXPECT_TRUE(seen.insert(c.id).second) << c.id;
    auto dot = c.id.find('.');
    EXPECT_TRUE(dot != std::string_view::npos && dot > 0 && dot + 1 < c.id.size()) << c.id;
  }
}

TEST(Catalogue, BuiltOnceAndStable) {
  auto a = command_catalogue();
  auto b = command_catalogue();
  EXPECT_EQ(a.data(), b.data());
  EXPECT_EQ(find_command("cell.set"), &a[std::size_t(index_of("cell.set"))]);
}

TEST(Catalogue, LookupIsExact) {
  ASSERT_NE(find_command("cell.set"), nullptr);
  EXPECT_EQ(find_command("cell.set")->label, "Enter Cell");
  const std::string_view misses[] = {"Cell.set", " cell.set", "cell.set ",
                                     "",         "cell.se",   "cell.sets",
                                     "foo.bar",  "CELL.SET",  std::string_view("cell.set\0", 9)};
  for (std::string_view id : misses) {
    EXPECT_EQ(find_command(id), nullptr) << '"' << id << '"';
  }
}

TEST(Catalogue, LookupInAnInjectedList) {
  const CommandInfo injected[] = {
      command("test.fault", "Fault", {}, {}, EnabledPredicate::always_enabled,
              CommandFlags::RecordableUndoable, "{}"),
      command("test.nested", "Nested", {}, {}, EnabledPredicate::always_enabled,
              CommandFlags::Undoable, "{}"),
  };
  EXPECT_EQ(find_command(injected, "test.nested"), &injected[1]);
  EXPECT_EQ(find_command(injected, "cell.set"), nullptr);
  EXPECT_EQ(find_command("test.fault"), nullptr);
  EXPECT_FALSE(injected[1].recordable);
  EXPECT_TRUE(injected[1].undoable);
}

TEST(Catalogue, SerializedViews) {
  auto text = [](std::string_view id, std::optional<std::string> reason) {
    const CommandInfo* c = find_command(id);
    EXPECT_NE(c, nullptr) << id;
    if (!c) return std::string();
    return base::json::print_value(serialize_command_info(command_view(*c, std::move(reason))),
                                   base::json::Layout::Compact);
  };
  EXPECT_EQ(
      text("selection.stats", std::nullopt),
      R"({"enabled":true,"id":"selection.stats","label":"Selection Statistics","menu":[],)"
      R"("params":"{} → count, sum, average, min, max","shortcut":null,"shortcut_mac":null})");
  EXPECT_TRUE(text("edit.pasteSpecial", "the clipboard is empty")
                  .starts_with(R"({"disabled_reason":"the clipboard is empty","enabled":false,)"));
  EXPECT_TRUE(text("edit.pasteSpecial", "x")
                  .ends_with(R"("shortcut":"Ctrl+Alt+V","shortcut_mac":"Ctrl+Cmd+V"})"));
  EXPECT_TRUE(
      text("edit.goTo", "no workbook open")
          .starts_with(R"({"disabled_reason":"no workbook open","enabled":false,"id":"edit.goTo",)"
                       R"("label":"Go To…","menu":["Home","Editing","Find & Select"],"params")"));

  base::json::Value v = serialize_command_info(command_view(*find_command("insert.table"), {}));
  std::vector<std::string> keys;
  for (const auto& [k, _] : *v.as_object()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"enabled", "id", "label", "menu", "params", "shortcut",
                                            "shortcut_mac"}));
  EXPECT_EQ(*v.as_object()->find("shortcut"), base::json::Value("Cmd+T"));
}

// The whole catalogue as the finished system has it.
TEST(Catalogue, WholeCatalogue) {
  GTEST_SKIP() << "the home, sheet, controls, formulas, protection, view, macro, ink, "
                  "spelling, Solver, pivot, slicer, what-if and print tables have not joined the "
                  "catalogue yet, and the file and data tables only in part";
  auto cat = command_catalogue();
  ASSERT_EQ(cat.size(), 389u);
  EXPECT_EQ(cat[0].id, "file.new");
  EXPECT_EQ(cat[1].id, "file.open");
  EXPECT_EQ(cat[385].id, "file.exportPdf");
  EXPECT_EQ(cat[388].id, "pageLayout.pageSetup");
  EXPECT_EQ(cat[std::size_t(index_of("control.list")) + 1].id, "insert.equation");
  EXPECT_EQ(cat[std::size_t(index_of("equation.edit")) + 1].id, "data.sortAscending");
  std::size_t both = 0, recordable_only = 0, neither = 0, undoable_only = 0;
  std::size_t shortcut = 0, shortcut_mac = 0, no_menu = 0, four_parts = 0;
  std::map<EnabledPredicate, std::size_t> predicates;
  for (const CommandInfo& c : cat) {
    both += c.recordable && c.undoable;
    recordable_only += c.recordable && !c.undoable;
    neither += !c.recordable && !c.undoable;
    undoable_only += !c.recordable && c.undoable;
    shortcut += c.shortcut.has_value();
    shortcut_mac += c.shortcut_mac.has_value();
    no_menu += c.menu.empty();
    four_parts += c.menu.size() == 4;
    ++predicates[c.enabled];
  }
  EXPECT_EQ(both, 279u);
  EXPECT_EQ(recordable_only, 58u);
  EXPECT_EQ(neither, 51u);
  EXPECT_EQ(undoable_only, 1u);
  EXPECT_FALSE(find_command("review.allowEditRanges")->recordable);
  EXPECT_EQ(shortcut, 72u);
  EXPECT_EQ(shortcut_mac, 5u);
  EXPECT_EQ(no_menu, 96u);
  EXPECT_EQ(four_parts, 6u);
  using enum EnabledPredicate;
  EXPECT_EQ(predicates[needs_workbook], 366u);
  EXPECT_EQ(predicates[always_enabled], 17u);
  EXPECT_EQ(predicates[needs_clipboard], 2u);
  EXPECT_EQ(predicates[can_undo], 1u);
  EXPECT_EQ(predicates[can_redo], 1u);
  EXPECT_EQ(predicates[comment_navigation], 2u);
  EXPECT_EQ(find_command("home.alignLeft")->shortcut_mac, find_command("home.alignLeft")->shortcut);
}

}  // namespace
}  // namespace tabulorix::engine

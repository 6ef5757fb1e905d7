#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "base/json/reader.h"
#include "tabulorix/engine/document.h"
#include "tabulorix/interface/frame/app_frame.h"
#include "tabulorix/interface/frame/desktop_theme.h"
#include "tabulorix/interface/frame/file_bridge.h"
#include "tabulorix/interface/frame/routing.h"
#include "tabulorix/interface/looks/looks.h"
#include "vexil/ui/testing/frame_driver.h"

namespace tabulorix::interface {
namespace {

namespace json = base::json;
namespace fs = std::filesystem;

json::Value args(std::string_view text) { return *json::parse_value(text); }

// A state with recording hooks and a pinned clock.
struct Fixture {
  std::unique_ptr<UiApp> app;
  std::vector<std::string> opened_links;
  std::optional<std::string> next_save_path;
  double now = 1'000'000;
  Fixture() {
    PlatformHooks hooks;
    hooks.open_link = [this](const std::string& t) { opened_links.push_back(t); };
    hooks.choose_save_file = [this](const std::string&) { return next_save_path; };
    app = app_new(engine::new_engine_state(), std::move(hooks));
    app->clock = {[this] { return now; }, [this] { return now; }};
  }
  UiApp& operator*() { return *app; }
  UiApp* operator->() { return app.get(); }
};

fs::path temp_dir() {
  const fs::path d = fs::temp_directory_path() / ("tbx-frame-" + std::to_string(::getpid()));
  fs::create_directories(d);
  return d;
}

TEST(ShowError, BoxesAndToasts) {
  Fixture f;
  show_error(*f, "command `home.bold`: no workbook open");
  ASSERT_TRUE(f->message_box);
  EXPECT_EQ(f->message_box->title, "Quenbyledger");
  EXPECT_EQ(f->message_box->text, "no workbook open");
  f->message_box.reset();
  show_error(*f, "command `edit.undo` is not available right now: nothing to undo");
  ASSERT_TRUE(f->toast);
  EXPECT_EQ(f->toast->text, "command `edit.undo` is not available right now: nothing to undo");
  EXPECT_EQ(f->toast->shown_at, f.now);
  EXPECT_FALSE(f->message_box);
  // Through run_command: a refused engine command shows its reason once.
  engine::new_document(f->engine);
  run_command(*f, "sheet.activate", args(R"({"sheet": 99})"));
  ASSERT_TRUE(f->message_box);
  const std::string first = f->message_box->text;
  run_command(*f, "sheet.activate", args(R"({"sheet": 99})"));
  EXPECT_EQ(f->message_box->text, first);
  run_command(*f, "no.such.command", json::Value());
  EXPECT_EQ(f->message_box->text, "unknown command `no.such.command`");
}

TEST(InterfaceCommands, Table) {
  struct Case {
    std::string_view id, params, result;  // result: the JSON answer, or "!" + the error
  };
  const Case cases[] = {
      {"view.interfaceScale", R"({"percent": 74.4})", R"({"percent":75})"},
      {"view.interfaceScale", R"({"percent": 199.5})", R"({"percent":200})"},
      {"view.interfaceScale", R"({"percent": "AUTO"})", R"({"percent":100})"},
      {"view.interfaceScale", R"({"percent": "150"})",
       "!missing `percent` (75\u2013200, or \"auto\")"},
      {"app.language.set", R"({"language": "Português"})",
       "!unknown language \"Português\" (use one of \"en\", \"es\", \"el\", \"zh\", \"ja\", "
       "\"ko\", "
       "\"ru\", \"pt\", \"de\", \"cs\", \"fr\", \"sr\", \"pl\", \"it\", \"uk\", \"vi\", \"nl\", "
       "\"ro\", \"tr\")"},
      {"app.language.set", R"({"code": "pt-BR"})", R"({"language":"pt"})"},
      {"app.language.set", R"({"language": 5, "code": "de"})",
       "!unknown language \"\" (use one of \"en\", \"es\", \"el\", \"zh\", \"ja\", \"ko\", \"ru\", "
       "\"pt\", \"de\", \"cs\", \"fr\", \"sr\", \"pl\", \"it\", \"uk\", \"vi\", \"nl\", \"ro\", "
       "\"tr\")"},
      {"ui.backstage", R"({"page": "nowhere\n"})",
       "!unknown File page \"nowhere\" (use home, new, open, info, saveAs, print, export, options "
       "or close)"},
      {"ui.backstage", R"({"page": " Print "})", R"({"page":"print"})"},
      {"ui.backstage", R"({"page": "account"})", R"({"page":"account"})"},
      {"ui.backstage", R"({"page": "close"})", R"({"page":null})"},
      {"view.theme", R"({"mode": "System"})", "!theme mode must be system, light, or dark"},
      {"view.theme", R"({"mode": "dark"})", R"({"mode":"dark"})"},
      {"ui.window.beginResize", R"({"direction": "North"})",
       "!direction must be north, south, east, west, northeast, northwest, southeast, or "
       "southwest"},
      {"view.expandFormulaBar", R"({"lines": 150})", R"({"lines":100,"on":true})"},
      {"view.expandFormulaBar", R"({"lines": 1})", R"({"lines":100,"on":false})"},
      {"view.expandFormulaBar", R"({"lines": 2.5})", R"({"on":true})"},
      {"ui.notice", "{}", "null"},
      {"ui.ribbonTab", "{}", "null"},
  };
  Fixture f;
  for (const Case& c : cases) {
    auto r = ui_execute_command(*f, c.id, args(c.params));
    if (c.result.starts_with('!')) {
      ASSERT_FALSE(r) << c.id << " " << c.params;
      EXPECT_EQ(r.error(), c.result.substr(1)) << c.id;
    } else {
      ASSERT_TRUE(r) << c.id << " " << c.params << ": " << r.error();
      EXPECT_EQ(json::print_value(*r, json::Layout::Compact), c.result) << c.id << c.params;
    }
  }
  EXPECT_EQ(f->prefs.ribbonTab, "Home");
  EXPECT_EQ(f->prefs.language, Language::PortugueseBrazil);
}

TEST(InterfaceCommands, DarkModeLeavesTheSystemTheme) {
  Fixture f;
  f->prefs.systemTheme = true;
  f->effective_dark = true;
  auto r = ui_execute_command(*f, "view.darkMode", json::Value());
  ASSERT_TRUE(r);
  EXPECT_FALSE(f->prefs.dark);
  EXPECT_FALSE(f->prefs.systemTheme);
}

TEST(SaveAs, ChosenNamesGetTheWorkbookExtension) {
  EXPECT_EQ(save_as_path("/d/budget"), "/d/budget.xlsx");
  EXPECT_EQ(save_as_path("/d/budget.xlsm"), "/d/budget.xlsm");
  EXPECT_EQ(save_as_path("/d/.hidden"), "/d/.hidden.xlsx");

  Fixture f;
  engine::new_document(f->engine);
  const fs::path dir = temp_dir();
  f.next_save_path = (dir / "budget").string();
  open_dialog(*f, "saveAs", json::Value());
  EXPECT_FALSE(f->message_box) << f->message_box->text;
  EXPECT_TRUE(fs::exists(dir / "budget.xlsx"));
  EXPECT_EQ(engine::document_name(*active_doc(*f)), "budget.xlsx");
  f.next_save_path.reset();
  open_dialog(*f, "saveAs", json::Value());  // cancelled: nothing happens
  EXPECT_FALSE(f->message_box);
  fs::remove_all(dir);
}

TEST(OpenAndQuit, RecentNoticesAndQuestions) {
  std::vector<std::string> recent;
  remember_recent(recent, "a");
  remember_recent(recent, "b");
  remember_recent(recent, "a");
  EXPECT_EQ(recent, (std::vector<std::string>{"a", "b"}));
  for (int i = 0; i < 21; ++i) remember_recent(recent, "p" + std::to_string(i));
  EXPECT_EQ(recent.size(), 20u);
  EXPECT_EQ(recent.back(), "p1");

  Fixture f;
  show_open_notices(*f, args(R"({"warnings": ["one", "two", "three"]})"));
  ASSERT_TRUE(f->notice_bar);
  EXPECT_EQ(f->notice_bar->text, "3 items in this file were handled differently. First: one");
  show_open_notices(*f, args(R"({"warnings": ["The VBA project was dropped"]})"));
  EXPECT_TRUE(f->notice_bar->emphasis);
  EXPECT_TRUE(f->notice_bar->text.starts_with("This workbook's macros could not be loaded"));
  show_open_notices(*f, args(R"({"warnings": ["vba stays"]})"));
  EXPECT_EQ(f->notice_bar->text, "vba stays");
  show_open_notices(*f, args("{}"));
  EXPECT_FALSE(f->notice_bar);

  // Two modified documents: asked about in turn; Cancel on the second keeps it open.
  engine::new_document(f->engine);
  ASSERT_TRUE(ui_execute_command(*f, "cell.set", args(R"({"cell":"A1","input":"1"})")));
  engine::new_document(f->engine);
  ASSERT_TRUE(ui_execute_command(*f, "cell.set", args(R"({"cell":"A1","input":"2"})")));
  ask_save_changes(*f);
  ASSERT_TRUE(f->dialog);
  EXPECT_EQ(f->dialog->name, "saveChanges");
  EXPECT_EQ(*f->dialog->values.find("title")->as_string(), "Book1");
  EXPECT_TRUE(answer_save_changes(*f, 1, true));
  ASSERT_TRUE(f->dialog);
  EXPECT_EQ(*f->dialog->values.find("title")->as_string(), "Book2");
  EXPECT_TRUE(answer_save_changes(*f, 2, true));
  EXPECT_EQ(f->engine.documents.size(), 1u);
  EXPECT_FALSE(f->close_confirmed);
}

TEST(OpenAndQuit, OpeningAFileAddsItToRecentOnce) {
  Fixture f;
  const fs::path dir = temp_dir();
  engine::new_document(f->engine);
  ASSERT_TRUE(ui_execute_command(*f, "file.save",
                                 args(R"({"path": ")" + (dir / "r.json").string() + "\"}")));
  open_workbook_file(*f, (dir / "r.json").string());
  open_workbook_file(*f, (dir / "r.json").string());
  EXPECT_EQ(f->prefs.recent, (std::vector<std::string>{(dir / "r.json").string()}));
  EXPECT_EQ(f->engine.documents.size(), 3u);
  open_workbook_file(*f, (dir / "missing.xlsx").string());
  ASSERT_TRUE(f->message_box);
  EXPECT_EQ(f->message_box->title, "Quenbyledger");
  EXPECT_TRUE(f->message_box->text.starts_with("cannot open")) << f->message_box->text;
  fs::remove_all(dir);
}

TEST(Frame, ZoomTitleAndAutosave) {
  Fixture f;
  engine::new_document(f->engine);
  vexil::ui::Context ctx;
  FrameEnv env;
  env.fonts.discover = false;
  const std::pair<int, float> scales[] = {{50, 0.75f}, {250, 2.0f}, {100, 1.0f}};
  for (auto [percent, zoom] : scales) {
    f->prefs.interfaceScale = static_cast<std::uint16_t>(percent);
    ctx.run({}, [&](vexil::ui::Context& c) { app_frame(*f, c, env); });
    EXPECT_FLOAT_EQ(ctx.zoom_factor(), zoom) << percent;
  }
  EXPECT_EQ(f->last_title, "Book1 - Quenbyledger");

  // Automatic saves: exactly ".xlsx", more than 2 s apart.
  const fs::path dir = temp_dir();
  f->prefs.autosave = true;
  for (const char* name : {"Budget.XLSX", "Budget.xlsx"}) {
    engine::Document* doc = active_doc(*f);
    doc->path = (dir / name).string();
    ASSERT_TRUE(ui_execute_command(*f, "cell.set", args(R"({"cell":"A1","input":"5"})")));
    f.now += 2001;
    ctx.run({}, [&](vexil::ui::Context& c) { app_frame(*f, c, env); });
    EXPECT_EQ(engine::document_modified(*active_doc(*f)), std::string(name) == "Budget.XLSX")
        << name;
  }
  EXPECT_EQ(f->last_title, "Budget.xlsx - Quenbyledger");
  fs::remove_all(dir);
}

TEST(Keytips, AltThenLettersThenEscape) {
  Fixture f;
  engine::new_document(f->engine);
  vexil::ui_testing::FrameDriver driver;
  FrameEnv env;
  env.fonts.discover = false;
  driver.set_frame([&](vexil::ui::Context& c) {
    app_frame(*f, c, env);
    app_ui(*f, c, env);
  });
  driver.frame();
  driver.frame();
  using vexil::ui::Key;
  driver.press(Key::AltLeft, vexil::ui::Modifiers::make_alt());
  ASSERT_TRUE(f->keytips.sequence);
  driver.press(Key::H);
  driver.press(Key::B);
  EXPECT_EQ(f->keytips.sequence, "HB");
  driver.press(Key::Escape);
  EXPECT_EQ(f->keytips.sequence, "H");
  driver.press(Key::B);
  driver.press(Key::A);
  EXPECT_FALSE(f->keytips.sequence);
  EXPECT_EQ(f->last_border_preset, "all");
  driver.press(Key::F10);
  ASSERT_TRUE(f->keytips.sequence);
  driver.press(Key::F);
  EXPECT_TRUE(f->backstage);
  EXPECT_FALSE(f->keytips.sequence);
}

TEST(Looks, ButtonsAndIdempotence) {
  EXPECT_EQ(light_visuals().hovered.weak_bg_fill, vexil::ui::Color32::from_rgb(235, 235, 235));
  EXPECT_EQ(dark_visuals().hovered.weak_bg_fill, vexil::ui::Color32::from_rgb(66, 66, 66));
  EXPECT_EQ(light_visuals().active.weak_bg_fill, vexil::ui::Color32::from_rgb(221, 221, 221));
  EXPECT_EQ(light_visuals().inactive.weak_bg_fill, vexil::ui::Color32::TRANSPARENT);
  vexil::ui::Context a, b;
  apply_theme_visuals(a, true);
  apply_theme_visuals(b, true);
  apply_theme_visuals(b, true);
  EXPECT_EQ(a.theme_preference(), vexil::ui::ThemePreference::Dark);
  EXPECT_EQ(a.fallback_theme(), vexil::ui::Theme::Light);
  EXPECT_EQ(a.style().visuals.panel_fill, b.style().visuals.panel_fill);
  EXPECT_EQ(a.style().spacing.interact_height, 22.0f);
  EXPECT_EQ(stored_looks(a).text.heading.family.name, "ui-bold");
}

}  // namespace
}  // namespace tabulorix::interface

namespace tabulorix::interface {
namespace {

TEST(DesktopTheme, OneUndeterminedReading) {
  auto receiver = start_desktop_theme_watcher();
  ASSERT_TRUE(receiver);
  std::optional<std::uint8_t> first;
  for (int i = 0; i < 200 && !first; ++i) {
    first = receiver->try_recv();
    if (!first) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(first, 2);
  EXPECT_FALSE(receiver->try_recv());
  // A watcher whose receiver is gone ends at once.
  auto channel = base::make_arc<ThemeChannel>();
  { ThemeReceiver gone(channel); }
  desktop_theme_watcher(channel);
  EXPECT_TRUE(channel->messages.empty());
}

}  // namespace
}  // namespace tabulorix::interface

#include "tabulorix/interface/frame/release_channel.h"

namespace tabulorix::interface {
namespace {

TEST(ReleaseChannel, OnceAndVersionSuffix) {
  if (release_channel() == ReleaseChannel::Unselected) {
    ASSERT_TRUE(select_channel_once(false, "0.19.1"));
  }
  EXPECT_EQ(select_channel_once(false, "0.19.1").error(), "the channel was already selected");
  EXPECT_EQ(product_name(), "Quenbyledger");
  EXPECT_EQ(channel_version_suffix("0.20.0-nightly.5.g0123456789ab"), "0123456789ab");
  EXPECT_EQ(channel_version_suffix("0.20.0-nightly.5.gx.g0123456789ab"), "0123456789ab");
  EXPECT_FALSE(channel_version_suffix("0.20.0-nightly.5.g0123456789aB"));
  EXPECT_FALSE(channel_version_suffix("0.20.0-nightly.5.g0123456789a"));
  EXPECT_FALSE(channel_version_suffix("0.20.0-nightly.5.g0123456789abc"));
  EXPECT_FALSE(channel_version_suffix("0.19.1.g0123456789ab"));
}

}  // namespace
}  // namespace tabulorix::interface

namespace tabulorix::interface {
namespace {

TEST(Printing, RefusalsAndStatusReports) {
  Fixture f;
  engine::new_document(f->engine);
  run_command(*f, "file.print", json::Value());
  ASSERT_TRUE(f->message_box);
  EXPECT_EQ(f->message_box->text, "Printing is unavailable here; export a PDF instead.");

  f->hooks.submit_print = [](std::vector<std::uint8_t>, PrintJobSettings) {
    return std::function<std::optional<std::pair<bool, std::string>>()>();
  };
  EXPECT_EQ(submit_print_job(*f, json::Value()).error(),
            "Select an available printer in File > Print before submitting.");
  f->print_state.submission_pending = true;
  EXPECT_EQ(submit_print_job(*f, json::Value()).error(), "A print job is already being submitted.");

  // Two jobs failing with the same text are each reported once.
  f->message_box.reset();
  for (int job = 0; job < 2; ++job) {
    f->print_state.status = PrintStatus{3, {}};
    f->last_print_status.reset();
    f->print_state.submission_pending = true;
    f->print_state.pending_job = [] { return std::optional(PrintStatus{5, "paper jam"}); };
    poll_print_status(*f);
    ASSERT_TRUE(f->message_box) << job;
    EXPECT_EQ(f->message_box->text, "Print failed: paper jam");
    f->message_box.reset();
    poll_print_status(*f);
    EXPECT_FALSE(f->message_box);
  }
  f->print_state.status = PrintStatus{4, "  "};
  poll_print_status(*f);
  ASSERT_TRUE(f->toast);
  EXPECT_EQ(f->toast->text, "Print job submitted.");
}

TEST(Printing, ExportBytesGoToTheSaveHook) {
  Fixture f;
  std::string saved_name;
  f->hooks.save_bytes = [&](const std::string& name, std::vector<std::uint8_t>) {
    saved_name = name;
  };
  deliver_export_bytes(*f, args(R"({"base64": "JVBERg=="})"));
  EXPECT_EQ(saved_name, "Book1.pdf");
  engine::new_document(f->engine);
  active_doc(*f)->path = "/d/Budget.xlsx";
  deliver_export_bytes(*f, args(R"({"base64": "JVBERg=="})"));
  EXPECT_EQ(saved_name, "Budget.pdf");
  saved_name.clear();
  deliver_export_bytes(*f, args(R"({"base64": "JVBERg==", "path": "/x.pdf"})"));
  EXPECT_EQ(saved_name, "");
}

TEST(Scroll, PositionsPerWindowAndTheNameBox) {
  Fixture f;
  engine::new_document(f->engine);
  engine::Document* doc = active_doc(*f);
  {
    model::Workbook copy = *doc->workbook;
    model::Sheet& s = model::sheet_make_mut(copy, 0);
    s.view_top_left = {9, 2};  // C10
    model::DefinedName name;
    name.name = "Data";
    name.formula = "=SHEET1!$A$1:$B$2";
    copy.names.push_back(name);
    doc->workbook = base::Arc<model::Workbook>::make(std::move(copy));
    doc->saved = doc->workbook;
  }
  EXPECT_EQ(sheet_scroll_offset(*f), (std::pair<float, float>{128, 180}));
  *sheet_scroll_offset_mut(*f) = {64.0f, 40.0f};  // B3
  store_scroll_positions(*f);
  EXPECT_EQ(doc->workbook->sheets[0]->view_top_left, (core::CellRef{2, 1}));
  EXPECT_FALSE(engine::document_modified(*doc));

  EXPECT_EQ(name_box_text(*f), "A1");
  doc->selection.ranges = {core::RangeRef{{0, 0}, {1, 1}}};
  EXPECT_EQ(name_box_text(*f), "Data");
  doc->selection.ranges = {core::RangeRef{{0, 0}, {2, 1}}};
  f->grid_selecting = true;
  EXPECT_EQ(name_box_text(*f), "3R x 2C");
}

}  // namespace
}  // namespace tabulorix::interface

namespace tabulorix::interface {
namespace {

TEST(Clipboard, PicturesAndExternalText) {
  Fixture f;
  paste_clipboard_picture(*f, 0, 3, {1, 2, 3});
  EXPECT_EQ(f->message_box->text, "The picture on the clipboard is empty.");
  paste_clipboard_picture(*f, 16'384, 4'097, {});
  EXPECT_EQ(f->message_box->text, "The picture on the clipboard is too large to paste.");
  paste_clipboard_picture(*f, 2, 2, {1, 2, 3});
  EXPECT_EQ(f->message_box->text, "The picture on the clipboard can't be read.");

  // A cut whose text comes back without its last line end still counts as the cut: with the
  // engine's clipboard empty the engine is asked to paste and says why it cannot.
  std::vector<std::string> seen;
  f->command_observer = [&](std::string_view id, const json::Value& a, const json::Value*,
                            const std::string*) {
    seen.push_back(std::string(id) + " " + json::print_value(a, json::Layout::Compact));
  };
  engine::new_document(f->engine);
  f->cut_text = "a\tb\r\n";
  f->hooks.clipboard_read_text = [] { return std::optional<std::string>("a\tb"); };
  paste_from_clipboard(*f);
  f->cut_text.reset();
  paste_from_clipboard(*f);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], "edit.paste {}");
  EXPECT_EQ(seen[1], R"(edit.paste {"text":"a\tb"})");
}

}  // namespace
}  // namespace tabulorix::interface

namespace tabulorix::interface {
namespace {

TEST(UiAppState, DefaultsAndPageNames) {
  Fixture f;
  EXPECT_EQ(json::print_value(prefs_to_json(f->prefs), json::Layout::Compact),
            R"({"animations":true,"autocomplete":true,"autosave":false,"dark":false,)"
            R"("formulaBarExpanded":false,"formulaBarLines":5,"highlightActiveRow":false,)"
            R"("interfaceScale":100,"language":"en","recent":[],"ribbonCollapsed":false,)"
            R"("ribbonTab":"Home","statusBar":true,"systemTheme":false})");
  EXPECT_EQ(parse_backstage_page(" Print "), BackstagePage::Print);
  EXPECT_EQ(parse_backstage_page("SAVEAS"), BackstagePage::SaveAs);
  EXPECT_FALSE(parse_backstage_page("save as"));
}

}  // namespace
}  // namespace tabulorix::interface

namespace tabulorix::interface {
namespace {

TEST(Dialogs, FieldsAndConfirmChecks) {
  Fixture f;
  EXPECT_EQ(set_dialog_field(*f, args(R"({"value": 1})")).error(), "missing `field`");
  EXPECT_EQ(set_dialog_field(*f, args(R"({"field": "x"})")).error(), "no dialog is open");
  engine::new_document(f->engine);
  open_dialog(*f, "zoom", json::Value());
  ASSERT_TRUE(set_dialog_field(*f, args(R"({"field": "percent", "value": 75})")));
  EXPECT_EQ(*f->dialog->values.find("preset")->as_string(), "75");
  EXPECT_EQ(f->dialog->ok_command, "view.zoom");
  ASSERT_TRUE(set_dialog_field(*f, args(R"({"field": "preset", "value": "inf"})")));
  EXPECT_TRUE(f->dialog->values.find("percent")->is_null());
  ASSERT_TRUE(set_dialog_field(*f, args(R"({"field": "preset", "value": "fit"})")));
  EXPECT_EQ(f->dialog->ok_command, "view.zoomToSelection");
  EXPECT_TRUE(check_dialog_confirm(*f));
  f->dialog->bound_sheet = 999'999;
  EXPECT_EQ(check_dialog_confirm(*f).error(),
            "The sheet this dialog was opened on was deleted. Cancel, then open the dialog again "
            "on the sheet it should use.");
  open_dialog(*f, "sort", json::Value());
  EXPECT_EQ(check_dialog_confirm(*f).error(),
            "this dialog has no OK command; drive it with its own commands");
  // The macro step editor is never replaced by another dialog.
  f->dialog = new_dialog_state("macroEditor", "Macro", json::Value());
  open_dialog(*f, "goalSeek", json::Value());
  EXPECT_EQ(f->dialog->name, "macroEditor");
  EXPECT_EQ(f->message_box->title, "Macro");
}

}  // namespace
}  // namespace tabulorix::interface

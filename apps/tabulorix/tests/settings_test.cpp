#include "settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace tabulorix::app {
namespace {

namespace fs = std::filesystem;
using interface::Language;

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A private settings folder through XDG_CONFIG_HOME, with TABULORIX_NO_PREFS cleared.
class SettingsFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("tbx-settings-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "Tabulorix");
    ::setenv("XDG_CONFIG_HOME", root.c_str(), 1);
    ::unsetenv("TABULORIX_NO_PREFS");
    ::setenv("LANGUAGE", "de_DE", 1);
  }
  void TearDown() override {
    fs::remove_all(root);
    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("LANGUAGE");
  }
  void write(const char* name, std::string_view text) {
    std::ofstream(root / "Tabulorix" / name, std::ios::binary) << text;
  }
  std::unique_ptr<interface::UiApp> load() {
    auto app = interface::app_new(engine::new_engine_state(), {});
    load_settings(*app);
    return app;
  }
  fs::path root;
};

TEST_F(SettingsFolder, UiStateTable) {
  auto none = load();
  EXPECT_EQ(none->prefs.language, Language::German);
  EXPECT_TRUE(none->prefs.systemTheme);

  write("ui.json", "{}");
  auto empty = load();
  EXPECT_FALSE(empty->prefs.systemTheme);
  EXPECT_EQ(empty->prefs.language, Language::German);

  const std::pair<std::string_view, int> scales[] = {
      {"60", 75}, {"250", 200},      {"99.5", 100}, {"124.4", 124},
      {"-5", 75}, {"\"auto\"", 100}, {"null", 100}};
  for (auto [text, want] : scales) {
    write("ui.json", "{\"interfaceScale\": " + std::string(text) + "}");
    EXPECT_EQ(load()->prefs.interfaceScale, want) << text;
  }
  const std::pair<std::string_view, Language> languages[] = {
      {"\"pt-BR\"", Language::PortugueseBrazil},
      {"\" EN_us \"", Language::English},
      {"\"xx\"", Language::German},
      {"7", Language::German}};
  for (auto [text, want] : languages) {
    write("ui.json", "{\"language\": " + std::string(text) + "}");
    EXPECT_EQ(load()->prefs.language, want) << text;
  }
  write("ui.json", R"({"ribbonTab": "Data", "dark": true})");
  auto tab = load();
  EXPECT_EQ(tab->prefs.ribbonTab, "Home");
  EXPECT_TRUE(tab->prefs.dark);
  // A wrong type, a repeated key or a byte-order mark: the whole file is ignored.
  for (std::string_view bad :
       {R"({"dark": 1, "animations": false})", R"({"animations": false, "animations": false})",
        "\xEF\xBB\xBF{\"animations\": false}", R"({"animations": false} x)"}) {
    write("ui.json", bad);
    EXPECT_TRUE(load()->prefs.animations) << bad;
  }
}

TEST_F(SettingsFolder, PrefsTable) {
  write("prefs.json", R"({"sheetsInNewWorkbook": -1, "userName": "Ann"})");
  EXPECT_EQ(load()->engine_prefs.userName, "Tabulorix User");
  write("prefs.json", R"({"sheetsInNewWorkbook": 2.0, "userName": "Ann"})");
  EXPECT_EQ(load()->engine_prefs.userName, "Tabulorix User");
  write("prefs.json", R"({"userName": null})");
  EXPECT_EQ(load()->engine_prefs.userName, "Tabulorix User");
  write(
      "prefs.json",
      R"({"recentFunctions": ["sum", "Sum", "NOSUCHFN", 3, "vlookup"], "statusBar": {"sum": false},
            "sheetsInNewWorkbook": 3, "defaultFontSize": 12, "unknown": [1, {"x": 2}]})");
  auto app = load();
  EXPECT_EQ(app->engine_prefs.recentFunctions, (std::vector<std::string>{"SUM", "VLOOKUP"}));
  EXPECT_TRUE(app->engine_prefs.statusBar.average);
  EXPECT_FALSE(app->engine_prefs.statusBar.sum);
  EXPECT_EQ(app->engine.options.sheets_in_new_workbook, 3u);
  EXPECT_NE(write_prefs_json(app->engine_prefs).find("\"defaultFontSize\": 12.0,"),
            std::string::npos);
  write("prefs.json", R"({"recentFunctions": "SUM"})");
  EXPECT_EQ(load()->engine_prefs.recentFunctions.size(), 10u);
}

TEST_F(SettingsFolder, WrittenFilesMatchTheGoldenFilesAndReadBack) {
  auto app = interface::app_new(engine::new_engine_state(), {});
  app->prefs.recent = {"/home/ann/Budget.xlsx", "/tmp/ü \"q\".xlsx"};
  app->prefs.language = Language::Japanese;
  app->prefs.ribbonTab = "Data";
  app->engine_prefs.userDictionary = {"Quenby"};
  save_settings(*app);
  const fs::path dir = root / "Tabulorix";
  EXPECT_EQ(slurp(dir / "ui.json"), slurp(fs::path(TBX_TEST_DATA) / "ui.golden.json"));
  EXPECT_EQ(slurp(dir / "prefs.json"), slurp(fs::path(TBX_TEST_DATA) / "prefs.golden.json"));
  auto back = load();
  app->prefs.ribbonTab = "Home";
  EXPECT_EQ(back->prefs, app->prefs);
  EXPECT_EQ(back->engine_prefs, app->engine_prefs);
}

TEST_F(SettingsFolder, NoPrefsReadsAndWritesNothing) {
  write("ui.json", R"({"dark": true})");
  ::setenv("TABULORIX_NO_PREFS", "", 1);
  auto app = load();
  EXPECT_FALSE(app->prefs.dark);
  EXPECT_FALSE(app->prefs.systemTheme);
  save_settings(*app);
  EXPECT_EQ(slurp(root / "Tabulorix" / "ui.json"), R"({"dark": true})");
  EXPECT_FALSE(fs::exists(root / "Tabulorix" / "prefs.json"));
  ::unsetenv("TABULORIX_NO_PREFS");
}

}  // namespace
}  // namespace tabulorix::app

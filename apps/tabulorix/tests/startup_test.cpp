#include "startup.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>

#include "tabulorix/engine/document.h"
#include "tabulorix/interface/frame/file_bridge.h"

namespace tabulorix::app {
namespace {

struct StartRun {
  int status = -1;
  std::string out, err;
  std::optional<RunContext> context;
  std::size_t documents = 0;
  std::vector<std::string> names;
};

// Runs start-up with a toolkit that records what it was given instead of opening a window.
using FakeToolkit = std::function<std::expected<void, ToolkitError>(const RunContext&)>;

StartRun run(std::vector<std::string> args, std::map<std::string, std::string> vars = {},
             FakeToolkit fake = {}, std::vector<RunContext>* runs = nullptr) {
  interface::set_sample_folder(TBX_SAMPLE_DIR);
  StartRun r;
  StartupEnv env;
  env.open_log = false;
  vars.emplace("TABULORIX_NO_PREFS", "1");
  env.getenv = [&](const char* name) -> std::optional<std::string> {
    auto it = vars.find(name);
    return it == vars.end() ? std::nullopt : std::optional(it->second);
  };
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  env.out = out;
  env.err = err;
  ::setenv("TABULORIX_NO_PREFS", "1", 1);
  r.status = run_main(
      args,
      [&](const RunContext& ctx,
          std::unique_ptr<interface::UiApp>& app) -> std::expected<void, ToolkitError> {
        r.context = ctx;
        if (runs) runs->push_back(ctx);
        if (fake) return fake(ctx);
        r.documents = app->engine.documents.size();
        for (const auto& d : app->engine.documents) r.names.push_back(engine::document_name(*d));
        return {};
      },
      env);
  auto slurp = [](std::FILE* f) {
    std::string s;
    std::rewind(f);
    for (int c; (c = std::fgetc(f)) != EOF;) s += static_cast<char>(c);
    std::fclose(f);
    return s;
  };
  r.out = slurp(out);
  r.err = slurp(err);
  return r;
}

TEST(CommandLine, NoArgumentsOpensOneBlankWorkbook) {
  const StartRun r = run({});
  EXPECT_EQ(r.status, 0);
  ASSERT_TRUE(r.context);
  EXPECT_EQ(r.documents, 1u);
  EXPECT_EQ(r.context->window.width, 1440);
  EXPECT_EQ(r.context->window.height, 900);
  EXPECT_EQ(r.context->window.title, "Quenbyledger");
  EXPECT_EQ(r.context->window.app_id, "com.quenbysoftlabs.quenbyledger");
  EXPECT_EQ(run({}, {{"FLATPAK_ID", ""}}).context->window.app_id,
            "com.quenbysoftlabs.quenbyledger");
}

TEST(CommandLine, OptionScan) {
  struct Case {
    std::vector<std::string> args;
    std::optional<std::string> sample;
    std::optional<std::uint16_t> port;
    std::vector<std::string> files;
  };
  const Case cases[] = {
      {{"--sample"}, "sales", std::nullopt, {}},
      {{"--sample", "--control", "8000"}, "--control", std::nullopt, {"8000"}},
      {{"--control", "+8001"}, std::nullopt, 8001, {}},
      {{"--control", "70000"}, std::nullopt, std::nullopt, {}},
      {{"--sample", "a", "--sample", "b"}, "b", std::nullopt, {}},
      {{"-psn_0_12345", "-psn", "--other"}, std::nullopt, std::nullopt, {"-psn", "--other"}},
      {{"--", "--version"}, std::nullopt, std::nullopt, {"--", "--version"}},
  };
  for (const Case& c : cases) {
    const StartupOptions o = scan_options(c.args, std::nullopt, std::nullopt);
    EXPECT_EQ(o.sample, c.sample) << c.args[0];
    EXPECT_EQ(o.control_port, c.port) << c.args[0];
    EXPECT_EQ(o.files, c.files) << c.args[0];
  }
  EXPECT_FALSE(scan_options({"--control"}, 8000, std::nullopt).control_port);
  EXPECT_FALSE(scan_options({"--control-token"}, std::nullopt, "t").control_token);
  EXPECT_EQ(parse_port("0"), 0);
  for (std::string_view bad : {"", "+", "-", "-1", "8x", "65536"})
    EXPECT_FALSE(parse_port(bad)) << bad;
}

TEST(CommandLine, VersionAndStatuses) {
  StartRun v = run({"-V"});
  EXPECT_EQ(v.status, 0);
  EXPECT_EQ(v.out, "Quenbyledger 0.19.1\n");
  EXPECT_FALSE(v.context);

  StartRun files = run({"--", "--version"});
  EXPECT_EQ(files.out, "");
  EXPECT_EQ(files.status, 0);
  // A blank workbook, and the two names fail to open with a message (they are no files).
  EXPECT_EQ(files.documents, 1u);

  StartRun nightly =
      run({"--launch-profile", "nightly-v1", "--profile-root", "/n", "--", "a.xlsx"});
  EXPECT_EQ(nightly.status, 2);
  EXPECT_EQ(nightly.err,
            "Tabulorix launch profile: This is a stable Tabulorix build; nightly-v1 requires the "
            "nightly build\n");
  EXPECT_FALSE(nightly.context);
}

TEST(CommandLine, SampleOpensTheSalesWorkbook) {
  StartRun r = run({"--sample"});
  EXPECT_EQ(r.status, 0);
  ASSERT_EQ(r.documents, 1u);
  EXPECT_EQ(r.names[0], "Quarterly Sales Dashboard");
  StartRun bad = run({"--sample", "nowhere"});
  EXPECT_EQ(bad.documents, 1u);  // the blank workbook instead
}

TEST(Graphics, ChoiceAndTheSecondRun) {
  using D = DeviceType;
  EXPECT_EQ(decide_backends({}), (BackendSet{false, true}));
  EXPECT_EQ(decide_backends({{false, D::Cpu}}), (BackendSet{true, true}));
  EXPECT_EQ(decide_backends({{false, D::DiscreteGpu}, {true, D::Cpu}}), (BackendSet{false, true}));
  EXPECT_EQ(decide_backends({{false, D::DiscreteGpu}, {true, D::IntegratedGpu}}),
            (BackendSet{true, false}));
  EXPECT_EQ(parse_backend_set("GL, dx12"), (BackendSet{true, true}));
  EXPECT_FALSE(parse_backend_set("vulkan"));

  // The renderer fails before the application exists: one more run on the other set.
  auto fails = [](const RunContext& ctx) -> std::expected<void, ToolkitError> {
    return std::unexpected(ToolkitError{ToolkitError::Kind::Renderer,
                                        "no context on " + backend_set_text(ctx.backends)});
  };
  std::vector<RunContext> runs;
  StartRun twice = run({}, {}, fails, &runs);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].backends, (BackendSet{false, true}));
  EXPECT_EQ(runs[1].backends, (BackendSet{true, false}));
  EXPECT_EQ(twice.status, 1);
  EXPECT_EQ(twice.err, "Error: no context on DX12\n");
  // Forced by the override, or failing in the window system: no second run.
  runs.clear();
  run({}, {{"TABULORIX_BACKENDS", "gl"}}, fails, &runs);
  EXPECT_EQ(runs.size(), 1u);
  runs.clear();
  run(
      {}, {},
      [](const RunContext&) -> std::expected<void, ToolkitError> {
        return std::unexpected(ToolkitError{ToolkitError::Kind::WindowSystem, "no display"});
      },
      &runs);
  EXPECT_EQ(runs.size(), 1u);
}

TEST(LaunchProfile, Grammar) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  const Case cases[] = {
      {{"--launch-profile", "nightly-v1", "--profile-root", "/n", "a.xlsx"},
       "nightly-v1 accepts only its selector/root followed by -- and file names"},
      {{"--launch-profile", "--profile-root", "/n"}, "the profile selector/root needs a value"},
      {{"--profile-root=/n"},
       "the nightly protocol requires separate literal selector/root argument tokens"},
      {{"--launch-profile", "nightly-v1", "--launch-profile", "nightly-v1"},
       "the profile selector and root must each occur exactly once"},
      {{"--launch-profile", "Nightly-V1", "--profile-root", "/n", "--"},
       "unsupported launch profile (expected nightly-v1)"},
      {{"--launch-profile", "nightly-v1", "--profile-root", "n", "--"},
       "the nightly profile root must be absolute and contain no parent traversal"},
      {{"--launch-profile", "nightly-v1", "--profile-root", "/n/../m", "--"},
       "the nightly profile root must be absolute and contain no parent traversal"},
      {{"--launch-profile", "nightly-v1"},
       "--launch-profile and --profile-root must be supplied together"},
  };
  for (const Case& c : cases) {
    auto r = parse_launch_profile_args(c.args);
    ASSERT_FALSE(r) << c.error;
    EXPECT_EQ(r.error(), c.error);
  }
  auto ok = parse_launch_profile_args(
      {"--profile-root", "/n", "--launch-profile", "nightly-v1", "--", "a.xlsx", "b.xlsx"});
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->arguments, (std::vector<std::string>{"--", "a.xlsx", "b.xlsx"}));
  EXPECT_EQ(ok->profile_root, "/n");
  auto plain = parse_launch_profile_args({"--", "--profile-root=/x"});
  ASSERT_TRUE(plain);
  EXPECT_FALSE(plain->profile_root);
}

}  // namespace
}  // namespace tabulorix::app

#include "desktop_app.h"

namespace tabulorix::app {
namespace {

vexil::ui::RawInput close_click() {
  vexil::ui::RawInput raw;
  raw.screen_rect = vexil::ui::Rect::from_min_size({0, 0}, {1440, 900});
  raw.viewports[vexil::ui::ViewportId::ROOT].close_requested = true;
  return raw;
}

TEST(DesktopApp, ClosingWaitsForPrintingAndDroppedFilesOpen) {
  auto ui = interface::app_new(engine::new_engine_state(), {});
  engine::new_document(ui->engine);
  interface::FontSource fonts;
  fonts.discover = false;
  DesktopApp app(std::move(ui), {}, fonts);
  app.frame({});
  app.frame({});
  app.ui().print_state.submission_pending = true;
  app.frame(close_click());
  EXPECT_FALSE(app.closing());
  app.ui().print_state.submission_pending = false;
  app.frame(close_click());
  EXPECT_TRUE(app.closing());

  vexil::ui::RawInput drop;
  for (std::string path :
       {std::string(TBX_SAMPLE_DIR) + "/sales.xlsx", std::string("/x\xff.xlsx")}) {
    vexil::ui::DroppedFile f;
    f.path = path;
    drop.dropped_files.push_back(std::move(f));
  }
  app.frame(std::move(drop));
  // The untouched blank workbook gives way to the dropped file; the invalid name is passed over.
  ASSERT_EQ(app.ui().engine.documents.size(), 1u);
  EXPECT_EQ(app.ui().engine.documents[0]->path, std::string(TBX_SAMPLE_DIR) + "/sales.xlsx");
  EXPECT_FALSE(app.ui().message_box);
}

}  // namespace
}  // namespace tabulorix::app

#include "tabulorix/engine/commands/file/file_commands.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "base/base64.h"
#include "base/fs.h"
#include "base/log.h"
#include "tabulorix/display/cell_text.h"
#include "tabulorix/engine/commands/file/samples.h"
#include "tabulorix/engine/tests/command_test_support.h"
#include "tabulorix/model/sheet_access.h"

namespace tabulorix::engine {
namespace {

using command_testing::run;
namespace fs = std::filesystem;

struct TempDir {
  fs::path dir;
  TempDir() {
    char pattern[] = "/tmp/tbx_files_XXXXXX";
    dir = ::mkdtemp(pattern);
  }
  ~TempDir() { fs::remove_all(dir); }
  std::string at(std::string_view name) const { return (dir / name).string(); }
};

std::string requests(const EngineState& e) {
  std::string out;
  for (const auto& r : e.pending_effects) out += r.name + ";";
  return out;
}

TEST(FileCommands, OpenSaveAndClose) {
  TempDir t;
  const std::string csv = t.at("data.csv");
  ASSERT_TRUE(base::write_file_replacing(csv, std::string_view("a,b\n1,2\n")));
  EngineState e = new_engine_state();
  new_document(e);
  EXPECT_EQ(run(e, "file.open"), "null");
  EXPECT_EQ(requests(e), "open;");
  // The untouched start-up workbook gives way.
  EXPECT_EQ(run(e, "file.open", R"({"path":")" + csv + R"("})"),
            R"({"index":0,"sheets":["data"],"title":"data.csv","warnings":[]})");
  EXPECT_EQ(e.documents.size(), 1u);
  EXPECT_EQ(run(e, "file.open", R"({"path":")" + csv + R"("})"),
            R"({"alreadyOpen":true,"index":0})");
  // A CSV save writes the text and leaves the document bound to its own path.
  EXPECT_EQ(run(e, "cell.set", R"({"cell":"A3","input":"x"})").substr(0, 1), "{");
  const std::string book = t.at("book.xlsx");
  EXPECT_EQ(run(e, "file.close"), R"({"closed":false,"dirty":true})");
  EXPECT_EQ(run(e, "file.save", R"({"path":")" + book + R"("})").substr(0, 9), R"({"bytes":)");
  EXPECT_EQ(e.documents[0]->path, book);
  EXPECT_EQ(run(e, "file.close"), R"({"closed":true})");
  EXPECT_EQ(run(e, "file.open", R"({"path":")" + book + R"("})"),
            R"({"index":0,"sheets":["data"],"title":"book.xlsx","warnings":[]})");
  EXPECT_EQ(run(e, "file.exportCsv", R"({"path":")" + t.at("out") + R"("})"),
            R"({"bytes":14,"path":")" + t.at("out.csv") + R"("})");
  EXPECT_EQ(run(e, "file.exportCsv", R"({"path":")" + t.at("out.CSV") + R"(","values":true})"),
            R"({"bytes":14,"path":")" + t.at("out.CSV.csv") + R"("})");
  EXPECT_EQ(run(e, "file.exportHtml", R"({})"),
            "error: invalid parameters for `file.export`: missing `path`");
  EXPECT_EQ(run(e, "file.saveBytes", R"({"format":"pdf"})"),
            "error: book.pdf: unknown file format. Save as .xlsx, .csv, .tsv, .json or .html.");
  EXPECT_EQ(run(e, "file.save", R"({"path":")" + t.at("Out.PDF") + R"("})"),
            "error: Out.PDF: PDF export is not available yet. Save as .xlsx, .csv, .tsv, .json "
            "or .html.");
  EXPECT_EQ(run(e, "file.open", R"({"path":")" + t.dir.string() + R"("})"),
            "error: " + t.dir.string() + ": only regular files can be opened");
}

TEST(FileCommands, OpenFromBytesNamesImportsAndCountsNotices) {
  EngineState e = new_engine_state();
  const std::string b64 = base::encode_base64(std::vector<std::uint8_t>{'1', ',', '2', '\n'});
  EXPECT_EQ(run(e, "file.open", R"({"base64":"data:text/csv;base64,)" + b64 + R"("})"),
            R"({"index":0,"sheets":["Book"],"title":"Book.xlsx","warnings":[]})");
  EXPECT_FALSE(e.documents[0]->path);
  EXPECT_EQ(run(e, "file.open", R"({"base64":"-"})"),
            "error: invalid parameters for `file.open`: invalid base64");
  std::vector<std::string> seven;
  for (int i = 1; i <= 7; ++i) seven.push_back("n" + std::to_string(i));
  seven.insert(seven.begin(),
               "This workbook was password-protected. Tabulorix saves it without the password.");
  EXPECT_EQ(open_notices_message(seven),
            "n1\n\nn2\n\nn3\n\nn4\n\nn5\n\n2 additional import warnings.");
  EXPECT_EQ(open_notices_message({seven[0]}), std::nullopt);
}

TEST(FileCommands, WindowsPropertiesAndOptions) {
  EngineState e = new_engine_state();
  EXPECT_EQ(run(e, "file.options"), R"({"calculation":null})");
  new_document(e);
  EXPECT_EQ(run(e, "window.activate", R"({"index":-1})"),
            "error: invalid parameters for `window.activate`: missing `window`");
  EXPECT_EQ(run(e, "window.activate", R"({"index":3})"),
            "error: invalid parameters for `window.activate`: no such window");
  EXPECT_EQ(run(e, "window.activate", R"({"index":0,"window":null})"), "null");
  EXPECT_EQ(
      run(e, "file.properties", R"({"title":"Plan","author":null})"),
      R"({"author":"Tabulorix User","company":"","description":"","keywords":"","subject":"",)"
      R"("title":"Plan"})");
  EXPECT_EQ(e.documents[0]->workbook->props.title, "Plan");
  run(e, "edit.undo");
  EXPECT_EQ(e.documents[0]->workbook->props.title, "");
  EXPECT_EQ(run(e, "file.options").substr(0, 39), R"({"calculation":{"iterative":false,"maxC)");
  EXPECT_EQ(run(e, "window.close"), R"({"closed":true,"document":true})");
}

TEST(FileCommands, Samples) {
  EngineState e = new_engine_state();
  EXPECT_EQ(run(e, "file.new", R"({"sample":"Sales"})"),
            "error: invalid parameters for `file.new`: unknown sample `Sales`");
  EXPECT_EQ(sample_title("Sales"), "Sample");
  EXPECT_EQ(run(e, "file.new", R"({"sample":"sales"})"),
            R"({"index":0,"title":"Quarterly Sales Dashboard"})");
  const model::Workbook& wb = *e.documents[0]->workbook;
  const model::Sheet& s = *wb.sheets[0];
  EXPECT_EQ(s.name, "Sales");
  EXPECT_EQ(model::cell_value(s, 4, 6).as_number(), 217420.0);
  EXPECT_EQ(display::cell_display_text(wb, s, 4, 7), "28.4%");
  EXPECT_EQ(s.view_active, (core::CellRef{0, 0}));
  EXPECT_TRUE(e.documents[0]->undo.empty());
  ASSERT_EQ(run(e, "file.new", R"({"sample":"budget"})").substr(0, 10), R"({"index":1)");
  const model::Sheet& b = *e.documents[1]->workbook->sheets[0];
  EXPECT_EQ(model::cell_value(b, 14, 2).as_number(), 4265.0);
  EXPECT_NEAR(model::cell_value(b, 14, 3).as_number(), 4382.2, 1e-9);
  EXPECT_NEAR(model::cell_value(b, 14, 4).as_number(), -117.2, 1e-9);
  ASSERT_EQ(run(e, "file.new", R"({"sample":"grades"})").substr(0, 10), R"({"index":2)");
  const model::Sheet& g = *e.documents[2]->workbook->sheets[0];
  std::string grades;
  for (std::uint32_t r = 1; r <= 8; ++r) grades += model::cell_value(g, r, 6).as_text();
  EXPECT_EQ(grades, "ACBCACBD");
  // Two builds are equal and independent.
  auto one = new_sample_workbook("grades"), two = new_sample_workbook("grades");
  ASSERT_TRUE(one && two);
  EXPECT_FALSE(ptr_eq(one->sheets[0], two->sheets[0]));
  EXPECT_EQ(model::cell_value(*one->sheets[0], 1, 5).as_number(),
            model::cell_value(*two->sheets[0], 1, 5).as_number());
}

TEST(FileCommands, SampleStepsRunThroughTheGivenCatalogue) {
  // A catalogue whose cell.set fails: every failing step logs once and the sample is refused.
  std::vector<CommandInfo> catalogue(command_catalogue().begin(), command_catalogue().end());
  for (auto& c : catalogue)
    if (c.id == "cell.set")
      c.handler = [](EngineState&, const base::json::Value&) -> CommandResult {
        return std::unexpected(CommandError::message("injected"));
      };
  std::vector<std::string> logged;
  auto previous =
      base::set_log_sink([&](base::LogLevel, std::string_view target, std::string_view m) {
        if (target == "tabulorix_engine::sample" && m.find("failed") != std::string_view::npos)
          logged.emplace_back(m);
      });
  EXPECT_FALSE(new_sample_workbook_with(catalogue, "grades"));
  base::set_log_sink(previous);
  ASSERT_EQ(logged.size(), 16u);
  EXPECT_EQ(logged[0], "sample: cell.set failed: injected");
}

}  // namespace
}  // namespace tabulorix::engine

#include "tabulorix/files/open.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "tabulorix/core/value.h"
#include "tabulorix/display/cell_text.h"
#include "tabulorix/model/cell_store.h"
#include "tabulorix/model/sheet_access.h"
#include "vexil/decrypt/tests/encryptor.h"

namespace tabulorix::files {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Kind and text, so equal values compare equal.
std::string shown(const core::Value& v) {
  return std::to_string(static_cast<int>(v.kind())) + ":" + core::value_display_text(v);
}

Bytes bytes_of(std::string_view s) { return Bytes(s.begin(), s.end()); }

Bytes load(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

std::string text_at(const model::Workbook& wb, std::uint32_t row, std::uint32_t col,
                    std::size_t sheet = 0) {
  return display::cell_display_text(wb, *wb.sheets[sheet], row, col);
}

// "ok {sheet name} {A1 text}|{notices}" or "error {message}".
std::string outcome(std::string_view name, const Bytes& bytes, bool as_text = false) {
  auto opened = open_workbook_file_bytes(name, bytes, nullptr, as_text);
  if (!opened) return "error " + opened.error();
  std::string out =
      "ok " + opened->workbook.sheets[0]->name + " " + text_at(opened->workbook, 0, 0);
  for (const auto& n : opened->notices) out += "|" + n;
  return out;
}

constexpr std::string_view kTable =
    "<!-- saved --><html><body><table><tr><th>Name</th><th> </th></tr>"
    "<tr><td>a</td><td x:num=\"1.5\">1,5</td></tr></table></body></html>";

TEST(Open, ContentDecidesBeforeTheName) {
  const std::string web_notice =
      "'t.xls' is a web page (HTML), not a workbook in the format its name says: its table was "
      "opened as a sheet. Save as .xlsx to keep your changes.";
  Bytes random(600);
  for (std::size_t i = 0; i < random.size(); ++i) random[i] = std::uint8_t(i * 131 + 7);
  const Bytes other_cfb =
      vexil::cfb::testing::build_cfb({{"Contents", 2, bytes_of("not a workbook")}}).bytes;
  struct Case {
    std::string name;
    Bytes bytes;
    std::string expected;
  } cases[] = {
      {"empty", {}, "ok empty "},
      {"x.xlsx", bytes_of("a,b\n1,2\n"), "ok x a"},
      {"x.xlsx", random, "error We can't open 'x.xlsx': the file is not a valid zip package"},
      {"t.xls", bytes_of(kTable), "ok t Name|" + web_notice},
      {"t.html", bytes_of(kTable), "ok t Name"},
      {"dir/old.doc", other_cfb,
       "error 'dir/old.doc' is a legacy binary file but not a workbook (no workbook stream). "
       "Tabulorix can't open it."},
      {"a.TSV", bytes_of("x,y\tz\n"), "ok a x,y"},
      {".csv", bytes_of("1;2\n"), "ok .csv 1"},
      {"page.html", bytes_of("<html><p>no table</p></html>"),
       "ok page <html><p>no table</p></html>"},
      {"n.json", bytes_of("{"), "error not a Tabulorix JSON workbook"},
      {"h.csv", bytes_of("<table><tr><td>x</td></tr></table><x:Name> Q1\xC2\xA0 Sales </x:Name>"),
       "ok Q1 Sales x|'h.csv' is a web page (HTML), not a workbook in the format its name says: "
       "its table was opened as a sheet. Save as .xlsx to keep your changes."},
      {"History.html", bytes_of("<table><tr><td>x</td></tr></table><x:name>history</x:name>"),
       "ok Sheet1 x"},
  };
  for (const auto& c : cases) {
    const std::string got = outcome(c.name, c.bytes);
    EXPECT_EQ(got.substr(0, c.expected.size()), c.expected) << c.name << ": " << got;
  }
}

TEST(Open, WebPageTableKeepsNumbersAndBoldsHeaders) {
  auto opened = open_workbook_file_bytes("t.html", bytes_of(kTable), nullptr, false);
  ASSERT_TRUE(opened);
  const model::Workbook& wb = opened->workbook;
  const model::Sheet& s = *wb.sheets[0];
  EXPECT_EQ(shown(model::cell_value(s, 1, 1)), shown(core::Value::number(1.5)));
  const model::Style& header = model::style_at(wb.styles, model::cell_style_index(s, 0, 0));
  EXPECT_TRUE(header.font.bold);
  EXPECT_EQ(header.align.h, model::HAlign::Center);
  EXPECT_EQ(model::cell_style_index(s, 0, 1), 0u);  // white space only: not a header to style
  EXPECT_FALSE(wb.csv_delimiter);
  opened = open_workbook_file_bytes("t.html", bytes_of(kTable), nullptr, true);
  ASSERT_TRUE(opened);
  EXPECT_EQ(shown(model::cell_value(*opened->workbook.sheets[0], 1, 1)),
            shown(core::Value::text("1,5")));
}

TEST(Open, FileKinds) {
  struct Case {
    const char* path;
    std::optional<FileKind> kind;
  } cases[] = {{"Book1.XLSM", FileKind::Xlsx}, {"a.txt", FileKind::Tsv},
               {"/x/y.slk", FileKind::Sylk},   {".csv", std::nullopt},
               {"notes", std::nullopt},        {"a/..", std::nullopt},
               {"a.b/c", std::nullopt},        {"a.qzjson", FileKind::Json},
               {"a.", std::nullopt},           {"t.htm", FileKind::Html}};
  for (const auto& c : cases) EXPECT_EQ(file_kind_from_extension(c.path), c.kind) << c.path;
}

TEST(Open, Passwords) {
  using namespace vexil::decrypt::testing;
  const Bytes plain =
      load(std::string(TBX_SOURCE_DIR) + "/src/vexil/decrypt/tests/data/plain.xlsx");
  const auto agile = agile_encrypt(plain, "secret");
  const Bytes file = encrypted_file(agile.info, agile.package);
  auto with = [&](const char* password) {
    const auto secret = vexil::decrypt::secret_from_text(password);
    auto opened = open_workbook_file_bytes("p.xlsx", file, &secret, false);
    return opened ? "ok|" + opened->notices.front() : opened.error();
  };
  EXPECT_EQ(outcome("p.xlsx", file),
            "error 'p.xlsx' is password-protected. Enter its password to open it.");
  EXPECT_EQ(with("Secret"),
            "The password is incorrect. Check that Caps Lock is off and try again.");
  EXPECT_EQ(with("secret"), "ok|" + std::string(kPasswordNotice));
  // Rights management keeps its information in a storage, not a stream.
  const Bytes rights = vexil::cfb::testing::build_cfb(
                           {{"EncryptionInfo", 1, {}}, {"EncryptedPackage", 2, agile.package}})
                           .bytes;
  EXPECT_EQ(outcome("r.xlsx", rights),
            "error 'r.xlsx' uses rights-management encryption, which Tabulorix can't open yet. "
            "Remove the password in the program that made the file and try again.");
  const auto nested = agile_encrypt(file, "secret");
  const auto secret = vexil::decrypt::secret_from_text("secret");
  auto opened = open_workbook_file_bytes("n.xlsx", encrypted_file(nested.info, nested.package),
                                         &secret, false);
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error(),
            "We can't open 'n.xlsx': the encrypted file is damaged (it holds another encrypted "
            "file).");
}

TEST(Open, Sylk) {
  const std::string ok =
      "ID;PWXL\r\nC;Y1;X1;K3;ENOTAFORMULA(((\r\nC;Y1;X2;K\"t\"\r\nC;Y2;X1;K#N/A\r\n"
      "C;Y2;X2;K#FOO\r\nF;W1 1 0.5\r\nF;W2 2 8.43\r\nF;W3 3 0\r\nE\r\n";
  auto opened = open_workbook_file_bytes("dir/s.slk", bytes_of(ok), nullptr, false);
  ASSERT_TRUE(opened) << opened.error();
  const model::Sheet& s = *opened->workbook.sheets[0];
  EXPECT_EQ(s.name, "s");
  EXPECT_EQ(shown(model::cell_value(s, 0, 0)), shown(core::Value::number(3)));
  EXPECT_FALSE(model::cell_store_get(s.cells, 0, 0)->formula);
  EXPECT_EQ(shown(model::cell_value(s, 1, 0)), shown(core::Value::error(core::ErrorKind::NA)));
  EXPECT_EQ(shown(model::cell_value(s, 1, 1)), shown(core::Value::text("#FOO")));
  EXPECT_EQ(*s.cols.find(0)->size, 6.f);
  EXPECT_EQ(*s.cols.find(1)->size, 64.f);
  EXPECT_EQ(*s.cols.find(2)->size, 0.f);
  ASSERT_EQ(opened->notices.size(), 1u);
  EXPECT_EQ(opened->notices[0], "dir/s.slk: 1 SYLK records Tabulorix couldn't read were skipped");
  EXPECT_EQ(outcome("x.slk", bytes_of("C;Y1;X1;K1\r\n")),
            "error We can't open 'x.slk': it isn't a SYLK file (it doesn't start with an ID "
            "record).");
}

}  // namespace
}  // namespace tabulorix::files

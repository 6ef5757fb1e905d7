#include "base/fs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "base/base64.h"

namespace base {
namespace {

namespace fs = std::filesystem;

struct TempDir {
  fs::path dir;
  TempDir() {
    char pattern[] = "/tmp/tbx_fs_XXXXXX";
    dir = ::mkdtemp(pattern);
  }
  ~TempDir() { fs::remove_all(dir); }
  std::string at(std::string_view name) const { return (dir / name).string(); }
};

std::string slurp(const std::string& path) {
  auto bytes = read_file_limited(path);
  EXPECT_TRUE(bytes) << (bytes ? "" : bytes.error());
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

TEST(Fs, ReadRefusesWhatIsNotARegularFile) {
  TempDir t;
  const std::string fifo = t.at("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(read_file_limited(fifo).error(), fifo + ": only regular files can be opened");
  EXPECT_EQ(read_file_limited(t.dir.string()).error(),
            t.dir.string() + ": only regular files can be opened");
  EXPECT_EQ(read_file_limited(t.at("none")).error(), t.at("none") + ": No such file or directory");
  ASSERT_TRUE(write_file_replacing(t.at("a"), std::string_view("")));
  EXPECT_EQ(slurp(t.at("a")), "");
  fs::create_symlink(t.at("a"), t.at("link"));
  EXPECT_EQ(slurp(t.at("link")), "");  // links are followed to a regular file
}

TEST(Fs, ReadLimitIsTwoGibibytes) {
  if (!std::getenv("TBX_SLOW_TESTS")) GTEST_SKIP() << "reads 2 GiB; set TBX_SLOW_TESTS";
  TempDir t;
  const std::string path = t.at("big");
  { std::ofstream(path).close(); }
  fs::resize_file(path, kMaxReadFileBytes);
  auto bytes = read_file_limited(path);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(bytes->size(), kMaxReadFileBytes);
  bytes->clear();
  bytes->shrink_to_fit();
  fs::resize_file(path, kMaxReadFileBytes + 1);
  EXPECT_EQ(read_file_limited(path).error(), "files larger than 2 GB aren't supported");
}

TEST(Fs, ReplacingWriteKeepsModeLinksAndCleansUp) {
  TempDir t;
  const std::string a = t.at("a.xlsx");
  ASSERT_TRUE(write_file_replacing(a, std::string_view("one")));
  EXPECT_EQ(slurp(a), "one");
  struct stat st {};
  ASSERT_EQ(::stat(a.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ::chmod(a.c_str(), 0644);
  ASSERT_TRUE(write_file_replacing(a, std::string_view("two")));
  ::stat(a.c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  EXPECT_EQ(slurp(a), "two");

  // A leftover temporary file fails one save, naming the target, and is removed.
  { std::ofstream(a + ".qztmp") << "junk"; }
  const auto failed = write_file_replacing(a, std::string_view("three"));
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), a + ": File exists");
  EXPECT_FALSE(fs::exists(a + ".qztmp"));
  EXPECT_EQ(slurp(a), "two");
  ASSERT_TRUE(write_file_replacing(a, std::string_view("three")));
  EXPECT_EQ(slurp(a), "three");

  // A link stays a link; the file it names gets the bytes.
  const std::string link = t.at("link.xlsx");
  fs::create_symlink(a, link);
  ASSERT_TRUE(write_file_replacing(link, std::string_view("four")));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(slurp(a), "four");

  // A missing folder: the error names the path and leaves nothing behind.
  const std::string nowhere = t.at("no/such.xlsx");
  EXPECT_EQ(write_file_replacing(nowhere, std::string_view("x")).error(),
            nowhere + ": No such file or directory");
}

TEST(Fs, BannedThreadsNeitherReadNorWrite) {
  TempDir t;
  const std::string a = t.at("a.csv");
  ASSERT_TRUE(write_file_replacing(a, std::string_view("x")));
  {
    FileAccessBan ban;
    const std::string msg =
        ": scripts, and macro steps without the permission, can't read or "
        "write files";
    EXPECT_EQ(read_file_limited(a).error(), a + msg);
    EXPECT_EQ(write_file_replacing(a, std::string_view("y")).error(), a + msg);
    EXPECT_FALSE(fs::exists(a + ".qztmp"));
  }
  EXPECT_EQ(slurp(a), "x");
}

TEST(Fs, AbsolutePaths) {
  const std::string cwd = fs::current_path().string();
  EXPECT_EQ(absolute_path("a/./b/../c.xlsx"), cwd + "/a/c.xlsx");
  EXPECT_EQ(absolute_path("/x/../y/"), "/y");
  EXPECT_EQ(absolute_path(""), std::nullopt);
  EXPECT_EQ(absolute_parent_folder("/data/old.xls"), "/data");
  EXPECT_EQ(absolute_parent_folder("/"), std::nullopt);
  EXPECT_EQ(absolute_parent_folder("b.csv"), cwd);
}

// File bytes sent as text: the lenient alphabet, optionally behind a data-URL prefix.
TEST(Base64, DataUrls) {
  struct Case {
    const char* text;
    std::optional<std::string> bytes;
  } cases[] = {
      {"YWJj", "abc"},   {"YWJj\n", "abc"},  {"YW Jj", "abc"},
      {"Y=WJj", "abc"},  {"YWJj==", "abc"},  {"data:text/plain;base64,YWJj", "abc"},
      {"YWI", "ab"},     {"Y", ""},          {"", ""},
      {"data,YWJj", {}}, {"Data:,YWJj", {}}, {"YWJj-", {}},
      {"YW\vJj", {}},
  };
  for (const auto& c : cases) {
    auto got = decode_base64_data_url(c.text);
    EXPECT_EQ(
        got ? std::optional<std::string>(std::string(got->begin(), got->end())) : std::nullopt,
        c.bytes)
        << c.text;
  }
  // The group-at-a-time paths agree with the one-character path at every length and break.
  std::vector<std::uint8_t> bytes;
  for (std::size_t n = 0; n < 200; ++n) {
    const std::string text = encode_base64(bytes);
    EXPECT_EQ(decode_base64(text), bytes) << n;
    std::string spaced;
    for (std::size_t k = 0; k < text.size(); ++k)
      spaced += (k % 7 == 3 ? " " : "") + text.substr(k, 1);
    EXPECT_EQ(decode_base64(spaced), bytes) << n;
    bytes.push_back(std::uint8_t(n * 151 + 13));
  }
  const std::string abc = "abc";
  EXPECT_EQ(encode_base64(std::span(reinterpret_cast<const std::uint8_t*>(abc.data()), 1)), "YQ==");
}

}  // namespace
}  // namespace base

#include "base/fs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace base {
namespace {

thread_local int g_file_ban = 0;

std::string system_error_text(int error) { return std::system_category().message(error); }

std::string path_error(std::string_view path, int error) {
  return std::string(path) + ": " + system_error_text(error);
}

std::string banned_message(std::string_view path) {
  return std::string(path) +
         ": scripts, and macro steps without the permission, can't read or "
         "write files";
}

class Fd {
 public:
  explicit Fd(int fd) noexcept : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const noexcept { return fd_; }
  // Close reporting the error (a write-back failure can surface only here).
  int close() noexcept {
    const int r = ::close(fd_);
    fd_ = -1;
    return r;
  }

 private:
  int fd_;
};

}  // namespace

FileAccessBan::FileAccessBan() noexcept { ++g_file_ban; }
FileAccessBan::~FileAccessBan() { --g_file_ban; }
bool file_access_banned() noexcept { return g_file_ban > 0; }

std::expected<std::vector<std::uint8_t>, std::string> read_file_limited(std::string_view path) {
  if (file_access_banned()) return std::unexpected(banned_message(path));
  const std::string p(path);
  Fd fd(::open(p.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) return std::unexpected(path_error(path, errno));
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return std::unexpected(path_error(path, errno));
  if (!S_ISREG(st.st_mode)) return std::unexpected(p + ": only regular files can be opened");
  std::vector<std::uint8_t> bytes;
  const auto expected_size = static_cast<std::uint64_t>(st.st_size < 0 ? 0 : st.st_size);
  // One byte more than the limit tells an over-long file from one of exactly 2 GiB.
  const std::uint64_t cap = kMaxReadFileBytes + 1;
  bytes.resize(static_cast<std::size_t>(std::min(expected_size, kMaxReadFileBytes) + 1));
  std::uint64_t got = 0;
  while (got < cap) {
    if (got == bytes.size())
      bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(cap, got * 2 + 4096)));
    const ssize_t n = ::read(fd.get(), bytes.data() + got, bytes.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(path_error(path, errno));
    }
    if (n == 0) break;
    got += static_cast<std::uint64_t>(n);
  }
  if (got > kMaxReadFileBytes) return std::unexpected("files larger than 2 GB aren't supported");
  bytes.resize(static_cast<std::size_t>(got));
  bytes.shrink_to_fit();
  return bytes;
}

std::expected<void, std::string> write_file_replacing(std::string_view path,
                                                      std::span<const std::uint8_t> bytes) {
  if (file_access_banned()) return std::unexpected(banned_message(path));
  std::string target(path);
  // A link stays a link: the file it names is the one replaced.
  struct stat lst {};
  if (::lstat(target.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
    if (char* real = ::realpath(target.c_str(), nullptr)) {
      target = real;
      std::free(real);
    }
  }
  const std::string temp = target + ".qztmp";
  struct stat old {};
  const bool had_old = ::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);

  Fd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (fd.get() < 0) {
    const int error = errno;
    ::unlink(temp.c_str());  // a leftover of an earlier failure: the next save succeeds
    return std::unexpected(path_error(path, error));
  }
  auto fail = [&](int error) {
    ::unlink(temp.c_str());
    return std::unexpected(path_error(path, error));
  };
  if (had_old) (void)::fchmod(fd.get(), old.st_mode & 07777);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(errno);
    }
    done += static_cast<std::size_t>(n);
  }
  if (::fsync(fd.get()) != 0 && errno != EINVAL && errno != ENOTSUP) return fail(errno);
  if (fd.close() != 0) return fail(errno);
  if (::rename(temp.c_str(), target.c_str()) != 0) return fail(errno);
  // The rename itself reaches the device only with its folder.
  const std::string folder = std::filesystem::path(target).parent_path().string();
  Fd dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) (void)::fsync(dir.get());
  return {};
}

std::optional<std::string> absolute_path(std::string_view path) {
  if (path.empty()) return std::nullopt;
  std::error_code error;
  const std::filesystem::path abs = std::filesystem::absolute(std::filesystem::path(path), error);
  if (error) return std::nullopt;
  std::string out = abs.lexically_normal().string();
  if (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

std::optional<std::string> absolute_parent_folder(std::string_view path) {
  const auto abs = absolute_path(path);
  if (!abs) return std::nullopt;
  const std::filesystem::path p(*abs);
  if (!p.has_relative_path()) return std::nullopt;  // a root has no parent
  return p.parent_path().string();
}

}  // namespace base

#pragma once
// Whole-file reads under a size limit and crash-safe replacing writes. Errors are the user's
// sentences, naming the path as the caller gave it.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace base {

// Larger files are refused rather than half-read: 2 GiB, one more byte is too many.
inline constexpr std::uint64_t kMaxReadFileBytes = 2'147'483'648;

// Scripts and macro steps without the file permission raise the calling thread's count while
// they run; any count above zero refuses every read and write of this module.
class FileAccessBan {
 public:
  FileAccessBan() noexcept;
  ~FileAccessBan();
  FileAccessBan(const FileAccessBan&) = delete;
  FileAccessBan& operator=(const FileAccessBan&) = delete;
};
bool file_access_banned() noexcept;

// The content of a regular file (links followed). Opened non-blocking, so a path swapped for a
// FIFO or device never blocks; anything but a regular file is refused.
std::expected<std::vector<std::uint8_t>, std::string> read_file_limited(std::string_view path);

// Replaces the file at `path` only once the new content is complete and on the device: written to
// "{path}.qztmp" (created new, never through a link, mode 0600 then the old file's mode), flushed,
// renamed over the target, then the folder flushed. A link at `path` keeps pointing at the file it
// named, which is replaced. A failed write leaves the old file and no temporary file; a leftover
// temporary file fails the write once and is removed on the way.
std::expected<void, std::string> write_file_replacing(std::string_view path,
                                                      std::span<const std::uint8_t> bytes);
inline std::expected<void, std::string> write_file_replacing(std::string_view path,
                                                             std::string_view text) {
  return write_file_replacing(
      path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// The absolute, lexically normalised form ("." and ".." resolved); none for an empty path or when
// the current directory cannot be read.
std::optional<std::string> absolute_path(std::string_view path);
// The absolute folder holding `path`; none for an empty path or a root.
std::optional<std::string> absolute_parent_folder(std::string_view path);

}  // namespace base

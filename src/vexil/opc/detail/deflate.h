#pragma once
// Raw deflate of one archive entry, appended to the archive buffer.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace vexil::opc::detail {

// Entries up to this size are compressed in one call by libdeflate (about twice as fast as
// zlib at the same level), straight into the archive buffer, which must first grow by the
// worst-case output: so saving needs at most this much memory beyond the archive itself.
// Larger entries stream through zlib in slices, needing only its fixed working memory.
inline constexpr std::size_t kWholeEntryDeflateLimit = std::size_t{256} << 20;

// Appends the raw deflate stream of `in` at `level` (0 to 9, or -1 for 6) to `out`; entries
// larger than `whole_entry_limit` take the streaming path. On failure `out` may hold a partial
// stream past its old size; the caller cuts it off.
std::expected<void, std::string> deflate_append(std::vector<std::uint8_t>& out,
                                                std::span<const std::uint8_t> in, int level,
                                                std::size_t whole_entry_limit);

// CRC-32 of the ZIP format.
std::uint32_t zip_crc32(std::span<const std::uint8_t> bytes) noexcept;

}  // namespace vexil::opc::detail

#include "vexil/opc/archive_writer.h"

#include <fmt/format.h>
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <limits>

#include "base/utf8.h"
#include "vexil/opc/detail/deflate.h"
#include "vexil/opc/detail/zip_format.h"

namespace vexil::opc {

using namespace detail;

namespace {

constexpr std::uint16_t kDosDate1980 = 0x0021;  // 1980-01-01
constexpr std::uint16_t kDosTimeMidnight = 0;
constexpr std::uint16_t kFlagUtf8Name = 0x0800;
constexpr std::uint16_t kVersionClassic = 20;
constexpr std::uint16_t kVersionZip64 = 45;
constexpr std::uint64_t k32 = 0xFFFFFFFF;  // also the ZIP64 marker in 32-bit fields
constexpr std::uint64_t k16 = 0xFFFF;
constexpr int kDefaultLevel = 6;
constexpr int kMaxLevel = 9;
// zlib counts in 32-bit units; output grows by this much at a time.
constexpr std::size_t kZlibSlice = std::size_t{1} << 30;
constexpr std::size_t kOutputStep = std::size_t{1} << 20;

// Worst-case raw deflate output, with margin: decides ZIP64 sizes before compressing.
std::uint64_t deflate_worst_case(std::uint64_t n) {
  return n + (n >> 12) + (n >> 14) + (n >> 25) + 64;
}

std::expected<void, std::string> zlib_deflate_into(std::vector<std::uint8_t>& out,
                                                   std::span<const std::uint8_t> in, int level) {
  z_stream zs{};
  if (deflateInit2(&zs, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    return std::unexpected(fmt::format("deflate cannot start at level {}", level));
  std::size_t fed = 0;
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    if (zs.avail_in == 0 && fed < in.size()) {
      const std::size_t n = std::min(in.size() - fed, kZlibSlice);
      zs.next_in = const_cast<Bytef*>(in.data() + fed);
      zs.avail_in = static_cast<uInt>(n);
      fed += n;
    }
    const std::size_t old = out.size();
    const std::size_t step = std::max(kOutputStep, std::min<std::size_t>(old / 4, kZlibSlice));
    out.resize(old + step);
    zs.next_out = out.data() + old;
    zs.avail_out = static_cast<uInt>(step);
    rc = deflate(&zs, fed == in.size() && zs.avail_in == 0 ? Z_FINISH : Z_NO_FLUSH);
    out.resize(old + step - zs.avail_out);
    if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
      deflateEnd(&zs);
      return std::unexpected(fmt::format("deflate failed ({})", rc));
    }
  }
  deflateEnd(&zs);
  return {};
}

std::expected<void, std::string> libdeflate_into(std::vector<std::uint8_t>& out,
                                                 std::span<const std::uint8_t> in, int level) {
  libdeflate_compressor* c = level >= 0 ? libdeflate_alloc_compressor(level) : nullptr;
  if (c == nullptr) return std::unexpected(fmt::format("deflate cannot start at level {}", level));
  const std::size_t old = out.size();
  const std::size_t bound = libdeflate_deflate_compress_bound(c, in.size());
  out.resize(old + bound);
  const std::size_t n =
      libdeflate_deflate_compress(c, in.data(), in.size(), out.data() + old, bound);
  libdeflate_free_compressor(c);
  out.resize(old + n);
  if (n == 0) return std::unexpected(std::string("deflate failed (no room for the output)"));
  return {};
}

}  // namespace

namespace detail {

std::expected<void, std::string> deflate_append(std::vector<std::uint8_t>& out,
                                                std::span<const std::uint8_t> in, int level,
                                                std::size_t whole_entry_limit) {
  if (level == Z_DEFAULT_COMPRESSION) level = kDefaultLevel;
  return in.size() <= whole_entry_limit ? libdeflate_into(out, in, level)
                                        : zlib_deflate_into(out, in, level);
}

std::uint32_t zip_crc32(std::span<const std::uint8_t> bytes) noexcept {
  return libdeflate_crc32(0, bytes.data(), bytes.size());
}

}  // namespace detail

std::expected<PreparedEntry, ArchiveError> archive_prepare_entry(
    std::string_view name, std::span<const std::uint8_t> bytes, std::uint32_t selector, int level) {
  PreparedEntry e;
  e.stored = selector == kStored;
  e.uncompressed_size = bytes.size();
  e.crc32 = zip_crc32(bytes);
  if (e.stored) {
    e.data.assign(bytes.begin(), bytes.end());
    return e;
  }
  // Levels outside the range deflate knows are taken as the nearest one (-1 is the default).
  const int lvl = selector == kDeflateDefault ? kDefaultLevel : std::clamp(level, -1, kMaxLevel);
  if (auto ok = deflate_append(e.data, bytes, lvl, kWholeEntryDeflateLimit); !ok)
    return std::unexpected(ArchiveError::write_failed(fmt::format("{}: {}", name, ok.error())));
  return e;
}

std::expected<void, ArchiveError> archive_add_prepared_entry(ArchiveWriter& w,
                                                             std::string_view name,
                                                             const PreparedEntry& entry,
                                                             EntrySize size) {
  auto fail = [&](std::string_view text) {
    w.failed = true;
    return std::unexpected(ArchiveError::write_failed(fmt::format("{}: {}", name, text)));
  };
  if (w.failed) return fail("an earlier entry of the archive could not be written");
  if (name.size() > k16) return fail("the entry name is longer than 65535 bytes");

  const std::uint64_t n = entry.uncompressed_size;
  const std::uint64_t worst = entry.stored ? n : deflate_worst_case(n);
  const bool zip64 = size == EntrySize::Large || n >= k32 || worst >= k32;

  ArchiveWriter::Written e;
  e.name = std::string(name);
  e.flags = base::is_ascii(name) ? 0 : kFlagUtf8Name;
  e.method = entry.stored ? 0 : 8;
  e.offset = w.buffer.size();
  e.zip64_sizes = zip64;
  e.compressed_size = entry.data.size();
  e.uncompressed_size = n;
  e.crc32 = entry.crc32;

  auto& out = w.buffer;
  put32(out, kLocalHeaderSig);
  put16(out, zip64 ? kVersionZip64 : kVersionClassic);
  put16(out, e.flags);
  put16(out, e.method);
  put16(out, kDosTimeMidnight);
  put16(out, kDosDate1980);
  put32(out, e.crc32);
  put32(out, static_cast<std::uint32_t>(zip64 ? k32 : e.compressed_size));
  put32(out, static_cast<std::uint32_t>(zip64 ? k32 : e.uncompressed_size));
  put16(out, static_cast<std::uint16_t>(name.size()));
  put16(out, zip64 ? 20 : 0);
  out.insert(out.end(), name.begin(), name.end());
  if (zip64) {
    put16(out, kZip64ExtraId);
    put16(out, 16);
    put64(out, e.uncompressed_size);
    put64(out, e.compressed_size);
  }
  out.insert(out.end(), entry.data.begin(), entry.data.end());
  w.entries.push_back(std::move(e));
  return {};
}

std::expected<void, ArchiveError> archive_add_entry(ArchiveWriter& w, std::string_view name,
                                                    std::span<const std::uint8_t> bytes,
                                                    std::uint32_t selector, int level,
                                                    EntrySize size) {
  if (w.failed)
    return std::unexpected(ArchiveError::write_failed(
        fmt::format("{}: an earlier entry of the archive could not be written", name)));
  auto prepared = archive_prepare_entry(name, bytes, selector, level);
  if (!prepared) {
    w.failed = true;
    return std::unexpected(std::move(prepared.error()));
  }
  return archive_add_prepared_entry(w, name, *prepared, size);
}

std::expected<std::vector<std::uint8_t>, ArchiveError> archive_finish(ArchiveWriter&& w) {
  if (w.failed)
    return std::unexpected(
        ArchiveError::write_failed("an entry could not be written, so the archive is incomplete"));
  auto& out = w.buffer;
  const std::uint64_t dir_start = out.size();
  bool any_zip64 = false;
  for (const auto& e : w.entries) {
    const bool big_offset = e.offset >= k32;
    const bool entry_zip64 = e.zip64_sizes || big_offset;
    any_zip64 = any_zip64 || entry_zip64;
    const std::uint16_t extra_len =
        entry_zip64
            ? static_cast<std::uint16_t>(4 + (e.zip64_sizes ? 16 : 0) + (big_offset ? 8 : 0))
            : 0;
    const std::uint16_t version = entry_zip64 ? kVersionZip64 : kVersionClassic;
    put32(out, kCentralRecordSig);
    put16(out, version);  // made by: MS-DOS attributes
    put16(out, version);
    put16(out, e.flags);
    put16(out, e.method);
    put16(out, kDosTimeMidnight);
    put16(out, kDosDate1980);
    put32(out, e.crc32);
    put32(out, static_cast<std::uint32_t>(e.zip64_sizes ? k32 : e.compressed_size));
    put32(out, static_cast<std::uint32_t>(e.zip64_sizes ? k32 : e.uncompressed_size));
    put16(out, static_cast<std::uint16_t>(e.name.size()));
    put16(out, extra_len);
    put16(out, 0);  // comment
    put16(out, 0);  // disk
    put16(out, 0);  // internal attributes
    put32(out, 0);  // external attributes
    put32(out, static_cast<std::uint32_t>(big_offset ? k32 : e.offset));
    out.insert(out.end(), e.name.begin(), e.name.end());
    if (entry_zip64) {
      put16(out, kZip64ExtraId);
      put16(out, static_cast<std::uint16_t>(extra_len - 4));
      if (e.zip64_sizes) {
        put64(out, e.uncompressed_size);
        put64(out, e.compressed_size);
      }
      if (big_offset) put64(out, e.offset);
    }
  }
  const std::uint64_t dir_size = out.size() - dir_start;
  const std::uint64_t count = w.entries.size();
  if (any_zip64 || count >= k16 || dir_size >= k32 || dir_start >= k32) {
    const std::uint64_t record_at = out.size();
    put32(out, kZip64EndRecordSig);
    put64(out, kZip64EndRecordSize - 12);
    put16(out, kVersionZip64);
    put16(out, kVersionZip64);
    put32(out, 0);
    put32(out, 0);
    put64(out, count);
    put64(out, count);
    put64(out, dir_size);
    put64(out, dir_start);
    put32(out, kZip64LocatorSig);
    put32(out, 0);
    put64(out, record_at);
    put32(out, 1);
  }
  put32(out, kEndRecordSig);
  put16(out, 0);
  put16(out, 0);
  put16(out, static_cast<std::uint16_t>(std::min(count, k16)));
  put16(out, static_cast<std::uint16_t>(std::min(count, k16)));
  put32(out, static_cast<std::uint32_t>(std::min(dir_size, k32)));
  put32(out, static_cast<std::uint32_t>(std::min(dir_start, k32)));
  put16(out, 0);
  return std::move(out);
}

}  // namespace vexil::opc

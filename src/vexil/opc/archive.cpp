#include "vexil/opc/archive.h"

#include <absl/strings/string_view.h>
#include <fmt/format.h>
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

#include "base/saturating.h"
#include "base/utf8.h"
#include "vexil/opc/detail/deflate.h"
#include "vexil/opc/detail/zip_format.h"

namespace vexil::opc {

using namespace detail;

namespace {

// End-record candidates examined before the pre-check gives up: a file padded with fake
// signatures must not make the scan run on.
constexpr std::uint64_t kMaxEndRecordCandidates = 16;
// The end record's comment is at most 65,535 bytes, so the reader looks no further back.
constexpr std::size_t kMaxEndRecordSearch = kEndRecordSize + 0xFFFF;
// Read buffers start small whatever an entry declares.
constexpr std::size_t kInitialReadBuffer = 65536;
// zlib counts input and output in 32-bit units; larger spans are fed in slices.
constexpr std::size_t kZlibSlice = std::size_t{1} << 30;
// Deflate codes at least one bit per literal/length and per distance, and a match copies at most
// 258 bytes, so one compressed byte expands to at most 4 * 258 bytes (plus a block header's
// worth). An entry declaring more cannot fill its declared size.
constexpr std::uint64_t kMaxDeflateRatio = 4 * 258;
constexpr std::uint64_t kDeflateRatioSlack = 1024;

constexpr std::array<char16_t, 128> kCp437High = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Position of the last `sig` that starts strictly below `below`, or none.
std::optional<std::size_t> find_sig_backward(std::span<const std::uint8_t> b, std::size_t below,
                                             std::uint32_t sig) {
  if (b.size() < 4) return std::nullopt;
  std::size_t pos = std::min(below, b.size() - 3);
  while (pos > 0) {
    --pos;
    if (le32(b, pos) == sig) return pos;
  }
  return std::nullopt;
}

// Position of the first `sig` in [from, to] (start positions), or none.
std::optional<std::uint64_t> find_sig_forward(std::span<const std::uint8_t> b, std::uint64_t from,
                                              std::uint64_t to, std::uint32_t sig) {
  if (b.size() < 4) return std::nullopt;
  to = std::min<std::uint64_t>(to, b.size() - 4);
  for (std::uint64_t p = from; p <= to; ++p) {
    const std::uint8_t* at = b.data() + p;
    // Skip quickly to the next 'P'.
    const void* hit = std::memchr(at, 0x50, static_cast<std::size_t>(to - p + 1));
    if (hit == nullptr) return std::nullopt;
    p = static_cast<std::uint64_t>(static_cast<const std::uint8_t*>(hit) - b.data());
    if (le32(b, static_cast<std::size_t>(p)) == sig) return p;
  }
  return std::nullopt;
}

bool range_inside(std::span<const std::uint8_t> b, std::uint64_t at, std::uint64_t len) {
  return at <= b.size() && b.size() - at >= len;
}

struct EndInfo {
  std::uint64_t entries = 0;
  std::uint64_t dir_size = 0;
  std::uint64_t dir_offset = 0;
  std::uint64_t record_pos = 0;  // where the directory should end (end record or ZIP64 record)
};

std::expected<EndInfo, std::string> find_end_record(std::span<const std::uint8_t> b) {
  if (b.size() < kEndRecordSize)
    return std::unexpected("the file is too short to be a ZIP archive");
  const std::size_t lowest = b.size() > kMaxEndRecordSearch ? b.size() - kMaxEndRecordSearch : 0;
  std::size_t pos = b.size() - kEndRecordSize + 1;
  while (pos > lowest) {
    --pos;
    if (le32(b, pos) != kEndRecordSig) continue;
    if (pos + kEndRecordSize + le16(b, pos + 20) > b.size()) continue;
    if (le16(b, pos + 4) != 0 || le16(b, pos + 6) != 0)
      return std::unexpected("split archives are not supported");
    EndInfo info;
    info.entries = le16(b, pos + 10);
    info.dir_size = le32(b, pos + 12);
    info.dir_offset = le32(b, pos + 16);
    info.record_pos = pos;
    const bool zip64 =
        info.entries == 0xFFFF || info.dir_size == 0xFFFFFFFF || info.dir_offset == 0xFFFFFFFF;
    if (zip64 && pos >= kZip64LocatorSize && le32(b, pos - kZip64LocatorSize) == kZip64LocatorSig) {
      const std::size_t loc = pos - kZip64LocatorSize;
      const std::uint64_t z = le64(b, loc + 8);
      // The same rule as the entry-count pre-check: a record anywhere else was never counted,
      // and its count must not size the table.
      if (le32(b, loc + 16) > 1) return std::unexpected("split archives are not supported");
      if (z >= loc || !has_sig(b, z, kZip64EndRecordSig) ||
          !range_inside(b, z, kZip64EndRecordSize))
        return std::unexpected("the ZIP64 end of central directory record is missing");
      const auto zp = static_cast<std::size_t>(z);
      info.entries = le64(b, zp + 32);
      info.dir_size = le64(b, zp + 40);
      info.dir_offset = le64(b, zp + 48);
      info.record_pos = z;
    }
    return info;
  }
  return std::unexpected("no end of central directory record was found");
}

// The fast path for a whole deflated entry: one call into a buffer of exactly the declared
// size. It succeeds only for a stream that ends within that size, giving the bytes the
// streaming path would give; every other outcome (more data than declared, damage, a stream
// that does not end) returns false with `out` empty, and the caller reads the entry again
// through zlib, so failures keep their texts. (libdeflate is a little more lenient than zlib
// with malformed Huffman codes that still decode unambiguously; the CRC check still applies.)
// Declared sizes the compressed bytes cannot reach take the streaming path, so the buffer is
// never larger than the data could fill.
bool inflate_whole(const std::uint8_t* in, std::size_t in_len, std::uint64_t declared,
                   std::uint64_t max_out, std::vector<std::uint8_t>& out) {
  if (declared == 0 || declared >= max_out) return false;
  std::uint64_t reachable = 0;
  if (__builtin_mul_overflow(std::uint64_t{in_len}, kMaxDeflateRatio, &reachable) ||
      __builtin_add_overflow(reachable, kDeflateRatioSlack, &reachable) || declared > reachable ||
      declared > std::numeric_limits<std::size_t>::max())
    return false;
  libdeflate_decompressor* d = libdeflate_alloc_decompressor();
  if (d == nullptr) return false;
  out.resize(static_cast<std::size_t>(declared));
  std::size_t produced = 0;
  const libdeflate_result rc =
      libdeflate_deflate_decompress_ex(d, in, in_len, out.data(), out.size(), nullptr, &produced);
  libdeflate_free_decompressor(d);
  if (rc != LIBDEFLATE_SUCCESS) {
    out.clear();
    return false;
  }
  out.resize(produced);
  return true;
}

std::expected<std::vector<std::uint8_t>, std::string> read_entry_data(const LimitedArchive& a,
                                                                      const ZipEntry& e,
                                                                      std::uint64_t max_out,
                                                                      std::size_t initial) {
  const auto b = a.bytes;
  if (e.flags & 1) return std::unexpected("the entry is encrypted");
  if (e.method != 0 && e.method != 8)
    return std::unexpected(fmt::format("compression method {} is not supported", e.method));
  std::uint64_t local = 0;
  if (__builtin_add_overflow(e.local_header_offset, a.shift, &local) ||
      !range_inside(b, local, kLocalHeaderSize) || le32(b, local) != kLocalHeaderSig)
    return std::unexpected("the entry's local header is missing");
  const std::uint64_t data_at =
      local + kLocalHeaderSize + le16(b, local + 26) + le16(b, local + 28);
  if (!range_inside(b, data_at, e.compressed_size))
    return std::unexpected("the entry's data run past the end of the archive");
  const std::uint8_t* in = b.data() + data_at;
  const auto in_len = static_cast<std::size_t>(e.compressed_size);

  std::vector<std::uint8_t> out;
  bool complete = false;
  if (e.method == 8 && inflate_whole(in, in_len, e.uncompressed_size, max_out, out)) {
    complete = true;
  } else if (e.method == 0) {
    out.reserve(initial);
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(in_len, max_out));
    out.assign(in, in + n);
    complete = n == in_len;
  } else {
    out.clear();
    out.reserve(initial);
    z_stream zs{};
    if (inflateInit2(&zs, -MAX_WBITS) != Z_OK) return std::unexpected("inflate could not start");
    std::size_t fed = 0;
    std::string failure;
    while (out.size() < max_out) {
      if (zs.avail_in == 0 && fed < in_len) {
        const std::size_t n = std::min(in_len - fed, kZlibSlice);
        zs.next_in = const_cast<Bytef*>(in + fed);
        zs.avail_in = static_cast<uInt>(n);
        fed += n;
      }
      const std::size_t old = out.size();
      const std::size_t room = static_cast<std::size_t>(std::min<std::uint64_t>(
          max_out - old, std::max<std::size_t>(std::max<std::size_t>(old, initial), 4096)));
      const std::size_t slice = std::min(room, kZlibSlice);
      out.resize(old + slice);
      zs.next_out = out.data() + old;
      zs.avail_out = static_cast<uInt>(slice);
      const int rc = inflate(&zs, Z_NO_FLUSH);
      out.resize(old + slice - zs.avail_out);
      if (rc == Z_STREAM_END) {
        complete = true;
        break;
      }
      if (rc == Z_OK) continue;
      // With output room always given, a buffer error means the input ran out.
      if (rc == Z_BUF_ERROR && fed < in_len) continue;
      failure = rc == Z_BUF_ERROR   ? "the deflated data end too early"
                : zs.msg != nullptr ? fmt::format("the deflated data are damaged ({})", zs.msg)
                                    : "the deflated data are damaged";
      break;
    }
    inflateEnd(&zs);
    if (!failure.empty()) return std::unexpected(failure);
  }
  if (complete) {
    if (zip_crc32(out) != e.crc32) return std::unexpected("the data do not match their CRC-32");
  }
  return out;
}

// Applies the ZIP64 extended information field to the sizes and offset marked as overflowing.
void apply_zip64_extra(std::span<const std::uint8_t> extra, ZipEntry& e) {
  std::size_t at = 0;
  while (extra.size() - at >= 4) {
    const std::uint16_t id = le16(extra, at);
    const std::uint16_t len = le16(extra, at + 2);
    if (extra.size() - at - 4 < len) return;
    if (id == kZip64ExtraId) {
      auto field = extra.subspan(at + 4, len);
      std::size_t f = 0;
      auto take = [&](std::uint64_t& v) {
        if (v != 0xFFFFFFFF || field.size() - f < 8) return;
        v = le64(field, f);
        f += 8;
      };
      take(e.uncompressed_size);
      take(e.compressed_size);
      take(e.local_header_offset);
      return;
    }
    at += 4 + std::size_t{len};
  }
}

// The platform reader's part: the central directory as one entry per distinct raw name.
std::expected<LimitedArchive, std::string> read_directory(std::span<const std::uint8_t> b) {
  auto end = find_end_record(b);
  if (!end) return std::unexpected(end.error());
  LimitedArchive a;
  a.bytes = b;
  std::uint64_t dir = end->dir_offset;
  if (end->entries > 0 && !has_sig(b, dir, kCentralRecordSig)) {
    // Data in front of the archive move every offset by the same amount.
    if (end->record_pos < end->dir_size)
      return std::unexpected("the central directory was not found");
    const std::uint64_t actual = end->record_pos - end->dir_size;
    if (actual < dir || !has_sig(b, actual, kCentralRecordSig))
      return std::unexpected("the central directory was not found");
    a.shift = actual - dir;
    dir = actual;
  }
  a.central_directory_offset = dir;
  a.entries.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(
      end->entries, (b.size() - std::min<std::uint64_t>(dir, b.size())) / kCentralRecordSize)));
  std::uint64_t at = dir;
  for (std::uint64_t i = 0; i < end->entries; ++i) {
    if (!range_inside(b, at, kCentralRecordSize) || le32(b, at) != kCentralRecordSig)
      return std::unexpected(
          fmt::format("central directory record {} is missing or damaged", i + 1));
    const auto p = static_cast<std::size_t>(at);
    const std::size_t name_len = le16(b, p + 28);
    const std::size_t extra_len = le16(b, p + 30);
    const std::size_t comment_len = le16(b, p + 32);
    const std::uint64_t record_len = kCentralRecordSize + name_len + extra_len + comment_len;
    if (!range_inside(b, at, record_len))
      return std::unexpected(fmt::format("central directory record {} runs past the end", i + 1));
    ZipEntry e;
    e.flags = le16(b, p + 8);
    e.method = le16(b, p + 10);
    e.crc32 = le32(b, p + 16);
    e.compressed_size = le32(b, p + 20);
    e.uncompressed_size = le32(b, p + 24);
    e.local_header_offset = le32(b, p + 42);
    e.raw_name.assign(reinterpret_cast<const char*>(b.data() + p + kCentralRecordSize), name_len);
    apply_zip64_extra(b.subspan(p + kCentralRecordSize + name_len, extra_len), e);
    at += record_len;
    if (a.by_raw_name.contains(e.raw_name)) continue;
    e.name = decode_entry_name(e.raw_name);
    a.by_raw_name.emplace(e.raw_name, a.entries.size());
    if (e.name != e.raw_name) a.by_decoded_name.try_emplace(e.name, a.entries.size());
    a.entries.push_back(std::move(e));
  }
  return a;
}

const ZipEntry* find_entry(const LimitedArchive& a, std::string_view name) {
  auto idx = archive_entry_index(a, name);
  return idx ? &a.entries[*idx] : nullptr;
}

}  // namespace

ArchiveError ArchiveError::not_zip(std::string text) {
  ArchiveError e;
  e.kind = Kind::NotZip;
  e.text = std::move(text);
  return e;
}
ArchiveError ArchiveError::too_many_entries(std::uint64_t declared, std::uint64_t limit) {
  ArchiveError e;
  e.kind = Kind::TooManyEntries;
  e.count = declared;
  e.limit = limit;
  return e;
}
ArchiveError ArchiveError::too_many_end_records(std::uint64_t count) {
  ArchiveError e;
  e.kind = Kind::TooManyEndRecords;
  e.count = count;
  return e;
}
ArchiveError ArchiveError::entry_too_large(std::string entry, std::uint64_t limit) {
  ArchiveError e;
  e.kind = Kind::EntryTooLarge;
  e.entry = std::move(entry);
  e.limit = limit;
  return e;
}
ArchiveError ArchiveError::entry_failed(std::string entry, std::string text) {
  ArchiveError e;
  e.kind = Kind::EntryFailed;
  e.entry = std::move(entry);
  e.text = std::move(text);
  return e;
}
ArchiveError ArchiveError::write_failed(std::string text) {
  ArchiveError e;
  e.kind = Kind::WriteFailed;
  e.text = std::move(text);
  return e;
}

std::string format_archive_error(const ArchiveError& e) {
  switch (e.kind) {
    case ArchiveError::Kind::NotZip:
      return fmt::format("not a ZIP archive: {}", e.text);
    case ArchiveError::Kind::TooManyEntries:
      return fmt::format("the archive declares {} entries, more than {}", e.count, e.limit);
    case ArchiveError::Kind::TooManyEndRecords:
      return fmt::format("more than {} end of central directory records", e.count);
    case ArchiveError::Kind::EntryTooLarge:
      return fmt::format("{} is larger than {} bytes", e.entry, e.limit);
    case ArchiveError::Kind::EntryFailed:
      return fmt::format("{}: {}", e.entry, e.text);
    case ArchiveError::Kind::WriteFailed:
      return fmt::format("the ZIP archive could not be written: {}", e.text);
  }
  return {};
}

std::string decode_entry_name(std::string_view raw) {
  if (base::utf8_is_valid(raw)) return std::string(raw);
  std::string out;
  out.reserve(raw.size() * 2);
  for (unsigned char c : raw) {
    if (c < 0x80)
      out.push_back(static_cast<char>(c));
    else
      base::utf8_append(out, kCp437High[c - 0x80]);
  }
  return out;
}

std::expected<void, ArchiveError> archive_check_declared_entries(std::span<const std::uint8_t> b,
                                                                 std::uint64_t max_entries) {
  const std::uint64_t len = b.size();
  std::size_t below = b.size();  // the next candidate starts below this position
  for (std::uint64_t examined = 0;; ++examined) {
    auto found = find_sig_backward(b, below, kEndRecordSig);
    if (!found) return {};
    if (examined == kMaxEndRecordCandidates)
      return std::unexpected(ArchiveError::too_many_end_records(kMaxEndRecordCandidates));
    const std::size_t s = *found;
    below = s;
    if (s + kEndRecordSize > len || s + kEndRecordSize + le16(b, s + 20) > len) continue;
    const std::uint64_t e_disk = le16(b, s + 8);
    const std::uint64_t e_total = le16(b, s + 10);
    const std::uint32_t dir_size = le32(b, s + 12);
    const std::uint64_t o = le32(b, s + 16);

    if (s >= kZip64LocatorSize && le32(b, s - kZip64LocatorSize) == kZip64LocatorSig &&
        (e_total == 0xFFFF || dir_size == 0xFFFFFFFF || o == 0xFFFFFFFF)) {
      const std::size_t l = s - kZip64LocatorSize;
      const std::uint64_t z = le64(b, l + 8);
      const std::uint32_t disks = le32(b, l + 16);
      if (z >= l || disks > 1) continue;
      for (std::uint64_t from = z;;) {
        auto p = find_sig_forward(b, from, l, kZip64EndRecordSig);
        if (!p || *p >= l) break;
        std::uint64_t declared = 0;
        if (range_inside(b, *p + 24, 8)) declared = le64(b, static_cast<std::size_t>(*p + 24));
        if (range_inside(b, *p + 32, 8))
          declared = std::max(declared, le64(b, static_cast<std::size_t>(*p + 32)));
        if (declared > max_entries)
          return std::unexpected(ArchiveError::too_many_entries(declared, max_entries));
        from = *p + 1;
      }
      continue;
    }

    if (e_total == 0) return {};
    if (o < s && s - o >= 4) {
      std::optional<std::uint64_t> dir;
      if (le32(b, static_cast<std::size_t>(o)) == kCentralRecordSig)
        dir = o;
      else
        dir = find_sig_forward(b, o + 1, s - 4, kCentralRecordSig);
      if (dir) {
        const std::uint64_t declared = std::max(e_disk, e_total);
        if (declared > max_entries)
          return std::unexpected(ArchiveError::too_many_entries(declared, max_entries));
        return {};
      }
    }
  }
}

std::expected<LimitedArchive, ArchiveError> archive_open(std::span<const std::uint8_t> bytes,
                                                         std::uint64_t max_entries) {
  if (auto ok = archive_check_declared_entries(bytes, max_entries); !ok)
    return std::unexpected(ok.error());
  auto opened = read_directory(bytes);
  if (!opened) return std::unexpected(ArchiveError::not_zip(opened.error()));
  LimitedArchive& a = *opened;
  const std::uint64_t n = a.entries.size();
  if (n > max_entries) return std::unexpected(ArchiveError::too_many_entries(n, max_entries));

  // The table keeps one entry per name; more records than entries means a name repeats.
  std::uint64_t at = a.central_directory_offset;
  std::uint64_t records = 0;
  while (records <= n && range_inside(bytes, at, 34) &&
         le32(bytes, static_cast<std::size_t>(at)) == kCentralRecordSig) {
    ++records;
    const auto p = static_cast<std::size_t>(at);
    const std::uint64_t step = kCentralRecordSize + std::uint64_t{le16(bytes, p + 28)} +
                               le16(bytes, p + 30) + le16(bytes, p + 32);
    at = base::saturating_add(at, step);
  }
  a.names_repeat = records > n;
  return std::move(*opened);
}

std::vector<std::string> archive_entry_names(const LimitedArchive& archive) {
  std::vector<std::string> names;
  names.reserve(archive.entries.size());
  for (const auto& e : archive.entries) names.push_back(e.name);
  return names;
}

std::optional<std::size_t> archive_entry_index(const LimitedArchive& archive,
                                               std::string_view decoded_name) {
  const absl::string_view key(decoded_name.data(), decoded_name.size());
  if (auto it = archive.by_raw_name.find(key); it != archive.by_raw_name.end()) return it->second;
  // A raw name that is valid UTF-8 is its own decoded name, so only the others remain to match.
  if (auto it = archive.by_decoded_name.find(key); it != archive.by_decoded_name.end())
    return it->second;
  return std::nullopt;
}

std::optional<std::uint64_t> archive_entry_size(const LimitedArchive& archive,
                                                std::string_view decoded_name) {
  const ZipEntry* e = find_entry(archive, decoded_name);
  if (e == nullptr) return std::nullopt;
  std::uint64_t local = 0;
  if (__builtin_add_overflow(e->local_header_offset, archive.shift, &local) ||
      !has_sig(archive.bytes, local, kLocalHeaderSig))
    return std::nullopt;
  return e->uncompressed_size;
}

std::expected<std::vector<std::uint8_t>, ArchiveError> archive_read_entry(
    const LimitedArchive& archive, std::size_t position, std::string_view entry_name,
    std::uint64_t read_limit) {
  if (position >= archive.entries.size())
    return std::unexpected(
        ArchiveError::entry_failed(std::string(entry_name), "the archive has no such entry"));
  const ZipEntry& e = archive.entries[position];
  const std::uint64_t declared = e.uncompressed_size;
  if (declared > read_limit)
    return std::unexpected(ArchiveError::entry_too_large(std::string(entry_name), read_limit));
  const auto initial =
      static_cast<std::size_t>(std::min<std::uint64_t>(declared, kInitialReadBuffer));
  auto data =
      read_entry_data(archive, e, base::saturating_add<std::uint64_t>(declared, 1), initial);
  if (!data)
    return std::unexpected(ArchiveError::entry_failed(std::string(entry_name), data.error()));
  if (data->size() > declared)
    return std::unexpected(ArchiveError::entry_too_large(std::string(entry_name), declared));
  return std::move(*data);
}

}  // namespace vexil::opc

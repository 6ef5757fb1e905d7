#include "vexil/cfb/read.h"

#include <fmt/format.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <bit>
#include <cstring>

#include "base/debug_text.h"
#include "base/saturating.h"
#include "base/utf8.h"
#include "vexil/cfb/detail/le.h"

namespace vexil::cfb {
namespace {

using detail::kEndOfChain;
using detail::kFirstSpecialSector;
using detail::le16;
using detail::le32;
using detail::le64;

template <typename T>
using Result = std::expected<T, CfbError>;

std::unexpected<CfbError> invalid(std::string text) {
  return std::unexpected(CfbError{CfbError::Kind::Invalid, std::move(text)});
}

char16_t upper_unit(char16_t u) {
  if (u < 0x80) return (u >= 'a' && u <= 'z') ? static_cast<char16_t>(u - 32) : u;
  if (u >= 0xD800 && u <= 0xDFFF) return u;
  // Full mapping: characters whose upper case is several characters (U+00DF) stay as they are.
  UChar src[1] = {static_cast<UChar>(u)};
  UChar dst[4];
  UErrorCode status = U_ZERO_ERROR;
  int32_t n = u_strToUpper(dst, 4, src, 1, "", &status);
  if (U_FAILURE(status) || n != 1) return u;
  return static_cast<char16_t>(dst[0]);
}

std::u16string name_key(std::string_view name) {
  std::u16string units = base::utf8_to_utf16(name);
  for (char16_t& u : units) u = upper_unit(u);
  return units;
}

std::strong_ordering compare_keys(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return a.size() <=> b.size();
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) return a[i] <=> b[i];
  return std::strong_ordering::equal;
}

// The smallest number that occurs more than once, found by sorting a copy.
std::optional<std::uint32_t> cfb_first_duplicate(std::span<const std::uint32_t> list) {
  std::vector<std::uint32_t> sorted(list.begin(), list.end());
  std::sort(sorted.begin(), sorted.end());
  auto it = std::adjacent_find(sorted.begin(), sorted.end());
  if (it == sorted.end()) return std::nullopt;
  return *it;
}

// The state needed while opening: the file view, S and the sector bound M.
struct Reader {
  std::span<const std::uint8_t> bytes;
  std::uint64_t sector_size = 0;
  std::uint64_t max_sectors = 0;  // M
  const std::vector<std::uint32_t>* fat = nullptr;

  Result<std::span<const std::uint8_t>> cfb_read_sector(std::uint32_t n) const {
    if (n >= kFirstSpecialSector) return invalid(fmt::format("sector {} is outside the file", n));
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    if (__builtin_mul_overflow(std::uint64_t{n} + 1, sector_size, &start) ||
        __builtin_add_overflow(start, sector_size, &end))
      return invalid("sector number overflow");
    if (start >= bytes.size()) return invalid(fmt::format("sector {} is outside the file", n));
    end = std::min<std::uint64_t>(end, bytes.size());
    return bytes.subspan(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
  }

  Result<std::vector<std::uint32_t>> cfb_sector_chain(std::uint32_t start,
                                                      std::optional<std::uint64_t> bound) const {
    std::vector<std::uint32_t> list;
    std::uint32_t current = start;
    for (;;) {
      if (current == kEndOfChain) break;
      if (bound && list.size() == *bound) break;
      if (current >= kFirstSpecialSector)
        return invalid(fmt::format("bad sector {:#x} in a chain", current));
      if (list.size() >= max_sectors)
        return invalid(fmt::format("sector chain loops: more than {} sectors in a {}-byte file",
                                   max_sectors, bytes.size()));
      list.push_back(current);
      // The last sector of a bounded chain needs no FAT entry.
      if (bound && list.size() == *bound) break;
      if (current >= fat->size())
        return invalid(fmt::format("sector {} has no FAT entry", current));
      current = (*fat)[current];
    }
    if (auto dup = cfb_first_duplicate(list))
      return invalid(fmt::format("sector chain loops: sector {} is visited twice", *dup));
    return list;
  }

  Result<std::vector<std::uint8_t>> cfb_read_chain(std::uint32_t start,
                                                   std::optional<std::uint64_t> byte_bound) const {
    std::optional<std::uint64_t> sector_bound;
    if (byte_bound)
      sector_bound = *byte_bound / sector_size + (*byte_bound % sector_size != 0 ? 1 : 0);
    auto chain = cfb_sector_chain(start, sector_bound);
    if (!chain) return std::unexpected(std::move(chain.error()));
    std::uint64_t room =
        byte_bound ? *byte_bound : base::saturating_mul<std::uint64_t>(chain->size(), sector_size);
    std::vector<std::uint8_t> out;
    out.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(room, bytes.size())));
    for (std::size_t i = 0; i < chain->size(); ++i) {
      auto sector = cfb_read_sector((*chain)[i]);
      if (!sector) return std::unexpected(std::move(sector.error()));
      if (sector->size() < sector_size && i + 1 != chain->size())
        return invalid(fmt::format(
            "sector {} is cut short inside a chain (the file may be truncated)", (*chain)[i]));
      out.insert(out.end(), sector->begin(), sector->end());
    }
    if (byte_bound && out.size() > *byte_bound) out.resize(static_cast<std::size_t>(*byte_bound));
    return out;
  }
};

Result<std::vector<std::uint8_t>> cfb_read_mini_stream(const CompoundFile& file,
                                                       std::uint32_t start, std::uint64_t size) {
  if (!file.mini_stream) return std::unexpected(file.mini_stream.error());
  const std::vector<std::uint8_t>& mini = *file.mini_stream;
  constexpr std::uint64_t kMini = 64;
  std::uint64_t count = size / kMini + (size % kMini != 0 ? 1 : 0);
  std::vector<std::uint32_t> list;
  // size is at most the file length, so count is bounded by the input.
  list.reserve(static_cast<std::size_t>(count));
  std::uint32_t current = start;
  for (std::uint64_t i = 0; i < count; ++i) {
    if (current >= kFirstSpecialSector) return invalid("mini stream chain ends early");
    list.push_back(current);
    if (current >= file.mini_fat.size()) return invalid("mini sector has no mini FAT entry");
    current = file.mini_fat[current];
  }
  if (cfb_first_duplicate(list)) return invalid("mini sector chain loops");
  std::vector<std::uint8_t> out;
  out.reserve(static_cast<std::size_t>(size));
  for (std::size_t i = 0; i < list.size(); ++i) {
    std::uint64_t pos = std::uint64_t{list[i]} * kMini;
    if (pos >= mini.size()) return invalid("mini sector outside the mini stream");
    std::uint64_t end = std::min<std::uint64_t>(pos + kMini, mini.size());
    if (end - pos < kMini && i + 1 != list.size())
      return invalid("mini sector is cut short inside a chain (the file may be truncated)");
    out.insert(out.end(), mini.begin() + static_cast<std::ptrdiff_t>(pos),
               mini.begin() + static_cast<std::ptrdiff_t>(end));
  }
  if (out.size() < size) return invalid("stream is truncated");
  out.resize(static_cast<std::size_t>(size));
  return out;
}

CfbEntryKind kind_of(std::uint8_t type) {
  switch (type) {
    case 5:
      return CfbEntryKind::Root;
    case 1:
      return CfbEntryKind::Storage;
    case 2:
      return CfbEntryKind::Stream;
    default:
      return CfbEntryKind::Other;
  }
}

std::vector<CfbEntry> cfb_parse_directory(std::span<const std::uint8_t> dir, std::size_t count,
                                          std::uint16_t major_version) {
  std::vector<CfbEntry> entries(count);
  for (std::size_t i = 0; i < count; ++i) {
    auto rec = dir.subspan(i * detail::kDirEntrySize, detail::kDirEntrySize);
    CfbEntry& e = entries[i];
    e.name = cfb_entry_name(rec);
    e.kind = kind_of(rec[66]);
    e.left_sibling = le32(rec, 68);
    e.right_sibling = le32(rec, 72);
    e.child = le32(rec, 76);
    std::memcpy(e.clsid.data(), rec.data() + 80, 16);
    e.state_bits = le32(rec, 96);
    e.creation_time = le64(rec, 100);
    e.modified_time = le64(rec, 108);
    e.start_sector = le32(rec, 116);
    e.size = major_version < 4 ? le32(rec, 120) : le64(rec, 120);
  }
  return entries;
}

Result<void> cfb_build_tree(std::vector<CfbEntry>& entries) {
  const std::size_t n = entries.size();
  std::vector<bool> visited(n, false);
  visited[0] = true;
  std::vector<std::u16string> keys(n);
  std::vector<bool> keyed(n, false);
  std::vector<CfbEntryIndex> work{0};
  std::vector<CfbEntryIndex> stack;
  while (!work.empty()) {
    CfbEntryIndex p = work.back();
    work.pop_back();
    // In-order walk of the sibling tree under p with an explicit stack: a degenerate tree of a
    // million entries must not exhaust the call stack.
    std::vector<CfbEntryIndex> order;
    stack.clear();
    std::uint64_t cur = entries[p].child;
    for (;;) {
      while (cur < n) {
        if (visited[cur])
          return invalid(fmt::format("directory entry {} is referenced twice", cur));
        visited[cur] = true;
        stack.push_back(static_cast<CfbEntryIndex>(cur));
        cur = entries[cur].left_sibling;
      }
      if (stack.empty()) break;
      CfbEntryIndex node = stack.back();
      stack.pop_back();
      order.push_back(node);
      cur = entries[node].right_sibling;
    }
    for (CfbEntryIndex c : order) {
      entries[c].parent = p;
      if (entries[c].kind == CfbEntryKind::Root || entries[c].kind == CfbEntryKind::Storage)
        work.push_back(c);
      if (!keyed[c]) {
        keys[c] = name_key(entries[c].name);
        keyed[c] = true;
      }
    }
    std::vector<CfbEntryIndex> sorted = order;
    std::stable_sort(sorted.begin(), sorted.end(), [&](CfbEntryIndex a, CfbEntryIndex b) {
      return compare_keys(keys[a], keys[b]) < 0;
    });
    entries[p].children = std::move(order);
    entries[p].sorted_children = std::move(sorted);
  }
  return {};
}

}  // namespace

std::string cfb_quote_name(std::string_view text) { return base::debug_quoted(text); }

std::string format_cfb_error(const CfbError& error) {
  switch (error.kind) {
    case CfbError::Kind::NotCompoundFile:
      return "not a compound file";
    case CfbError::Kind::Invalid:
      return "invalid compound file: " + error.text;
    case CfbError::Kind::NoEntry:
      return "no entry " + cfb_quote_name(error.text);
    case CfbError::Kind::LimitExceeded:
      return "compound file limit exceeded: " + error.text;
  }
  return {};
}

std::strong_ordering cfb_compare_names(std::string_view a, std::string_view b) {
  return compare_keys(name_key(a), name_key(b));
}

std::string cfb_entry_name(std::span<const std::uint8_t> entry) {
  if (entry.size() < 66) return {};
  std::size_t units = std::min<std::size_t>(le16(entry, 64), 64) / 2;
  std::u16string name;
  for (std::size_t i = 0; i < units; ++i) {
    char16_t u = le16(entry, 2 * i);
    if (u == 0) break;
    name.push_back(u);
  }
  return base::utf16_to_utf8(name);
}

std::expected<CompoundFile, CfbError> cfb_open(std::span<const std::uint8_t> bytes,
                                               CfbLimits limits) {
  if (bytes.size() < detail::kHeaderSize || std::memcmp(bytes.data(), detail::kSignature, 8) != 0 ||
      le16(bytes, 28) != 0xFFFE)
    return std::unexpected(CfbError{CfbError::Kind::NotCompoundFile, {}});
  std::uint16_t shift = le16(bytes, 30);
  if (shift != 12 && shift != 9) return invalid(fmt::format("sector shift {}", shift));
  std::uint16_t mini_shift = le16(bytes, 32);
  if (mini_shift != 6) return invalid(fmt::format("mini sector shift {}", mini_shift));

  CompoundFile file;
  file.bytes = bytes;
  file.limits = limits;
  std::memcpy(file.clsid.data(), bytes.data() + 8, 16);
  file.major_version = le16(bytes, 26);
  file.sector_size = std::uint64_t{1} << shift;
  file.mini_stream_cutoff = le32(bytes, 56);

  Reader r{bytes, file.sector_size, (std::uint64_t{bytes.size()} >> shift) + 1, &file.fat};
  const std::uint32_t fat_sectors = le32(bytes, 44);
  if (fat_sectors > r.max_sectors)
    return invalid(fmt::format("{} FAT sectors in a {}-byte file", fat_sectors, bytes.size()));

  std::vector<std::uint32_t> fat_list;
  for (std::size_t i = 0; i < detail::kHeaderDifatEntries; ++i) {
    std::uint32_t v = le32(bytes, 76 + 4 * i);
    if (v < kFirstSpecialSector) fat_list.push_back(v);
  }
  const std::size_t per_sector = static_cast<std::size_t>(file.sector_size / 4);
  std::uint32_t difat = le32(bytes, 68);
  std::uint64_t difat_count = 0;
  while (difat < kFirstSpecialSector && fat_list.size() < fat_sectors) {
    if (++difat_count > r.max_sectors)
      return invalid(fmt::format("DIFAT chain loops: more than {} sectors in a {}-byte file",
                                 r.max_sectors, bytes.size()));
    auto sector = r.cfb_read_sector(difat);
    if (!sector) return std::unexpected(std::move(sector.error()));
    if (sector->size() < file.sector_size)
      return invalid(fmt::format("sector {} is outside the file", difat));
    for (std::size_t i = 0; i + 1 < per_sector; ++i) {
      std::uint32_t v = le32(*sector, 4 * i);
      if (v < kFirstSpecialSector) fat_list.push_back(v);
    }
    difat = le32(*sector, 4 * (per_sector - 1));
  }
  if (fat_list.size() > fat_sectors) fat_list.resize(fat_sectors);
  if (auto dup = cfb_first_duplicate(fat_list))
    return invalid(fmt::format("FAT sector {} is listed twice", *dup));

  file.fat.reserve(fat_list.size() * per_sector);
  for (std::uint32_t n : fat_list) {
    auto sector = r.cfb_read_sector(n);
    if (!sector) return std::unexpected(std::move(sector.error()));
    if (sector->size() < file.sector_size)
      return invalid(fmt::format("sector {} is outside the file", n));
    for (std::size_t i = 0; i < per_sector; ++i) file.fat.push_back(le32(*sector, 4 * i));
  }

  auto dir = r.cfb_read_chain(le32(bytes, 48), std::nullopt);
  if (!dir) return std::unexpected(std::move(dir.error()));
  const std::size_t entry_count = dir->size() / detail::kDirEntrySize;
  if (entry_count > limits.max_directory_entries)
    return std::unexpected(CfbError{CfbError::Kind::LimitExceeded,
                                    fmt::format("{} directory entries, the limit is {}",
                                                entry_count, limits.max_directory_entries)});
  file.entries = cfb_parse_directory(*dir, entry_count, file.major_version);
  dir->clear();
  dir->shrink_to_fit();
  if (file.entries.empty()) return invalid("empty directory");
  if (file.entries[0].kind != CfbEntryKind::Root)
    return invalid("first directory entry is not the root");

  std::uint32_t mini_fat_start = le32(bytes, 60);
  if (mini_fat_start < kFirstSpecialSector) {
    auto raw = r.cfb_read_chain(mini_fat_start, std::nullopt);
    if (!raw) return std::unexpected(std::move(raw.error()));
    std::span<const std::uint8_t> view(*raw);
    file.mini_fat.reserve(raw->size() / 4);
    for (std::size_t i = 0; i + 4 <= raw->size(); i += 4) file.mini_fat.push_back(le32(view, i));
  }

  const CfbEntry& root = file.entries[0];
  file.mini_stream = std::vector<std::uint8_t>{};
  if (root.start_sector < kFirstSpecialSector && root.size != 0) {
    // A broken mini stream leaves the file usable for lookups and large streams.
    file.mini_stream =
        r.cfb_read_chain(root.start_sector, std::min<std::uint64_t>(root.size, bytes.size()));
  }

  if (auto tree = cfb_build_tree(file.entries); !tree) return std::unexpected(tree.error());
  return file;
}

std::optional<CfbEntryIndex> cfb_find_entry(const CompoundFile& file, CfbEntryIndex parent,
                                            std::string_view name) {
  if (parent >= file.entries.size()) return std::nullopt;
  const auto& sorted = file.entries[parent].sorted_children;
  const std::u16string key = name_key(name);
  auto it = std::partition_point(sorted.begin(), sorted.end(), [&](CfbEntryIndex c) {
    return compare_keys(name_key(file.entries[c].name), key) < 0;
  });
  if (it == sorted.end() || compare_keys(name_key(file.entries[*it].name), key) != 0)
    return std::nullopt;
  return *it;
}

std::expected<std::vector<std::uint8_t>, CfbError> cfb_read_stream(const CompoundFile& file,
                                                                   CfbEntryIndex entry,
                                                                   std::uint64_t max_size) {
  if (entry >= file.entries.size())
    return std::unexpected(CfbError{CfbError::Kind::NoEntry, fmt::format("entry {}", entry)});
  const CfbEntry& e = file.entries[entry];
  if (e.kind != CfbEntryKind::Stream)
    return invalid(fmt::format("{} is not a stream", cfb_quote_name(e.name)));
  std::uint64_t limit = std::min(max_size, file.limits.max_stream_size);
  if (e.size > limit)
    return std::unexpected(CfbError{CfbError::Kind::LimitExceeded,
                                    fmt::format("stream {} is {} bytes, the limit is {}",
                                                cfb_quote_name(e.name), e.size, limit)});
  if (e.size == 0) return std::vector<std::uint8_t>{};
  if (e.size > file.bytes.size())
    return invalid(fmt::format("stream {} is larger than the file", cfb_quote_name(e.name)));
  if (e.size < file.mini_stream_cutoff) return cfb_read_mini_stream(file, e.start_sector, e.size);
  const std::uint64_t max_sectors =
      (std::uint64_t{file.bytes.size()} >> std::countr_zero(file.sector_size)) + 1;
  Reader r{file.bytes, file.sector_size, max_sectors, &file.fat};
  auto data = r.cfb_read_chain(e.start_sector, e.size);
  if (!data) return data;
  if (data->size() < e.size) return invalid("stream is truncated");
  return data;
}

}  // namespace vexil::cfb

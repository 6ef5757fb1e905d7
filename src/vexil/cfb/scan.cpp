#include "vexil/cfb/scan.h"

#include <algorithm>
#include <cstring>

#include "base/utf8.h"
#include "vexil/cfb/detail/le.h"

namespace vexil::cfb {
namespace {

using detail::kFirstSpecialSector;
using detail::le16;
using detail::le32;

// Sector n, only when it lies whole inside the file.
std::optional<std::span<const std::uint8_t>> usable_sector(std::span<const std::uint8_t> bytes,
                                                           std::uint32_t n,
                                                           std::uint64_t sector_size) {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  if (__builtin_mul_overflow(std::uint64_t{n} + 1, sector_size, &start) ||
      __builtin_add_overflow(start, sector_size, &end) || end > bytes.size())
    return std::nullopt;
  return bytes.subspan(static_cast<std::size_t>(start), static_cast<std::size_t>(sector_size));
}

}  // namespace

std::optional<std::vector<std::string>> cfb_scan_entry_names(std::span<const std::uint8_t> bytes,
                                                             CfbLimits limits) {
  if (bytes.size() < detail::kHeaderSize || std::memcmp(bytes.data(), detail::kSignature, 8) != 0)
    return std::nullopt;
  const std::uint16_t shift = le16(bytes, 30);
  if (shift != 12 && shift != 9) return std::nullopt;
  const std::uint64_t sector_size = std::uint64_t{1} << shift;
  const std::uint64_t max_sectors = (std::uint64_t{bytes.size()} >> shift) + 1;
  const std::size_t per_sector = static_cast<std::size_t>(sector_size / 4);

  std::vector<std::uint32_t> fat_sectors;
  for (std::size_t i = 0; i < detail::kHeaderDifatEntries; ++i) {
    std::uint32_t v = le32(bytes, 76 + 4 * i);
    if (v < kFirstSpecialSector) fat_sectors.push_back(v);
  }
  std::uint32_t difat = le32(bytes, 68);
  for (std::uint64_t taken = 0; difat < kFirstSpecialSector; ++taken) {
    if (taken >= max_sectors) break;
    auto sector = usable_sector(bytes, difat, sector_size);
    if (!sector) return std::nullopt;
    for (std::size_t i = 0; i + 1 < per_sector; ++i) {
      std::uint32_t v = le32(*sector, 4 * i);
      if (v < kFirstSpecialSector) fat_sectors.push_back(v);
    }
    difat = le32(*sector, 4 * (per_sector - 1));
  }

  std::vector<std::string> names;
  std::uint32_t current = le32(bytes, 48);
  for (std::uint64_t scanned = 0;; ++scanned) {
    if (scanned >= max_sectors) return names;
    if (current == detail::kEndOfChain) return names;
    if (current >= kFirstSpecialSector) return std::nullopt;
    auto sector = usable_sector(bytes, current, sector_size);
    if (!sector) return std::nullopt;
    for (std::size_t at = 0; at + detail::kDirEntrySize <= sector->size();
         at += detail::kDirEntrySize) {
      auto rec = sector->subspan(at, detail::kDirEntrySize);
      std::uint16_t len = le16(rec, 64);
      if (len < 2 || len > 64) continue;
      if (names.size() >= limits.max_directory_entries) return names;
      names.push_back(cfb_entry_name(rec));
    }
    std::uint64_t fat_index = current >> (shift - 2);
    if (fat_index >= fat_sectors.size()) return std::nullopt;
    auto fat = usable_sector(bytes, fat_sectors[fat_index], sector_size);
    if (!fat) return std::nullopt;
    current = le32(*fat, static_cast<std::size_t>((current % per_sector) * 4));
  }
}

bool cfb_probe_stream_name(std::span<const std::uint8_t> bytes, std::string_view name,
                           CfbLimits limits) {
  if (bytes.size() < 8 || std::memcmp(bytes.data(), detail::kSignature, 8) != 0) return false;
  if (auto names = cfb_scan_entry_names(bytes, limits)) {
    return std::any_of(names->begin(), names->end(),
                       [&](const std::string& n) { return cfb_compare_names(n, name) == 0; });
  }
  // The directory can't be walked: look for the exact UTF-16LE bytes anywhere.
  std::u16string units = base::utf8_to_utf16(name);
  std::vector<std::uint8_t> needle;
  needle.reserve(units.size() * 2);
  for (char16_t u : units) {
    needle.push_back(static_cast<std::uint8_t>(u & 0xFF));
    needle.push_back(static_cast<std::uint8_t>(u >> 8));
  }
  if (needle.empty() || needle.size() > bytes.size()) return false;
  return std::search(bytes.begin(), bytes.end(), needle.begin(), needle.end()) != bytes.end();
}

}  // namespace vexil::cfb

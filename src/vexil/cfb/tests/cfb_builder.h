#pragma once
// Test-only writer of small, well-formed compound files whose layout tests then damage on
// purpose. Layout: FAT sectors, directory sectors, mini FAT, mini stream, then large streams,
// each contiguous; every storage's children hang off its child link as a right-leaning chain.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/utf8.h"

namespace vexil::cfb::testing {

inline void put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) {
  b[at] = std::uint8_t(v);
  b[at + 1] = std::uint8_t(v >> 8);
}
inline void put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = std::uint8_t(v >> (8 * i));
}
inline void put64(std::vector<std::uint8_t>& b, std::size_t at, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) b[at + i] = std::uint8_t(v >> (8 * i));
}
inline std::uint32_t get32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
         std::uint32_t(b[at + 3]) << 24;
}

struct CfbSpecEntry {
  std::string name;
  std::uint8_t type = 2;  // 1 storage, 2 stream
  std::vector<std::uint8_t> data;
  std::size_t parent = 0;  // directory index of the storage holding it (0 = root)
};

struct BuiltCfb {
  std::vector<std::uint8_t> bytes;
  std::uint64_t sector_size = 512;
  std::uint32_t fat_start = 0;       // first FAT sector
  std::uint32_t dir_start = 0;       // first directory sector
  std::uint32_t minifat_start = 0;   // first mini FAT sector (0xFFFFFFFE when none)
  std::uint32_t mini_start = 0;      // first sector of the mini stream
  std::vector<std::uint32_t> start;  // per directory entry: start sector or mini sector

  std::size_t sector_offset(std::uint32_t n) const { return (n + 1) * sector_size; }
  std::size_t entry_offset(std::size_t i) const {
    std::size_t per = sector_size / 128;
    return sector_offset(dir_start + std::uint32_t(i / per)) + (i % per) * 128;
  }
  std::size_t fat_offset(std::uint32_t n) const { return sector_offset(fat_start) + 4 * n; }
  void set_fat(std::uint32_t n, std::uint32_t v) { put32(bytes, fat_offset(n), v); }
};

// entries: the children, in directory order after the root (directory index i + 1).
inline BuiltCfb build_cfb(const std::vector<CfbSpecEntry>& entries, std::uint16_t shift = 9,
                          std::uint16_t major = 3, std::uint32_t cutoff = 4096) {
  constexpr std::uint32_t kEnd = 0xFFFFFFFE, kFree = 0xFFFFFFFF, kFatSect = 0xFFFFFFFD;
  BuiltCfb out;
  const std::uint64_t S = std::uint64_t{1} << shift;
  out.sector_size = S;
  const std::size_t n = entries.size() + 1;
  auto sectors_for = [&](std::uint64_t len, std::uint64_t unit) {
    return std::uint32_t((len + unit - 1) / unit);
  };

  std::vector<std::uint8_t> mini;
  std::vector<std::uint32_t> minifat;
  std::vector<std::uint32_t> starts(n, kEnd);
  std::vector<std::uint64_t> big_len;
  std::uint32_t big_sectors = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto& e = entries[i];
    if (e.type != 2 || e.data.empty()) continue;
    if (e.data.size() < cutoff) {
      std::uint32_t first = std::uint32_t(minifat.size());
      std::uint32_t count = sectors_for(e.data.size(), 64);
      for (std::uint32_t k = 0; k < count; ++k)
        minifat.push_back(k + 1 == count ? kEnd : first + k + 1);
      starts[i + 1] = first;
      mini.insert(mini.end(), e.data.begin(), e.data.end());
      mini.resize(std::size_t(minifat.size()) * 64, 0);
    } else {
      big_sectors += sectors_for(e.data.size(), S);
    }
  }
  const std::uint32_t dir_sectors = sectors_for(n * 128, S);
  const std::uint32_t minifat_sectors = sectors_for(minifat.size() * 4, S);
  const std::uint32_t mini_sectors = sectors_for(mini.size(), S);
  std::uint32_t body = dir_sectors + minifat_sectors + mini_sectors + big_sectors;
  std::uint32_t fat_sectors = 1;
  while (std::uint64_t{fat_sectors} * (S / 4) < body + fat_sectors) ++fat_sectors;
  const std::uint32_t total = fat_sectors + body;

  std::vector<std::uint32_t> fat(std::size_t(fat_sectors) * (S / 4), kFree);
  std::uint32_t next = 0;
  auto chain = [&](std::uint32_t count) {
    std::uint32_t first = next;
    for (std::uint32_t k = 0; k < count; ++k) fat[next + k] = k + 1 == count ? kEnd : next + k + 1;
    next += count;
    return count ? first : kEnd;
  };
  out.fat_start = 0;
  for (std::uint32_t k = 0; k < fat_sectors; ++k) fat[next++] = kFatSect;
  out.dir_start = chain(dir_sectors);
  out.minifat_start = chain(minifat_sectors);
  out.mini_start = chain(mini_sectors);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto& e = entries[i];
    if (e.type == 2 && e.data.size() >= cutoff)
      starts[i + 1] = chain(sectors_for(e.data.size(), S));
  }
  starts[0] = out.mini_start;

  out.bytes.assign(std::size_t(total + 1) * S, 0);
  auto& b = out.bytes;
  const std::uint8_t sig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  std::memcpy(b.data(), sig, 8);
  put16(b, 24, 0x3E);
  put16(b, 26, major);
  put16(b, 28, 0xFFFE);
  put16(b, 30, shift);
  put16(b, 32, 6);
  put32(b, 44, fat_sectors);
  put32(b, 48, out.dir_start);
  put32(b, 56, cutoff);
  put32(b, 60, out.minifat_start);
  put32(b, 64, minifat_sectors);
  put32(b, 68, kEnd);
  for (std::size_t k = 0; k < 109; ++k)
    put32(b, 76 + 4 * k, k < fat_sectors ? std::uint32_t(k) : kFree);
  for (std::size_t k = 0; k < fat.size(); ++k) put32(b, out.sector_offset(0) + 4 * k, fat[k]);
  for (std::size_t k = 0; k < minifat.size(); ++k)
    put32(b, out.sector_offset(out.minifat_start) + 4 * k, minifat[k]);
  if (!mini.empty()) std::memcpy(&b[out.sector_offset(out.mini_start)], mini.data(), mini.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto& e = entries[i];
    if (e.type == 2 && e.data.size() >= cutoff)
      std::memcpy(&b[out.sector_offset(starts[i + 1])], e.data.data(), e.data.size());
  }

  // Directory: names, kinds, sizes; children linked as right-sibling chains.
  std::vector<std::uint32_t> first_child(n, kFree), last_child(n, kFree), right(n, kFree);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    std::size_t p = entries[i].parent;
    std::uint32_t id = std::uint32_t(i + 1);
    if (first_child[p] == kFree)
      first_child[p] = id;
    else
      right[last_child[p]] = id;
    last_child[p] = id;
  }
  // Unused trailing records of the last directory sector stay zero: type 0, no name.
  for (std::size_t i = 0; i < n; ++i) {
    std::size_t at = out.entry_offset(i);
    std::string name = i == 0 ? "Root Entry" : entries[i - 1].name;
    std::u16string units = base::utf8_to_utf16(name);
    for (std::size_t k = 0; k < units.size() && k < 31; ++k) put16(b, at + 2 * k, units[k]);
    put16(b, at + 64, std::uint16_t(std::min<std::size_t>(units.size(), 31) * 2 + 2));
    b[at + 66] = i == 0 ? 5 : entries[i - 1].type;
    put32(b, at + 68, kFree);
    put32(b, at + 72, right[i]);
    put32(b, at + 76, first_child[i]);
    put32(b, at + 116, starts[i]);
    put64(b, at + 120, i == 0 ? mini.size() : entries[i - 1].data.size());
  }
  for (std::size_t i = n; i < std::size_t(dir_sectors) * (S / 128); ++i) {
    std::size_t at = out.entry_offset(i);
    put32(b, at + 68, kFree);
    put32(b, at + 72, kFree);
    put32(b, at + 76, kFree);
  }
  out.start = std::move(starts);
  return out;
}

inline std::vector<std::uint8_t> pattern(std::size_t len, std::uint8_t seed = 1) {
  std::vector<std::uint8_t> v(len);
  for (std::size_t i = 0; i < len; ++i) v[i] = std::uint8_t(seed + i * 7 + (i >> 8));
  return v;
}

}  // namespace vexil::cfb::testing

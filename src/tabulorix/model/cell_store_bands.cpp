#include "tabulorix/model/cell_store_bands.h"

#include <algorithm>
#include <utility>

namespace tabulorix::model {

BandIndex::const_iterator BandIndex::at_position(std::size_t pos) const noexcept {
  if (pos >= size_) return end();
  const std::size_t n = slots_.size();
  // Chunks filled in order are full, so the position usually names its chunk directly.
  std::size_t s = std::min(pos / kBandChunk, n - 1);
  if (!(slots_[s].start <= pos && (s + 1 == n || pos < slots_[s + 1].start))) {
    auto it = std::upper_bound(slots_.begin(), slots_.end(), pos,
                               [](std::size_t p, const Slot& x) { return p < x.start; });
    s = static_cast<std::size_t>(it - slots_.begin()) - 1;
  }
  return {this, s, static_cast<std::uint32_t>(pos - slots_[s].start)};
}

std::size_t BandIndex::slot_for_index(std::uint32_t index) const noexcept {
  // Loading and filling a sheet top to bottom writes into the last chunk.
  if (index >= slots_.back().first) return slots_.size() - 1;
  auto it = std::upper_bound(slots_.begin(), slots_.end(), index,
                             [](std::uint32_t i, const Slot& x) { return i < x.first; });
  return it == slots_.begin() ? 0 : static_cast<std::size_t>(it - slots_.begin()) - 1;
}

BandEntry& BandIndex::operator[](std::size_t i) {
  const_iterator it = at_position(i);
  return unique_chunk(it.slot_).entries[it.offset_];
}

BandIndex::const_iterator BandIndex::lower_bound(std::uint32_t index) const noexcept {
  if (slots_.empty()) return end();
  const std::size_t s = slot_for_index(index);
  const std::uint32_t off = chunk_lower_bound(*slots_[s].chunk, slots_[s].first, index);
  if (off == slots_[s].chunk->count) return {this, s + 1, 0};
  return {this, s, off};
}

const Band* BandIndex::find_searched(std::uint32_t index) const noexcept {
  const Slot& slot = slots_[slot_for_index(index)];
  const BandChunk& chunk = *slot.chunk;
  const std::uint32_t off = chunk_lower_bound(chunk, slot.first, index);
  return off < chunk.count && chunk.entries[off].index == index ? chunk.entries[off].band.get()
                                                                : nullptr;
}

BandEntry* BandIndex::find_mut(std::uint32_t index) {
  if (slots_.empty()) return nullptr;
  const std::size_t s = slot_for_index(index);
  const BandChunk& shared = *slots_[s].chunk;
  const std::uint32_t off = chunk_lower_bound(shared, slots_[s].first, index);
  if (off == shared.count || shared.entries[off].index != index) return nullptr;
  return &unique_chunk(s).entries[off];
}

BandEntry& BandIndex::get_or_insert(std::uint32_t index) {
  if (slots_.empty()) {
    auto fresh = base::make_arc<BandChunk>();
    BandChunk& chunk = fresh.make_mut();
    chunk.entries[0] = BandEntry{index, base::make_arc<Band>()};
    chunk.count = 1;
    slots_.push_back(Slot{index, 0, std::move(fresh)});
    size_ = 1;
    return chunk.entries[0];
  }
  std::size_t s = slot_for_index(index);
  std::uint32_t off = chunk_lower_bound(*slots_[s].chunk, slots_[s].first, index);
  {
    const BandChunk& shared = *slots_[s].chunk;
    if (off < shared.count && shared.entries[off].index == index)
      return unique_chunk(s).entries[off];
  }
  BandChunk* chunk = &unique_chunk(s);
  if (chunk->count == kBandChunk) {
    if (off == kBandChunk || off == 0) {
      // Past the end of a full chunk (or before the first one): a new chunk, so that filling in
      // ascending order leaves full chunks behind.
      auto fresh = base::make_arc<BandChunk>();
      BandChunk& c = fresh.make_mut();
      c.entries[0] = BandEntry{index, base::make_arc<Band>()};
      c.count = 1;
      const std::size_t at = off == 0 ? s : s + 1;
      const std::uint32_t start = off == 0 ? slots_[s].start : slots_[s].start + kBandChunk;
      slots_.insert(slots_.begin() + static_cast<std::ptrdiff_t>(at),
                    Slot{index, start, std::move(fresh)});
      for (std::size_t t = at + 1; t < slots_.size(); ++t) ++slots_[t].start;
      ++size_;
      return c.entries[0];
    }
    constexpr std::uint32_t half = kBandChunk / 2;
    auto fresh = base::make_arc<BandChunk>();
    BandChunk& upper = fresh.make_mut();
    std::move(chunk->entries.begin() + half, chunk->entries.end(), upper.entries.begin());
    upper.count = kBandChunk - half;
    chunk->count = half;
    slots_.insert(slots_.begin() + static_cast<std::ptrdiff_t>(s) + 1,
                  Slot{upper.entries[0].index, slots_[s].start + half, std::move(fresh)});
    if (off > half) {
      ++s;
      off -= half;
      chunk = &upper;
    }
  }
  for (std::uint32_t k = chunk->count; k > off; --k)
    chunk->entries[k] = std::move(chunk->entries[k - 1]);
  chunk->entries[off] = BandEntry{index, base::make_arc<Band>()};
  ++chunk->count;
  if (off == 0) slots_[s].first = index;
  for (std::size_t t = s + 1; t < slots_.size(); ++t) ++slots_[t].start;
  ++size_;
  return chunk->entries[off];
}

base::Arc<Band> BandIndex::take(std::uint32_t index) {
  if (slots_.empty()) return {};
  const std::size_t s = slot_for_index(index);
  const BandChunk& shared = *slots_[s].chunk;
  const std::uint32_t off = chunk_lower_bound(shared, slots_[s].first, index);
  if (off == shared.count || shared.entries[off].index != index) return {};
  base::Arc<Band> out = std::move(unique_chunk(s).entries[off].band);
  erase_at(s, off);
  return out;
}

void BandIndex::erase_at(std::size_t s, std::uint32_t off) {
  BandChunk& chunk = unique_chunk(s);
  std::move(chunk.entries.begin() + off + 1, chunk.entries.begin() + chunk.count,
            chunk.entries.begin() + off);
  chunk.entries[--chunk.count] = BandEntry{};
  --size_;
  for (std::size_t t = s + 1; t < slots_.size(); ++t) --slots_[t].start;
  if (chunk.count == 0) {
    slots_.erase(slots_.begin() + static_cast<std::ptrdiff_t>(s));
    return;
  }
  if (off == 0) slots_[s].first = chunk.entries[0].index;
  // Sparse neighbours are joined so the chunk list stays short after many removals.
  if (chunk.count >= kBandChunk / 4) return;
  if (s + 1 < slots_.size() && chunk.count + slots_[s + 1].chunk->count <= kBandChunk / 2)
    merge_into(s);
  else if (s > 0 && slots_[s - 1].chunk->count + chunk.count <= kBandChunk / 2)
    merge_into(s - 1);
}

void BandIndex::merge_into(std::size_t s) {
  BandChunk& dst = unique_chunk(s);
  base::Arc<BandChunk>& src = slots_[s + 1].chunk;
  const std::uint32_t n = src->count;
  if (src.is_unique()) {
    BandChunk& owned = src.make_mut();
    std::move(owned.entries.begin(), owned.entries.begin() + n, dst.entries.begin() + dst.count);
  } else {
    std::copy(src->entries.begin(), src->entries.begin() + n, dst.entries.begin() + dst.count);
  }
  dst.count += n;
  slots_.erase(slots_.begin() + static_cast<std::ptrdiff_t>(s) + 1);
}

}  // namespace tabulorix::model

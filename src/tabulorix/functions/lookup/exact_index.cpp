#include "tabulorix/functions/lookup/exact_index.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "base/hash.h"
#include "base/unicode.h"
#include "base/utf8.h"

namespace tabulorix::functions {

using core::Value;

namespace {

std::uint64_t number_key(double x) noexcept {
  return std::bit_cast<std::uint64_t>(x == 0 ? 0.0 : x);  // -0 equals 0
}

std::string ascii_folded(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = base::ascii_lower(c);
  return out;
}

struct ExactIndex {
  base::FlatMap<std::uint64_t, std::uint32_t> numbers;
  base::FlatMap<std::string, std::uint32_t> texts;
  std::optional<std::uint32_t> first_false;
  std::optional<std::uint32_t> first_true;
  bool texts_indexed = true;  // false when some text is not ASCII

  explicit ExactIndex(const LookupVector& vector) {
    for (std::size_t i = 0; i < vector.size; ++i) {
      const Value& e = vector[i];
      const auto at = static_cast<std::uint32_t>(i);
      switch (e.kind()) {
        case core::ValueKind::Number:
          if (!std::isnan(e.as_number())) numbers.try_emplace(number_key(e.as_number()), at);
          break;
        case core::ValueKind::Text:
          if (!base::is_ascii(e.as_text()))
            texts_indexed = false;
          else if (texts_indexed)
            texts.try_emplace(ascii_folded(e.as_text()), at);
          break;
        case core::ValueKind::Bool:
          if (e.as_bool() && !first_true) first_true = at;
          if (!e.as_bool() && !first_false) first_false = at;
          break;
        default:
          break;
      }
    }
    if (!texts_indexed) texts = {};
  }

  IndexedAnswer find(const Value& value) const {
    auto answer = [](std::optional<std::uint32_t> at) {
      return IndexedAnswer{at ? std::optional<std::size_t>(*at) : std::nullopt, false};
    };
    switch (value.kind()) {
      case core::ValueKind::Number: {
        if (std::isnan(value.as_number())) return IndexedAnswer{std::nullopt, false};
        auto it = numbers.find(number_key(value.as_number()));
        return answer(it == numbers.end() ? std::nullopt : std::optional(it->second));
      }
      case core::ValueKind::Text: {
        if (!texts_indexed || !base::is_ascii(value.as_text())) return {};
        auto it = texts.find(ascii_folded(value.as_text()));
        return answer(it == texts.end() ? std::nullopt : std::optional(it->second));
      }
      case core::ValueKind::Bool:
        return answer(value.as_bool() ? first_true : first_false);
      default:
        return {};
    }
  }
};

struct Slot {
  base::Arc<core::Array> array;  // keeps the storage, and so its address, from being reused
  std::size_t start = 0;
  std::size_t stride = 0;
  std::size_t size = 0;
  std::unique_ptr<ExactIndex> index;  // built on the second search
  std::uint64_t last_use = 0;
};

struct SlotCache {
  std::array<Slot, kLookupIndexSlots> slots;
  std::uint64_t clock = 0;
};

SlotCache& cache() {
  thread_local SlotCache c;
  return c;
}

}  // namespace

IndexedAnswer indexed_exact_search(const Value& value, const LookupVector& vector,
                                   const base::Arc<core::Array>& array) {
  if (vector.size < kMinIndexedLookup || vector.size > UINT32_MAX || !array ||
      vector.data != array->data.data()) {
    return {};
  }
  if (value.is_text() && !base::is_ascii(value.as_text())) return {};
  SlotCache& c = cache();
  ++c.clock;
  Slot* oldest = &c.slots[0];
  for (Slot& slot : c.slots) {
    if (slot.array && ptr_eq(slot.array, array) && slot.start == vector.start &&
        slot.stride == vector.stride && slot.size == vector.size) {
      slot.last_use = c.clock;
      if (!slot.index) slot.index = std::make_unique<ExactIndex>(vector);
      return slot.index->find(value);
    }
    if (slot.last_use < oldest->last_use) oldest = &slot;
  }
  // First search of this vector: remember it and let the caller scan.
  *oldest = Slot{array, vector.start, vector.stride, vector.size, nullptr, c.clock};
  return {};
}

void clear_lookup_indexes() { cache() = SlotCache{}; }

}  // namespace tabulorix::functions

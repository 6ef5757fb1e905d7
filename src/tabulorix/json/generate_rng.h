#pragma once
// The random source of the JSON workbook generators.

#include <cstdint>
#include <optional>
#include <utility>

namespace tabulorix::json {

// splitmix64: small, seedable and the same on every machine, so a seed names the same records
// everywhere. A salt keeps two generators fed the same seed from drawing the same sequence.
class GenerateRng {
 public:
  explicit GenerateRng(std::uint64_t seed, std::uint64_t salt = 0) : s_(seed ^ salt) {}
  std::uint64_t next() {
    std::uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  std::uint32_t below(std::uint32_t n) { return static_cast<std::uint32_t>(next() % n); }
  bool coin() { return (next() & 1) != 0; }
  // `v` or nothing, on a coin toss made after `v` was drawn.
  template <class T>
  std::optional<T> maybe(T v) {
    return coin() ? std::optional<T>(std::move(v)) : std::nullopt;
  }

 private:
  std::uint64_t s_;
};

// Any value of an enumeration from its first to `last`.
template <class E>
E pick(GenerateRng& rng, E last) {
  return static_cast<E>(rng.below(static_cast<std::uint32_t>(last) + 1));
}

}  // namespace tabulorix::json

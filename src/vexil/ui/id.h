#pragma once
// Id: a 64-bit identity for widgets, areas and layers, stable across frames and runs
// (derived from text and numbers by a fixed hash, never from addresses).

#include <cstdint>
#include <string_view>

namespace vexil::ui {

class Id {
 public:
  constexpr Id() = default;
  static constexpr Id from_value(std::uint64_t v) { return Id(v); }
  static constexpr Id from_source(std::string_view s) { return Id(mix(kSeed, fnv1a(s))); }

  // A child identity: the same parent and source always give the same child.
  constexpr Id with(std::string_view s) const { return Id(mix(value_, fnv1a(s))); }
  constexpr Id with(std::uint64_t n) const { return Id(mix(value_, n)); }

  constexpr std::uint64_t value() const { return value_; }
  constexpr bool operator==(const Id&) const = default;
  constexpr auto operator<=>(const Id&) const = default;

  template <class H>
  friend H AbslHashValue(H h, Id id) {
    return H::combine(std::move(h), id.value_);
  }

  static const Id NULL_ID;

 private:
  static constexpr std::uint64_t kSeed = 0x5a17c0de9e3779b9ull;
  constexpr explicit Id(std::uint64_t v) : value_(v) {}
  static constexpr std::uint64_t fnv1a(std::string_view s) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (char c : s) {
      h ^= static_cast<unsigned char>(c);
      h *= 0x100000001b3ull;
    }
    return h;
  }
  // splitmix64 finaliser over the pair, so (a, b) and (b, a) differ.
  static constexpr std::uint64_t mix(std::uint64_t a, std::uint64_t b) {
    std::uint64_t z = a * 0x9e3779b97f4a7c15ull + b + 0x632be59bd9b4e019ull;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
  }

  std::uint64_t value_ = 0;
};

inline constexpr Id Id::NULL_ID{};

}  // namespace vexil::ui

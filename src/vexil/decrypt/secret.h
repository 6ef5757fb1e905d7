#pragma once
// Bytes that hold passwords and key material. The allocator overwrites the whole allocation
// with zeros before releasing it, so neither growth nor destruction leaves a copy behind.

#include <openssl/crypto.h>

#include <cstddef>
#include <cstdint>
#include <new>
#include <string_view>
#include <vector>

namespace vexil::decrypt {

template <typename T>
struct WipingAllocator {
  using value_type = T;
  WipingAllocator() = default;
  template <typename U>
  WipingAllocator(const WipingAllocator<U>&) noexcept {}  // NOLINT: rebinding is implicit
  T* allocate(std::size_t n) { return static_cast<T*>(::operator new(n * sizeof(T))); }
  void deallocate(T* p, std::size_t n) noexcept {
    OPENSSL_cleanse(p, n * sizeof(T));
    ::operator delete(p);
  }
  template <typename U>
  friend bool operator==(const WipingAllocator&, const WipingAllocator<U>&) noexcept {
    return true;
  }
};

using SecretBytes = std::vector<std::uint8_t, WipingAllocator<std::uint8_t>>;

// A password as the user typed it, in UTF-8.
inline SecretBytes secret_from_text(std::string_view text) {
  return SecretBytes(text.begin(), text.end());
}

}  // namespace vexil::decrypt

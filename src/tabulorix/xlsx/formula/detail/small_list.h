#pragma once
// A fixed-length list that lives on the stack up to N entries: the array walk makes one per call
// and per operator chain, and most formulas stay far below N.

#include <array>
#include <cstddef>
#include <vector>

namespace tabulorix::xlsx::detail {

template <class T, std::size_t N>
class SmallList {
 public:
  explicit SmallList(std::size_t n) : n_(n) {
    if (n > N) {
      heap_.resize(n);
      data_ = heap_.data();
    } else {
      data_ = inline_.data();
    }
  }
  SmallList(const SmallList&) = delete;
  SmallList& operator=(const SmallList&) = delete;

  std::size_t size() const noexcept { return n_; }
  T& operator[](std::size_t i) noexcept { return data_[i]; }
  const T& operator[](std::size_t i) const noexcept { return data_[i]; }
  T* begin() noexcept { return data_; }
  T* end() noexcept { return data_ + n_; }

 private:
  std::array<T, N> inline_{};
  std::vector<T> heap_;
  std::size_t n_;
  T* data_;
};

}  // namespace tabulorix::xlsx::detail

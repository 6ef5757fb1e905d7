#pragma once
// A stack whose first N entries live inside the object, so the small trees that make up most
// formulas are walked without touching the heap; deeper walks continue in a vector.

#include <cstddef>
#include <memory>
#include <type_traits>
#include <vector>

namespace tabulorix::formula::detail {

template <class T, std::size_t N>
class SmallStack {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

 public:
  SmallStack() noexcept {}
  bool empty() const noexcept { return n_ == 0; }
  void push(const T& v) {
    if (n_ < N)
      std::construct_at(&inline_.items[n_], v);
    else
      spill_.push_back(v);
    ++n_;
  }
  // Removes and returns the top entry; the stack must not be empty.
  T pop() {
    --n_;
    if (n_ < N) return inline_.items[n_];
    T v = spill_.back();
    spill_.pop_back();
    return v;
  }

 private:
  // Left uninitialized: slots come to life as they are pushed.
  union Slots {
    Slots() noexcept {}
    T items[N];
  } inline_;
  std::vector<T> spill_;
  std::size_t n_ = 0;
};

}  // namespace tabulorix::formula::detail

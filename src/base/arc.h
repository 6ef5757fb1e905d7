#pragma once
// Arc<T>: the one ownership primitive for shared immutable data. An intrusive atomic count sits
// beside the value in one allocation; there are no weak references. Data is immutable once shared:
// change it through make_mut (copies when shared) and publish by swapping the pointer.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace base {

template <class T>
class Arc {
  struct Inner {
    std::atomic<std::uint32_t> count;
    T value;
    template <class... A>
    explicit Inner(A&&... a) : count(1), value(std::forward<A>(a)...) {}
  };

 public:
  Arc() noexcept = default;
  Arc(std::nullptr_t) noexcept {}

  template <class... A>
  static Arc make(A&&... args) {
    Arc a;
    a.inner_ = new Inner(std::forward<A>(args)...);
    return a;
  }

  Arc(const Arc& o) noexcept : inner_(o.inner_) { retain(); }
  Arc(Arc&& o) noexcept : inner_(std::exchange(o.inner_, nullptr)) {}
  Arc& operator=(const Arc& o) noexcept {
    if (inner_ != o.inner_) {
      Arc tmp(o);
      swap(tmp);
    }
    return *this;
  }
  Arc& operator=(Arc&& o) noexcept {
    if (this != &o) {
      Arc tmp(std::move(o));
      swap(tmp);
    }
    return *this;
  }
  ~Arc() { release(); }

  void swap(Arc& o) noexcept { std::swap(inner_, o.inner_); }
  void reset() noexcept { Arc().swap(*this); }

  const T* get() const noexcept { return inner_ ? &inner_->value : nullptr; }
  const T& operator*() const noexcept { return inner_->value; }
  const T* operator->() const noexcept { return &inner_->value; }
  explicit operator bool() const noexcept { return inner_ != nullptr; }

  // The number of owners; 0 for an empty Arc. Only a hint once other threads hold copies.
  std::uint32_t use_count() const noexcept {
    return inner_ ? inner_->count.load(std::memory_order_acquire) : 0;
  }
  bool is_unique() const noexcept { return use_count() == 1; }

  // Writable access: copies the value first when it is shared (or makes a default one when empty).
  T& make_mut() {
    if (!inner_) {
      inner_ = new Inner();
    } else if (inner_->count.load(std::memory_order_acquire) != 1) {
      Inner* copy = new Inner(inner_->value);
      release();
      inner_ = copy;
    }
    return inner_->value;
  }

  // Raw transfer, for compact holders such as Value's payload word.
  const void* into_raw() && noexcept { return std::exchange(inner_, nullptr); }
  static Arc from_raw(const void* raw) noexcept {
    Arc a;
    a.inner_ = static_cast<Inner*>(const_cast<void*>(raw));
    return a;
  }
  static void retain_raw(const void* raw) noexcept {
    if (raw) static_cast<Inner*>(const_cast<void*>(raw))->count.fetch_add(1, std::memory_order_relaxed);
  }
  static void release_raw(const void* raw) noexcept { (void)from_raw(raw); }
  static const T& raw_value(const void* raw) noexcept { return static_cast<const Inner*>(raw)->value; }
  const void* raw() const noexcept { return inner_; }

  friend bool ptr_eq(const Arc& a, const Arc& b) noexcept { return a.inner_ == b.inner_; }

 private:
  void retain() noexcept {
    if (inner_) inner_->count.fetch_add(1, std::memory_order_relaxed);
  }
  void release() noexcept {
    if (inner_ && inner_->count.fetch_sub(1, std::memory_order_acq_rel) == 1) delete inner_;
    inner_ = nullptr;
  }

  Inner* inner_ = nullptr;
};

template <class T, class... A>
Arc<T> make_arc(A&&... args) {
  return Arc<T>::make(std::forward<A>(args)...);
}

template <class T>
T& make_mut(Arc<T>& a) {
  return a.make_mut();
}

}  // namespace base

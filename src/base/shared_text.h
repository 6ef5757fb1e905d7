#pragma once
// SharedText: an immutable, reference-counted UTF-8 string held by one pointer. The length lives
// in the shared header so that a holder (such as a cell value) stays one word wide. Copying takes
// one more reference; nothing changes the bytes once they are shared.

#include <atomic>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace base {

class SharedText {
 public:
  struct Header {
    std::atomic<std::uint32_t> count;
    std::uint64_t len;
    char* bytes() noexcept { return reinterpret_cast<char*>(this + 1); }
    const char* bytes() const noexcept { return reinterpret_cast<const char*>(this + 1); }
  };

  // The empty text (no allocation).
  SharedText() noexcept = default;
  static SharedText from(std::string_view s);
  explicit SharedText(std::string_view s) : SharedText(from(s)) {}

  SharedText(const SharedText& o) noexcept : h_(o.h_) { retain_raw(h_); }
  SharedText(SharedText&& o) noexcept : h_(std::exchange(o.h_, nullptr)) {}
  SharedText& operator=(const SharedText& o) noexcept {
    SharedText tmp(o);
    std::swap(h_, tmp.h_);
    return *this;
  }
  SharedText& operator=(SharedText&& o) noexcept {
    SharedText tmp(std::move(o));
    std::swap(h_, tmp.h_);
    return *this;
  }
  ~SharedText() { release_raw(h_); }

  std::string_view view() const noexcept {
    return h_ ? std::string_view(h_->bytes(), h_->len) : std::string_view();
  }
  operator std::string_view() const noexcept { return view(); }
  const char* data() const noexcept { return h_ ? h_->bytes() : ""; }
  std::size_t size() const noexcept { return h_ ? h_->len : 0; }
  bool empty() const noexcept { return size() == 0; }
  std::string str() const { return std::string(view()); }

  friend bool ptr_eq(const SharedText& a, const SharedText& b) noexcept { return a.h_ == b.h_; }
  friend bool operator==(const SharedText& a, const SharedText& b) noexcept {
    return a.h_ == b.h_ || a.view() == b.view();
  }
  friend bool operator==(const SharedText& a, std::string_view b) noexcept { return a.view() == b; }
  friend auto operator<=>(const SharedText& a, const SharedText& b) noexcept {
    return a.view() <=> b.view();
  }

  // Raw transfer for compact holders; a null header is the empty text.
  const Header* into_raw() && noexcept { return std::exchange(h_, nullptr); }
  static SharedText from_raw(const Header* h) noexcept {
    SharedText t;
    t.h_ = const_cast<Header*>(h);
    return t;
  }
  static void retain_raw(const Header* h) noexcept {
    if (h) const_cast<Header*>(h)->count.fetch_add(1, std::memory_order_relaxed);
  }
  static void release_raw(const Header* h) noexcept;
  static std::string_view raw_view(const Header* h) noexcept {
    return h ? std::string_view(h->bytes(), h->len) : std::string_view();
  }
  const Header* raw() const noexcept { return h_; }
  std::uint32_t use_count() const noexcept { return h_ ? h_->count.load() : 0; }

 private:
  Header* h_ = nullptr;
};

}  // namespace base

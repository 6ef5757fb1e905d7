#include "base/shared_text.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace base {

SharedText SharedText::from(std::string_view s) {
  SharedText t;
  if (s.empty()) return t;
  void* mem = std::malloc(sizeof(Header) + s.size() + 1);
  if (!mem) throw std::bad_alloc();
  auto* h = new (mem) Header{};
  h->count.store(1, std::memory_order_relaxed);
  h->len = s.size();
  std::memcpy(h->bytes(), s.data(), s.size());
  h->bytes()[s.size()] = '\0';
  t.h_ = h;
  return t;
}

void SharedText::release_raw(const Header* h) noexcept {
  if (!h) return;
  auto* m = const_cast<Header*>(h);
  if (m->count.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    m->~Header();
    std::free(m);
  }
}

}  // namespace base

#include "base/arc.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "base/shared_text.h"

namespace {

TEST(Arc, CopySharesAndMakeMutCopiesOnlyWhenShared) {
  auto a = base::make_arc<std::vector<int>>(std::vector<int>{1, 2, 3});
  auto b = a;
  EXPECT_TRUE(ptr_eq(a, b));
  EXPECT_EQ(a.use_count(), 2u);
  b.make_mut().push_back(4);
  EXPECT_FALSE(ptr_eq(a, b));
  EXPECT_EQ(a->size(), 3u);
  EXPECT_EQ(b->size(), 4u);
  const void* before = b.raw();
  b.make_mut().push_back(5);  // unique now: written in place
  EXPECT_EQ(b.raw(), before);
}

TEST(Arc, CountsStayExactAcrossThreads) {
  auto a = base::make_arc<std::string>("x");
  std::vector<std::thread> ts;
  for (int t = 0; t < 8; ++t)
    ts.emplace_back([a] {
      for (int i = 0; i < 10000; ++i) {
        auto c = a;
        (void)c;
      }
    });
  for (auto& t : ts) t.join();
  EXPECT_EQ(a.use_count(), 1u);
}

TEST(SharedText, CopyIsOneReferenceAndRawRoundTrips) {
  auto t = base::SharedText::from("hello");
  auto u = t;
  EXPECT_TRUE(ptr_eq(t, u));
  EXPECT_EQ(t.use_count(), 2u);
  const auto* raw = std::move(u).into_raw();
  auto back = base::SharedText::from_raw(raw);
  EXPECT_EQ(back.view(), "hello");
  EXPECT_EQ(base::SharedText().view(), "");
  EXPECT_EQ(base::SharedText::from("").raw(), nullptr);
}

}  // namespace

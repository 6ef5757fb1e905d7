#include "tabulorix/model/password_hash.h"

#include <gtest/gtest.h>

namespace {

using namespace tabulorix::model;

std::vector<std::uint8_t> bytes(std::string_view s) { return {s.begin(), s.end()}; }

TEST(PasswordHash, KnownAnswers) {
  std::vector<std::uint8_t> salt16;
  for (int i = 0; i < 16; ++i) salt16.push_back(std::uint8_t(i));
  EXPECT_EQ(encode_base64(hash_password_sha512("password", salt16, 100000)),
            "x01qKaF9y9cQwPxHrE46zKhOLAHXLgmWjpZRPwqjkl6tpT1Lq9JXlHzPvHxsy/q0gWkWsUumW+mgF2sVqd4VXQ==");
  EXPECT_EQ(encode_base64(hash_password_sha256("a\xF0\x9F\x98\x80", {}, 0)),
            "/cqWi5vpSWXW+AjiTH0PNdjPilxaGEhb4CYK2ymBQ/E=");
  EXPECT_EQ(encode_base64(hash_password_sha384("", bytes("abc"), 1)),
            "sYdI9ee43JkLy+3T1cHjr72+SiEtomgQzqctt3j082IjAtJhCV8wi79AGWJA4xn+");
}

TEST(PasswordHash, FreshHashVerifiesAndHostileSpinCountIsRefused) {
  auto h = make_password_hash("secret");
  EXPECT_TRUE(verify_password_hash(h, "secret"));
  EXPECT_FALSE(verify_password_hash(h, "Secret"));
  auto hostile = h;
  hostile.spin_count = 4'000'000'000u;
  EXPECT_FALSE(verify_password_hash(hostile, "secret"));  // refused at once, not hashed
  hostile.algorithm = "MD5";
  hostile.spin_count = 1;
  EXPECT_FALSE(verify_password_hash(hostile, "secret"));
}

TEST(Base64, EncodeAndLenientDecode) {
  EXPECT_EQ(encode_base64(bytes("abc")), "YWJj");
  EXPECT_EQ(encode_base64(bytes("ab")), "YWI=");
  EXPECT_EQ(encode_base64(bytes("a")), "YQ==");
  EXPECT_EQ(encode_base64(bytes("")), "");
  struct Case {
    const char* in;
    std::optional<std::string> out;
  } cases[] = {{"YW Jj", "abc"}, {"YWJj==", "abc"}, {"YQ", "a"}, {"Y=W\nJj", "abc"},
               {"YW-j", std::nullopt}, {"YW_j", std::nullopt}, {"YW\vJj", std::nullopt}};
  for (const auto& c : cases) {
    auto r = decode_base64(c.in);
    ASSERT_EQ(r.has_value(), c.out.has_value()) << c.in;
    if (r) {
      EXPECT_EQ(std::string(r->begin(), r->end()), *c.out) << c.in;
    }
  }
}

}  // namespace

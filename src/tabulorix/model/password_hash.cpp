#include "tabulorix/model/password_hash.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstdlib>

#include "base/base64.h"
#include "base/utf8.h"

namespace tabulorix::model {
namespace {

std::vector<std::uint8_t> iterated_hash(const EVP_MD* md, std::string_view password,
                                        std::span<const std::uint8_t> salt,
                                        std::uint32_t spin_count) {
  std::vector<std::uint8_t> pw;
  pw.reserve(password.size() * 2);
  for (char16_t u : base::utf8_to_utf16(password)) {
    pw.push_back(static_cast<std::uint8_t>(u & 0xFF));
    pw.push_back(static_cast<std::uint8_t>(u >> 8));
  }
  const std::size_t n = static_cast<std::size_t>(EVP_MD_get_size(md));
  std::vector<std::uint8_t> h(n);
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  if (!ctx) std::abort();
  unsigned int len = 0;
  EVP_DigestInit_ex(ctx, md, nullptr);
  EVP_DigestUpdate(ctx, salt.data(), salt.size());
  EVP_DigestUpdate(ctx, pw.data(), pw.size());
  EVP_DigestFinal_ex(ctx, h.data(), &len);
  for (std::uint32_t i = 0; i < spin_count; ++i) {
    const std::uint8_t le[4] = {std::uint8_t(i), std::uint8_t(i >> 8), std::uint8_t(i >> 16),
                                std::uint8_t(i >> 24)};
    EVP_DigestInit_ex(ctx, md, nullptr);
    EVP_DigestUpdate(ctx, h.data(), h.size());
    EVP_DigestUpdate(ctx, le, 4);
    EVP_DigestFinal_ex(ctx, h.data(), &len);
  }
  EVP_MD_CTX_free(ctx);
  OPENSSL_cleanse(pw.data(), pw.size());
  return h;
}

}  // namespace

std::vector<std::uint8_t> hash_password_sha256(std::string_view password,
                                               std::span<const std::uint8_t> salt,
                                               std::uint32_t spin_count) {
  return iterated_hash(EVP_sha256(), password, salt, spin_count);
}

std::vector<std::uint8_t> hash_password_sha384(std::string_view password,
                                               std::span<const std::uint8_t> salt,
                                               std::uint32_t spin_count) {
  return iterated_hash(EVP_sha384(), password, salt, spin_count);
}

std::vector<std::uint8_t> hash_password_sha512(std::string_view password,
                                               std::span<const std::uint8_t> salt,
                                               std::uint32_t spin_count) {
  return iterated_hash(EVP_sha512(), password, salt, spin_count);
}

PasswordHashIterated make_password_hash(std::string_view password) {
  std::uint8_t salt[16];
  if (RAND_bytes(salt, sizeof salt) != 1) std::abort();  // no safe fallback for a salt
  constexpr std::uint32_t kSpin = 100'000;
  auto h = hash_password_sha512(password, salt, kSpin);
  return {"SHA-512", encode_base64(h), encode_base64(salt), kSpin};
}

bool verify_password_hash(const PasswordHash& stored, std::string_view password) {
  const auto* it = std::get_if<PasswordHashIterated>(&stored);
  if (!it) return false;  // legacy hashes are checked by the protection commands
  if (it->spin_count > kMaxPasswordSpinCount) return false;
  auto salt = decode_base64(it->salt);
  auto hash = decode_base64(it->hash);
  if (!salt || !hash) return false;
  std::vector<std::uint8_t> got;
  if (it->algorithm == "SHA-512")
    got = hash_password_sha512(password, *salt, it->spin_count);
  else if (it->algorithm == "SHA-384")
    got = hash_password_sha384(password, *salt, it->spin_count);
  else if (it->algorithm == "SHA-256")
    got = hash_password_sha256(password, *salt, it->spin_count);
  else
    return false;
  return got.size() == hash->size() && CRYPTO_memcmp(got.data(), hash->data(), got.size()) == 0;
}

}  // namespace tabulorix::model

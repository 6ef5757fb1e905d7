#include "tabulorix/model/password_hash.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstdlib>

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

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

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

std::string encode_base64(std::span<const std::uint8_t> bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    std::uint32_t v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    out.push_back(kAlphabet[v >> 18]);
    out.push_back(kAlphabet[(v >> 12) & 63]);
    out.push_back(kAlphabet[(v >> 6) & 63]);
    out.push_back(kAlphabet[v & 63]);
  }
  std::size_t rest = bytes.size() - i;
  if (rest == 1) {
    std::uint32_t v = bytes[i] << 16;
    out.push_back(kAlphabet[v >> 18]);
    out.push_back(kAlphabet[(v >> 12) & 63]);
    out += "==";
  } else if (rest == 2) {
    std::uint32_t v = (bytes[i] << 16) | (bytes[i + 1] << 8);
    out.push_back(kAlphabet[v >> 18]);
    out.push_back(kAlphabet[(v >> 12) & 63]);
    out.push_back(kAlphabet[(v >> 6) & 63]);
    out.push_back('=');
  }
  return out;
}

std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text) {
  std::vector<std::uint8_t> out;
  out.reserve(text.size() / 4 * 3 + 3);
  std::uint32_t acc = 0;
  int bits = 0;
  for (unsigned char c : text) {
    int v;
    if (c >= 'A' && c <= 'Z') v = c - 'A';
    else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
    else if (c >= '0' && c <= '9') v = c - '0' + 52;
    else if (c == '+') v = 62;
    else if (c == '/') v = 63;
    else if (c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == '=') continue;
    else return std::nullopt;
    acc = (acc << 6) | static_cast<std::uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<std::uint8_t>((acc >> bits) & 0xFF));
    }
  }
  return out;
}

}  // namespace tabulorix::model

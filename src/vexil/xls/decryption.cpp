#include "vexil/xls/decryption.h"

#include <fmt/format.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <optional>

#include "vexil/decrypt/keys.h"

namespace vexil::xls {
namespace {

using decrypt::SecretBytes;
using Bytes = std::span<const std::uint8_t>;

constexpr std::size_t kBlockSize = 1024;

FilePassError damaged(std::string text) { return {FilePassError::Kind::Damaged, std::move(text)}; }
FilePassError unsupported(std::string text) {
  return {FilePassError::Kind::Unsupported, std::move(text)};
}
FilePassError truncated() { return damaged("truncated FilePass record"); }

std::uint16_t le16(Bytes b, std::size_t at) { return std::uint16_t(b[at] | b[at + 1] << 8); }
std::uint32_t le32(Bytes b, std::size_t at) {
  return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
         std::uint32_t(b[at + 3]) << 24;
}

// MD5 and SHA-1 fetched once, with one context reused for every digest of a read.
class Digests {
 public:
  Digests()
      : md5_(EVP_MD_fetch(nullptr, "MD5", nullptr)),
        sha1_(EVP_MD_fetch(nullptr, "SHA1", nullptr)),
        ctx_(EVP_MD_CTX_new()) {}
  Digests(const Digests&) = delete;
  Digests& operator=(const Digests&) = delete;
  ~Digests() {
    EVP_MD_CTX_free(ctx_);
    EVP_MD_free(md5_);
    EVP_MD_free(sha1_);
  }
  bool ok() const { return md5_ && sha1_ && ctx_; }

  // Digest of the concatenation of `parts` into `out` (16 or 20 bytes).
  bool digest(bool sha1, std::initializer_list<Bytes> parts, std::uint8_t* out) {
    if (EVP_DigestInit_ex2(ctx_, sha1 ? sha1_ : md5_, nullptr) != 1) return false;
    for (Bytes p : parts)
      if (!p.empty() && EVP_DigestUpdate(ctx_, p.data(), p.size()) != 1) return false;
    return EVP_DigestFinal_ex(ctx_, out, nullptr) == 1;
  }

 private:
  EVP_MD* md5_;
  EVP_MD* sha1_;
  EVP_MD_CTX* ctx_;
};

FilePassError crypto_failed() { return damaged("the digest functions are not available"); }

bool block_state(Digests& d, const Rc4KeyMaterial& key, std::uint32_t block, Rc4State& out) {
  const std::uint8_t b[4] = {std::uint8_t(block), std::uint8_t(block >> 8),
                             std::uint8_t(block >> 16), std::uint8_t(block >> 24)};
  SecretBytes digest(20);
  if (!key.cryptoapi) {
    if (!d.digest(false, {Bytes(key.key), Bytes(b, 4)}, digest.data())) return false;
    out.schedule(Bytes(digest.data(), 16));
    return true;
  }
  if (!d.digest(true, {Bytes(key.key), Bytes(b, 4)}, digest.data())) return false;
  SecretBytes rc4_key(digest.begin(), digest.begin() + key.key_bits / 8);
  if (key.key_bits == 40) rc4_key.resize(16, 0);  // a 40-bit key is used as 16 bytes
  out.schedule(rc4_key);
  return true;
}

std::expected<Rc4KeyMaterial, FilePassError> check_rc4(Digests& d, Bytes body,
                                                       std::string_view password) {
  if (body.size() < 54) return std::unexpected(truncated());
  const SecretBytes pw = decrypt::password_utf16le(
      Bytes(reinterpret_cast<const std::uint8_t*>(password.data()), password.size()));
  SecretBytes h0(16), h1(16);
  if (!d.digest(false, {Bytes(pw)}, h0.data())) return std::unexpected(crypto_failed());
  SecretBytes buffer;
  buffer.reserve(16 * 21);
  for (int i = 0; i < 16; ++i) {
    buffer.insert(buffer.end(), h0.begin(), h0.begin() + 5);
    buffer.insert(buffer.end(), body.begin() + 6, body.begin() + 22);
  }
  if (!d.digest(false, {Bytes(buffer)}, h1.data())) return std::unexpected(crypto_failed());
  Rc4KeyMaterial key;
  key.key.assign(h1.begin(), h1.begin() + 5);
  Rc4State rc4;
  if (!block_state(d, key, 0, rc4)) return std::unexpected(crypto_failed());
  SecretBytes verifier(body.begin() + 22, body.begin() + 38);
  SecretBytes hash(body.begin() + 38, body.begin() + 54);
  rc4.apply(verifier);
  rc4.apply(hash);
  SecretBytes check(16);
  if (!d.digest(false, {Bytes(verifier)}, check.data())) return std::unexpected(crypto_failed());
  if (CRYPTO_memcmp(check.data(), hash.data(), 16) != 0)
    return std::unexpected(FilePassError{FilePassError::Kind::WrongPassword, {}});
  return key;
}

std::expected<Rc4KeyMaterial, FilePassError> check_cryptoapi(Digests& d, Bytes body,
                                                             std::string_view password) {
  if (body.size() < 14) return std::unexpected(truncated());
  const std::uint64_t h = le32(body, 10);
  if (body.size() < 14 + h) return std::unexpected(truncated());
  if (h < 32) return std::unexpected(damaged("EncryptionHeader too short"));
  const std::uint32_t flags = le32(body, 6);
  if (flags & 0x10) return std::unexpected(unsupported("CryptoAPI with an external provider"));
  if (flags & 0x20) return std::unexpected(unsupported("CryptoAPI AES"));
  const std::uint32_t alg = le32(body, 22), hash_alg = le32(body, 26);
  std::uint32_t bits = le32(body, 30);
  if (alg != 0 && alg != 0x6801)
    return std::unexpected(unsupported(fmt::format("CryptoAPI with cipher 0x{:04X}", alg)));
  if (hash_alg != 0 && hash_alg != 0x8004)
    return std::unexpected(unsupported(fmt::format("RC4 CryptoAPI with hash 0x{:04X}", hash_alg)));
  if (bits == 0) bits = 40;
  if (bits < 40 || bits > 128 || bits % 8 != 0)
    return std::unexpected(unsupported(fmt::format("RC4 CryptoAPI with a {}-bit key", bits)));
  const std::uint64_t n = body.size();
  if (n < 18 + h) return std::unexpected(truncated());
  if (le32(body, 14 + h) != 16) return std::unexpected(damaged("unexpected salt size"));
  if (n < 50 + h) return std::unexpected(truncated());
  if (n < 54 + h) return std::unexpected(truncated());
  if (le32(body, 50 + h) != 20) return std::unexpected(damaged("unexpected verifier hash size"));
  if (n < 74 + h) return std::unexpected(truncated());

  const SecretBytes pw = decrypt::password_utf16le(
      Bytes(reinterpret_cast<const std::uint8_t*>(password.data()), password.size()));
  Rc4KeyMaterial key;
  key.cryptoapi = true;
  key.key_bits = bits;
  key.key.resize(20);
  if (!d.digest(true, {body.subspan(18 + h, 16), Bytes(pw)}, key.key.data()))
    return std::unexpected(crypto_failed());
  Rc4State rc4;
  if (!block_state(d, key, 0, rc4)) return std::unexpected(crypto_failed());
  SecretBytes verifier(body.begin() + std::ptrdiff_t(34 + h),
                       body.begin() + std::ptrdiff_t(50 + h));
  SecretBytes hash(body.begin() + std::ptrdiff_t(54 + h), body.begin() + std::ptrdiff_t(74 + h));
  rc4.apply(verifier);
  rc4.apply(hash);
  SecretBytes check(20);
  if (!d.digest(true, {Bytes(verifier)}, check.data())) return std::unexpected(crypto_failed());
  if (CRYPTO_memcmp(check.data(), hash.data(), 20) != 0)
    return std::unexpected(FilePassError{FilePassError::Kind::WrongPassword, {}});
  return key;
}

std::expected<Rc4KeyMaterial, FilePassError> check_password(Digests& d, Bytes body,
                                                            std::string_view password) {
  if (!d.ok()) return std::unexpected(crypto_failed());
  if (body.size() < 2) return std::unexpected(truncated());
  const std::uint16_t type = le16(body, 0);
  if (type == 0) return std::unexpected(unsupported("XOR obfuscation"));
  if (type != 1) return std::unexpected(damaged(fmt::format("unknown encryption type {}", type)));
  if (body.size() < 6) return std::unexpected(truncated());
  const std::uint16_t major = le16(body, 2), minor = le16(body, 4);
  if (major == 1 && minor == 1) return check_rc4(d, body, password);
  if (major >= 2 && major <= 4 && minor == 2) return check_cryptoapi(d, body, password);
  return std::unexpected(unsupported(fmt::format("version {}.{}", major, minor)));
}

// The keystream at absolute stream offsets; rebuilt at most once per block in a forward walk.
class Keystream {
 public:
  Keystream(Digests& d, const Rc4KeyMaterial& key) : d_(d), key_(key) {}
  bool apply(std::span<std::uint8_t> stream, std::size_t from, std::size_t to) {
    while (from < to) {
      const std::size_t block = from / kBlockSize;
      const std::size_t offset = from % kBlockSize;
      if (!built_ || block != block_ || pos_ > offset) {
        const std::uint32_t b = block > 0xFFFFFFFFu ? 0xFFFFFFFFu : std::uint32_t(block);
        if (!block_state(d_, key_, b, rc4_)) return false;
        built_ = true;
        block_ = block;
        pos_ = 0;
      }
      for (; pos_ < offset; ++pos_) (void)rc4_.next();
      const std::size_t end = std::min(to, (block + 1) * kBlockSize);
      rc4_.apply(stream.subspan(from, end - from));
      pos_ += end - from;
      from = end;
    }
    return true;
  }

 private:
  Digests& d_;
  const Rc4KeyMaterial& key_;
  Rc4State rc4_;
  bool built_ = false;
  std::size_t block_ = 0;
  std::size_t pos_ = 0;
};

std::size_t kept_prefix(std::uint16_t id, std::size_t size) {
  switch (id) {
    case 0x0809:
    case 0x002F:
    case 0x00E1:
    case 0x0138:
    case 0x0194:
    case 0x0195:
    case 0x0196:
      return size;
    case 0x0085:
      return std::min<std::size_t>(4, size);
    default:
      return 0;
  }
}

}  // namespace

Rc4State::~Rc4State() {
  OPENSSL_cleanse(s_.data(), s_.size());
  OPENSSL_cleanse(&i_, 1);
  OPENSSL_cleanse(&j_, 1);
}

void Rc4State::schedule(std::span<const std::uint8_t> key) {
  std::uint8_t* s = s_.data();
  for (int k = 0; k < 256; ++k) s[k] = std::uint8_t(k);
  std::uint8_t j = 0;
  for (std::size_t k = 0, at = 0; k < 256; ++k) {
    j = std::uint8_t(j + s[k] + key[at]);
    if (++at == key.size()) at = 0;
    std::swap(s[k], s[j]);
  }
  i_ = j_ = 0;
}

std::uint8_t Rc4State::next() {
  i_ = std::uint8_t(i_ + 1);
  j_ = std::uint8_t(j_ + s_[i_]);
  std::swap(s_[i_], s_[j_]);
  return s_[std::uint8_t(s_[i_] + s_[j_])];
}

void Rc4State::apply(std::span<std::uint8_t> data) {
  // The keystream goes to a local buffer first, so writes to `data` never make the compiler
  // reload the state.
  std::uint8_t* s = s_.data();
  std::uint8_t i = i_, j = j_;
  std::uint8_t buf[256];
  for (std::size_t at = 0; at < data.size();) {
    const std::size_t n = std::min<std::size_t>(sizeof buf, data.size() - at);
    for (std::size_t k = 0; k < n; ++k) {
      i = std::uint8_t(i + 1);
      const std::uint8_t si = s[i];
      j = std::uint8_t(j + si);
      const std::uint8_t sj = s[j];
      s[i] = sj;
      s[j] = si;
      buf[k] = s[std::uint8_t(si + sj)];
    }
    for (std::size_t k = 0; k < n; ++k) data[at + k] ^= buf[k];
    at += n;
  }
  i_ = i;
  j_ = j;
  OPENSSL_cleanse(buf, std::min<std::size_t>(sizeof buf, data.size()));
}

std::optional<std::span<const std::uint8_t>> xls_find_filepass(std::span<const std::uint8_t> s) {
  std::size_t at = 0;
  while (s.size() - at >= 4 && at < s.size()) {
    const std::uint16_t id = le16(s, at);
    const std::size_t size = le16(s, at + 2);
    if (id == 0x000A) return std::nullopt;
    if (id == 0x002F) {
      if (s.size() - at - 4 < size) return std::nullopt;
      return s.subspan(at + 4, size);
    }
    at += 4 + size;
  }
  return std::nullopt;
}

std::expected<Rc4KeyMaterial, FilePassError> xls_check_rc4_password(Bytes body,
                                                                    std::string_view password) {
  Digests d;
  if (!d.ok()) return std::unexpected(crypto_failed());
  return check_rc4(d, body, password);
}

std::expected<Rc4KeyMaterial, FilePassError> xls_check_cryptoapi_password(
    Bytes body, std::string_view password) {
  Digests d;
  if (!d.ok()) return std::unexpected(crypto_failed());
  return check_cryptoapi(d, body, password);
}

void xls_rc4_block_state(const Rc4KeyMaterial& key, std::uint32_t block, Rc4State& out) {
  Digests d;
  (void)block_state(d, key, block, out);
}

std::expected<void, FilePassError> xls_decrypt_workbook_stream(std::span<std::uint8_t> stream,
                                                               std::string_view password) {
  auto body = xls_find_filepass(stream);
  if (!body) return std::unexpected(damaged("no FilePass record"));
  Digests d;
  auto key = check_password(d, *body, password);
  if (!key) return std::unexpected(key.error());
  Keystream ks(d, *key);
  std::size_t at = 0;
  while (stream.size() >= 4 && at <= stream.size() - 4) {
    const std::uint16_t id = le16(stream, at);
    const std::size_t size = le16(stream, at + 2);
    const std::size_t body_start = at + 4;
    const std::size_t body_end = std::min(stream.size(), body_start + size);
    const std::size_t from = std::min(body_end, body_start + kept_prefix(id, size));
    if (from < body_end && !ks.apply(stream, from, body_end))
      return std::unexpected(crypto_failed());
    at = body_start + size;
  }
  return {};
}

}  // namespace vexil::xls

#include "vexil/decrypt/keys.h"

#include <fmt/format.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include <algorithm>
#include <memory>
#include <string_view>

#include "base/utf8.h"
#include "vexil/decrypt/detail/hasher.h"

namespace vexil::decrypt {

namespace detail {

Status check(bool ok, const char* step) {
  if (ok) return {};
  return std::unexpected(crypto_failed(step));
}

const char* hash_name(HashAlgorithm hash) {
  switch (hash) {
    case HashAlgorithm::Sha1:
      return "SHA1";
    case HashAlgorithm::Sha256:
      return "SHA2-256";
    case HashAlgorithm::Sha384:
      return "SHA2-384";
    case HashAlgorithm::Sha512:
      return "SHA2-512";
  }
  return nullptr;
}

Hasher::Hasher(HashAlgorithm hash)
    : md_(hash_name(hash) ? EVP_MD_fetch(nullptr, hash_name(hash), nullptr) : nullptr),
      ctx_(EVP_MD_CTX_new()) {}
Hasher::~Hasher() {
  EVP_MD_CTX_free(ctx_);  // cleanses the state
  EVP_MD_free(md_);
}
Status Hasher::begin() {
  if (md_ == nullptr || ctx_ == nullptr) return check(false, "the digest is not available");
  return check(EVP_DigestInit_ex2(ctx_, md_, nullptr) == 1, "digest start");
}
Status Hasher::update(std::span<const std::uint8_t> part) {
  if (part.empty()) return {};
  if (md_ == nullptr || ctx_ == nullptr) return check(false, "the digest is not available");
  return check(EVP_DigestUpdate(ctx_, part.data(), part.size()) == 1, "digest update");
}
Status Hasher::finish(std::uint8_t* out) {
  if (md_ == nullptr || ctx_ == nullptr) return check(false, "the digest is not available");
  return check(EVP_DigestFinal_ex(ctx_, out, nullptr) == 1, "digest end");
}

}  // namespace detail

namespace {

using detail::check;
using detail::Hasher;

struct MacFree {
  void operator()(EVP_MAC* m) const { EVP_MAC_free(m); }
  void operator()(EVP_MAC_CTX* c) const { EVP_MAC_CTX_free(c); }
};

constexpr std::uint8_t kFillByte = 0x36;

// Pads with 0x36 or cuts to `size`.
template <typename Vec>
void fit(Vec& value, std::size_t size) {
  value.resize(size, kFillByte);
}

std::array<std::uint8_t, 4> le32(std::uint32_t v) {
  return {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)};
}

constexpr const EVP_CIPHER* kKeepCipher = nullptr;  // re-initialise with a new IV only

}  // namespace

std::size_t digest_size(HashAlgorithm hash) noexcept {
  switch (hash) {
    case HashAlgorithm::Sha1:
      return 20;
    case HashAlgorithm::Sha256:
      return 32;
    case HashAlgorithm::Sha384:
      return 48;
    case HashAlgorithm::Sha512:
      return 64;
  }
  return 20;
}

SecretBytes password_utf16le(Bytes utf8_password) {
  std::string_view text(reinterpret_cast<const char*>(utf8_password.data()), utf8_password.size());
  SecretBytes out;
  out.reserve(text.size() * 2 + 2);
  std::size_t i = 0;
  auto unit = [&](char32_t u) {
    out.push_back(static_cast<std::uint8_t>(u & 0xFF));
    out.push_back(static_cast<std::uint8_t>((u >> 8) & 0xFF));
  };
  while (i < text.size()) {
    char32_t c = base::utf8_next(text, i);
    if (c >= 0x10000) {
      c -= 0x10000;
      unit(0xD800 + (c >> 10));
      unit(0xDC00 + (c & 0x3FF));
    } else {
      unit(c);
    }
  }
  return out;
}

SecretResult hash_concat(HashAlgorithm hash, std::initializer_list<Bytes> parts) {
  Hasher h(hash);
  if (auto ok = h.begin(); !ok) return std::unexpected(ok.error());
  for (Bytes p : parts)
    if (auto ok = h.update(p); !ok) return std::unexpected(ok.error());
  SecretBytes out(digest_size(hash));
  if (auto ok = h.finish(out.data()); !ok) return std::unexpected(ok.error());
  return out;
}

SecretResult hmac_digest(HashAlgorithm hash, Bytes key, Bytes message) {
  const char* digest = detail::hash_name(hash);
  if (digest == nullptr) return std::unexpected(crypto_failed("the digest is not available"));
  std::unique_ptr<EVP_MAC, MacFree> mac(EVP_MAC_fetch(nullptr, "HMAC", nullptr));
  if (!mac) return std::unexpected(crypto_failed("HMAC is not available"));
  std::unique_ptr<EVP_MAC_CTX, MacFree> ctx(EVP_MAC_CTX_new(mac.get()));
  if (!ctx) return std::unexpected(crypto_failed("HMAC start"));
  OSSL_PARAM params[] = {
      OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, const_cast<char*>(digest), 0),
      OSSL_PARAM_construct_end()};
  // An empty key is a valid HMAC key; the library wants a non-null pointer for it.
  static const std::uint8_t kEmpty = 0;
  if (auto ok = check(
          EVP_MAC_init(ctx.get(), key.empty() ? &kEmpty : key.data(), key.size(), params) == 1,
          "HMAC start");
      !ok)
    return std::unexpected(ok.error());
  if (!message.empty())
    if (auto ok =
            check(EVP_MAC_update(ctx.get(), message.data(), message.size()) == 1, "HMAC update");
        !ok)
      return std::unexpected(ok.error());
  SecretBytes out(digest_size(hash));
  std::size_t written = 0;
  if (auto ok = check(
          EVP_MAC_final(ctx.get(), out.data(), &written, out.size()) == 1 && written == out.size(),
          "HMAC end");
      !ok)
    return std::unexpected(ok.error());
  return out;
}

SecretResult iterate_password_hash(HashAlgorithm hash, Bytes salt, Bytes password,
                                   std::uint32_t spin_count) {
  Hasher h(hash);
  SecretBytes value(digest_size(hash));
  auto round = [&](Bytes first, Bytes second) -> Status {
    if (auto ok = h.begin(); !ok) return ok;
    if (auto ok = h.update(first); !ok) return ok;
    if (auto ok = h.update(second); !ok) return ok;
    return h.finish(value.data());
  };
  if (auto ok = round(salt, password); !ok) return std::unexpected(ok.error());
  const std::uint32_t rounds = std::min(spin_count, kMaxSpinCount);
  for (std::uint32_t i = 0; i < rounds; ++i) {
    auto counter = le32(i);
    if (auto ok = round(counter, value); !ok) return std::unexpected(ok.error());
  }
  return value;
}

SecretResult derive_agile_key(HashAlgorithm hash, Bytes h_n, Bytes block_key,
                              std::size_t key_length) {
  auto key = hash_concat(hash, {h_n, block_key});
  if (key) fit(*key, key_length);
  return key;
}

std::expected<std::vector<std::uint8_t>, DecryptError> derive_agile_iv(
    HashAlgorithm hash, Bytes salt, std::optional<Bytes> block_key, std::size_t block_size) {
  std::vector<std::uint8_t> iv;
  if (block_key) {
    auto d = hash_concat(hash, {salt, *block_key});
    if (!d) return std::unexpected(std::move(d.error()));
    iv.assign(d->begin(), d->end());
  } else {
    iv.assign(salt.begin(), salt.end());
  }
  fit(iv, block_size);
  return iv;
}

SecretResult derive_standard_key(Bytes password, Bytes salt, std::size_t key_length) {
  auto h_n = iterate_password_hash(HashAlgorithm::Sha1, salt, password, kStandardSpinCount);
  if (!h_n) return h_n;
  auto block0 = le32(0);
  auto h_final = hash_concat(HashAlgorithm::Sha1, {*h_n, block0});
  if (!h_final) return h_final;
  SecretBytes buffer1(64, 0x36);
  SecretBytes buffer2(64, 0x5C);
  for (std::size_t i = 0; i < h_final->size(); ++i) {
    buffer1[i] ^= (*h_final)[i];
    buffer2[i] ^= (*h_final)[i];
  }
  auto x1 = hash_concat(HashAlgorithm::Sha1, {buffer1});
  if (!x1) return x1;
  auto x2 = hash_concat(HashAlgorithm::Sha1, {buffer2});
  if (!x2) return x2;
  SecretBytes key;
  key.reserve(x1->size() + x2->size());
  key.insert(key.end(), x1->begin(), x1->end());
  key.insert(key.end(), x2->begin(), x2->end());
  key.resize(std::min(key_length, key.size()));
  return key;
}

struct AesCipher::State {
  EVP_CIPHER* ecb = nullptr;
  EVP_CIPHER* cbc = nullptr;
  EVP_CIPHER_CTX* ecb_ctx = nullptr;  // the key schedule, set once
  EVP_CIPHER_CTX* cbc_ctx = nullptr;  // likewise; only the IV changes between calls
  ~State() {
    EVP_CIPHER_CTX_free(ecb_ctx);  // cleanses the schedule
    EVP_CIPHER_CTX_free(cbc_ctx);
    EVP_CIPHER_free(ecb);
    EVP_CIPHER_free(cbc);
  }
};

AesCipher::AesCipher(std::unique_ptr<State> state) : state_(std::move(state)) {}
AesCipher::AesCipher(AesCipher&&) noexcept = default;
AesCipher& AesCipher::operator=(AesCipher&&) noexcept = default;
AesCipher::~AesCipher() = default;

std::expected<AesCipher, DecryptError> aes_key_schedule(Bytes key) {
  const char* ecb_name = nullptr;
  const char* cbc_name = nullptr;
  switch (key.size()) {
    case 16:
      ecb_name = "AES-128-ECB", cbc_name = "AES-128-CBC";
      break;
    case 24:
      ecb_name = "AES-192-ECB", cbc_name = "AES-192-CBC";
      break;
    case 32:
      ecb_name = "AES-256-ECB", cbc_name = "AES-256-CBC";
      break;
    default:
      return std::unexpected(
          damaged(fmt::format("unsupported AES key length {} bits", key.size() * 8)));
  }
  auto state = std::make_unique<AesCipher::State>();
  state->ecb = EVP_CIPHER_fetch(nullptr, ecb_name, nullptr);
  state->cbc = EVP_CIPHER_fetch(nullptr, cbc_name, nullptr);
  state->ecb_ctx = EVP_CIPHER_CTX_new();
  state->cbc_ctx = EVP_CIPHER_CTX_new();
  if (!state->ecb || !state->cbc || !state->ecb_ctx || !state->cbc_ctx)
    return std::unexpected(crypto_failed("AES is not available"));
  static const std::uint8_t kZeroIv[16] = {};
  if (EVP_DecryptInit_ex2(state->ecb_ctx, state->ecb, key.data(), nullptr, nullptr) != 1 ||
      EVP_DecryptInit_ex2(state->cbc_ctx, state->cbc, key.data(), kZeroIv, nullptr) != 1)
    return std::unexpected(crypto_failed("AES key schedule"));
  EVP_CIPHER_CTX_set_padding(state->ecb_ctx, 0);
  EVP_CIPHER_CTX_set_padding(state->cbc_ctx, 0);
  return AesCipher(std::move(state));
}

namespace {

Status run_cipher(EVP_CIPHER_CTX* ctx, Bytes data, std::span<std::uint8_t> out) {
  // Update takes an int length; feed large packages in pieces.
  constexpr std::size_t kPiece = std::size_t{1} << 30;
  std::size_t done = 0;
  while (done < data.size()) {
    std::size_t n = std::min(kPiece, data.size() - done);
    int written = 0;
    if (EVP_DecryptUpdate(ctx, out.data() + done, &written, data.data() + done,
                          static_cast<int>(n)) != 1 ||
        static_cast<std::size_t>(written) != n)
      return std::unexpected(crypto_failed("AES decryption"));
    done += n;
  }
  return {};
}

}  // namespace

Status AesCipher::cbc_decrypt(Bytes iv, Bytes data, std::span<std::uint8_t> out) const {
  if (data.size() % 16 != 0 || out.size() < data.size())
    return std::unexpected(damaged("encrypted data isn't a whole number of blocks"));
  if (iv.size() != 16) return std::unexpected(damaged("bad initialization vector"));
  if (EVP_DecryptInit_ex2(state_->cbc_ctx, kKeepCipher, nullptr, iv.data(), nullptr) != 1)
    return std::unexpected(crypto_failed("AES decryption"));
  return run_cipher(state_->cbc_ctx, data, out);
}

Status AesCipher::ecb_decrypt(Bytes data, std::span<std::uint8_t> out) const {
  if (data.size() % 16 != 0 || out.size() < data.size())
    return std::unexpected(damaged("encrypted data isn't a whole number of blocks"));
  return run_cipher(state_->ecb_ctx, data, out);
}

Status aes_decrypt_block(const AesCipher& cipher, std::span<std::uint8_t, 16> block) {
  std::array<std::uint8_t, 16> in;
  std::copy(block.begin(), block.end(), in.begin());
  auto ok = cipher.ecb_decrypt(in, block);
  OPENSSL_cleanse(in.data(), in.size());
  return ok;
}

std::expected<SecretBytes, DecryptError> aes_cbc_decrypt(Bytes key, Bytes iv, Bytes data) {
  auto cipher = aes_key_schedule(key);
  if (!cipher) return std::unexpected(std::move(cipher.error()));
  if (data.size() % 16 != 0)
    return std::unexpected(damaged("encrypted data isn't a whole number of blocks"));
  if (iv.size() != 16) return std::unexpected(damaged("bad initialization vector"));
  SecretBytes out(data.size());
  if (auto ok = cipher->cbc_decrypt(iv, data, out); !ok) return std::unexpected(ok.error());
  return out;
}

std::expected<SecretBytes, DecryptError> aes_ecb_decrypt(Bytes key, Bytes data) {
  auto cipher = aes_key_schedule(key);
  if (!cipher) return std::unexpected(std::move(cipher.error()));
  if (data.size() % 16 != 0)
    return std::unexpected(damaged("encrypted data isn't a whole number of blocks"));
  SecretBytes out(data.size());
  if (auto ok = cipher->ecb_decrypt(data, out); !ok) return std::unexpected(ok.error());
  return out;
}

std::expected<SecretBytes, DecryptError> unlock_agile_key(const AgileEncryptionInfo& info,
                                                          const SecretBytes* password) {
  if (password == nullptr)
    return std::unexpected(DecryptError{DecryptError::Kind::PasswordRequired, {}});
  const KeyParams& pk = info.password_key;
  const std::size_t d = digest_size(pk.hash);
  SecretBytes utf16 = password_utf16le(*password);
  auto h_n = iterate_password_hash(pk.hash, pk.salt, utf16, info.spin_count);
  if (!h_n) return h_n;
  const auto key_len = static_cast<std::size_t>(pk.key_bytes);
  auto input_key = derive_agile_key(pk.hash, *h_n, kVerifierHashInputBlock, key_len);
  if (!input_key) return input_key;
  auto value_key = derive_agile_key(pk.hash, *h_n, kVerifierHashValueBlock, key_len);
  if (!value_key) return value_key;
  auto iv =
      derive_agile_iv(pk.hash, pk.salt, std::nullopt, static_cast<std::size_t>(pk.block_size));
  if (!iv) return std::unexpected(std::move(iv.error()));

  auto input = aes_cbc_decrypt(*input_key, *iv, info.encrypted_verifier_hash_input);
  if (!input) return std::unexpected(std::move(input.error()));
  if (input->size() < pk.salt_size)
    return std::unexpected(damaged("the password verifier is too short"));
  auto expected_hash = aes_cbc_decrypt(*value_key, *iv, info.encrypted_verifier_hash_value);
  if (!expected_hash) return std::unexpected(std::move(expected_hash.error()));
  if (expected_hash->size() < d)
    return std::unexpected(damaged("the password verifier hash is too short"));
  auto actual_hash =
      hash_concat(pk.hash, {Bytes(*input).first(static_cast<std::size_t>(pk.salt_size))});
  if (!actual_hash) return actual_hash;
  if (CRYPTO_memcmp(actual_hash->data(), expected_hash->data(), d) != 0)
    return std::unexpected(DecryptError{DecryptError::Kind::PasswordIncorrect, {}});

  auto key_key = derive_agile_key(pk.hash, *h_n, kEncryptedKeyValueBlock, key_len);
  if (!key_key) return key_key;
  auto secret = aes_cbc_decrypt(*key_key, *iv, info.encrypted_key_value);
  if (!secret) return std::unexpected(std::move(secret.error()));
  const auto package_len = static_cast<std::size_t>(info.key_data.key_bytes);
  if (secret->size() < package_len)
    return std::unexpected(damaged("the encrypted key is too short"));
  secret->resize(package_len);
  return std::move(*secret);
}

std::expected<SecretBytes, DecryptError> unlock_standard_key(const StandardEncryptionInfo& info,
                                                             const SecretBytes* password) {
  if (password == nullptr)
    return std::unexpected(DecryptError{DecryptError::Kind::PasswordRequired, {}});
  SecretBytes utf16 = password_utf16le(*password);
  auto key = derive_standard_key(utf16, info.salt, info.key_bits / 8);
  if (!key) return key;
  auto verifier = aes_ecb_decrypt(*key, info.encrypted_verifier);
  if (!verifier) return std::unexpected(std::move(verifier.error()));
  auto verifier_hash = aes_ecb_decrypt(*key, info.encrypted_verifier_hash);
  if (!verifier_hash) return std::unexpected(std::move(verifier_hash.error()));
  auto actual = hash_concat(HashAlgorithm::Sha1, {*verifier});
  if (!actual) return actual;
  if (verifier_hash->size() < actual->size() ||
      CRYPTO_memcmp(actual->data(), verifier_hash->data(), actual->size()) != 0)
    return std::unexpected(DecryptError{DecryptError::Kind::PasswordIncorrect, {}});
  return key;
}

}  // namespace vexil::decrypt

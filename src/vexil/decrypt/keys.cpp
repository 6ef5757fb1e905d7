#include "vexil/decrypt/keys.h"

#include <fmt/format.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "base/utf8.h"
#include "vexil/decrypt/detail/hasher.h"

namespace vexil::decrypt {

namespace detail {

void require(bool ok) {
  if (!ok) std::abort();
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
  return "SHA1";
}

Hasher::Hasher(HashAlgorithm hash)
    : md_(EVP_MD_fetch(nullptr, hash_name(hash), nullptr)), ctx_(EVP_MD_CTX_new()) {
  require(md_ != nullptr && ctx_ != nullptr);
}
Hasher::~Hasher() {
  EVP_MD_CTX_free(ctx_);  // cleanses the state
  EVP_MD_free(md_);
}
void Hasher::begin() { require(EVP_DigestInit_ex2(ctx_, md_, nullptr) == 1); }
void Hasher::update(std::span<const std::uint8_t> part) {
  if (!part.empty()) require(EVP_DigestUpdate(ctx_, part.data(), part.size()) == 1);
}
void Hasher::finish(std::uint8_t* out) { require(EVP_DigestFinal_ex(ctx_, out, nullptr) == 1); }

}  // namespace detail

namespace {

using detail::Hasher;
using detail::require;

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

SecretBytes hash_concat(HashAlgorithm hash, std::initializer_list<Bytes> parts) {
  Hasher h(hash);
  h.begin();
  for (Bytes p : parts) h.update(p);
  SecretBytes out(digest_size(hash));
  h.finish(out.data());
  return out;
}

SecretBytes hmac_digest(HashAlgorithm hash, Bytes key, Bytes message) {
  EVP_MAC* mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
  require(mac != nullptr);
  EVP_MAC_CTX* ctx = EVP_MAC_CTX_new(mac);
  require(ctx != nullptr);
  OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(
                             OSSL_MAC_PARAM_DIGEST, const_cast<char*>(detail::hash_name(hash)), 0),
                         OSSL_PARAM_construct_end()};
  // An empty key is a valid HMAC key; the library wants a non-null pointer for it.
  static const std::uint8_t kEmpty = 0;
  require(EVP_MAC_init(ctx, key.empty() ? &kEmpty : key.data(), key.size(), params) == 1);
  if (!message.empty()) require(EVP_MAC_update(ctx, message.data(), message.size()) == 1);
  SecretBytes out(digest_size(hash));
  std::size_t written = 0;
  require(EVP_MAC_final(ctx, out.data(), &written, out.size()) == 1 && written == out.size());
  EVP_MAC_CTX_free(ctx);
  EVP_MAC_free(mac);
  return out;
}

SecretBytes iterate_password_hash(HashAlgorithm hash, Bytes salt, Bytes password,
                                  std::uint32_t spin_count) {
  Hasher h(hash);
  SecretBytes value(digest_size(hash));
  h.begin();
  h.update(salt);
  h.update(password);
  h.finish(value.data());
  const std::uint32_t rounds = std::min(spin_count, kMaxSpinCount);
  for (std::uint32_t i = 0; i < rounds; ++i) {
    auto counter = le32(i);
    h.begin();
    h.update(counter);
    h.update(value);
    h.finish(value.data());
  }
  return value;
}

SecretBytes derive_agile_key(HashAlgorithm hash, Bytes h_n, Bytes block_key,
                             std::size_t key_length) {
  SecretBytes key = hash_concat(hash, {h_n, block_key});
  fit(key, key_length);
  return key;
}

std::vector<std::uint8_t> derive_agile_iv(HashAlgorithm hash, Bytes salt,
                                          std::optional<Bytes> block_key, std::size_t block_size) {
  std::vector<std::uint8_t> iv;
  if (block_key) {
    SecretBytes d = hash_concat(hash, {salt, *block_key});
    iv.assign(d.begin(), d.end());
  } else {
    iv.assign(salt.begin(), salt.end());
  }
  fit(iv, block_size);
  return iv;
}

SecretBytes derive_standard_key(Bytes password, Bytes salt, std::size_t key_length) {
  SecretBytes h_n = iterate_password_hash(HashAlgorithm::Sha1, salt, password, kStandardSpinCount);
  auto block0 = le32(0);
  SecretBytes h_final = hash_concat(HashAlgorithm::Sha1, {h_n, block0});
  SecretBytes buffer1(64, 0x36);
  SecretBytes buffer2(64, 0x5C);
  for (std::size_t i = 0; i < h_final.size(); ++i) {
    buffer1[i] ^= h_final[i];
    buffer2[i] ^= h_final[i];
  }
  SecretBytes x1 = hash_concat(HashAlgorithm::Sha1, {buffer1});
  SecretBytes x2 = hash_concat(HashAlgorithm::Sha1, {buffer2});
  SecretBytes key;
  key.reserve(x1.size() + x2.size());
  key.insert(key.end(), x1.begin(), x1.end());
  key.insert(key.end(), x2.begin(), x2.end());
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
  require(state->ecb && state->cbc && state->ecb_ctx && state->cbc_ctx);
  static const std::uint8_t kZeroIv[16] = {};
  require(EVP_DecryptInit_ex2(state->ecb_ctx, state->ecb, key.data(), nullptr, nullptr) == 1);
  require(EVP_DecryptInit_ex2(state->cbc_ctx, state->cbc, key.data(), kZeroIv, nullptr) == 1);
  EVP_CIPHER_CTX_set_padding(state->ecb_ctx, 0);
  EVP_CIPHER_CTX_set_padding(state->cbc_ctx, 0);
  return AesCipher(std::move(state));
}

namespace {

void run_cipher(EVP_CIPHER_CTX* ctx, Bytes data, std::span<std::uint8_t> out) {
  // Update takes an int length; feed large packages in pieces.
  constexpr std::size_t kPiece = std::size_t{1} << 30;
  std::size_t done = 0;
  while (done < data.size()) {
    std::size_t n = std::min(kPiece, data.size() - done);
    int written = 0;
    require(EVP_DecryptUpdate(ctx, out.data() + done, &written, data.data() + done,
                              static_cast<int>(n)) == 1 &&
            static_cast<std::size_t>(written) == n);
    done += n;
  }
}

}  // namespace

bool AesCipher::cbc_decrypt(Bytes iv, Bytes data, std::span<std::uint8_t> out) const {
  if (iv.size() != 16 || data.size() % 16 != 0 || out.size() < data.size()) return false;
  require(EVP_DecryptInit_ex2(state_->cbc_ctx, kKeepCipher, nullptr, iv.data(), nullptr) == 1);
  run_cipher(state_->cbc_ctx, data, out);
  return true;
}

bool AesCipher::ecb_decrypt(Bytes data, std::span<std::uint8_t> out) const {
  if (data.size() % 16 != 0 || out.size() < data.size()) return false;
  run_cipher(state_->ecb_ctx, data, out);
  return true;
}

void aes_decrypt_block(const AesCipher& cipher, std::span<std::uint8_t, 16> block) {
  std::array<std::uint8_t, 16> in;
  std::copy(block.begin(), block.end(), in.begin());
  cipher.ecb_decrypt(in, block);
  OPENSSL_cleanse(in.data(), in.size());
}

std::expected<SecretBytes, DecryptError> aes_cbc_decrypt(Bytes key, Bytes iv, Bytes data) {
  auto cipher = aes_key_schedule(key);
  if (!cipher) return std::unexpected(std::move(cipher.error()));
  if (data.size() % 16 != 0)
    return std::unexpected(damaged("encrypted data isn't a whole number of blocks"));
  if (iv.size() != 16) return std::unexpected(damaged("bad initialization vector"));
  SecretBytes out(data.size());
  cipher->cbc_decrypt(iv, data, out);
  return out;
}

std::expected<SecretBytes, DecryptError> aes_ecb_decrypt(Bytes key, Bytes data) {
  auto cipher = aes_key_schedule(key);
  if (!cipher) return std::unexpected(std::move(cipher.error()));
  if (data.size() % 16 != 0)
    return std::unexpected(damaged("encrypted data isn't a whole number of blocks"));
  SecretBytes out(data.size());
  cipher->ecb_decrypt(data, out);
  return out;
}

std::expected<SecretBytes, DecryptError> unlock_agile_key(const AgileEncryptionInfo& info,
                                                          const SecretBytes* password) {
  if (password == nullptr)
    return std::unexpected(DecryptError{DecryptError::Kind::PasswordRequired, {}});
  const KeyParams& pk = info.password_key;
  const std::size_t d = digest_size(pk.hash);
  SecretBytes utf16 = password_utf16le(*password);
  SecretBytes h_n = iterate_password_hash(pk.hash, pk.salt, utf16, info.spin_count);
  const auto key_len = static_cast<std::size_t>(pk.key_bytes);
  SecretBytes input_key = derive_agile_key(pk.hash, h_n, kVerifierHashInputBlock, key_len);
  SecretBytes value_key = derive_agile_key(pk.hash, h_n, kVerifierHashValueBlock, key_len);
  std::vector<std::uint8_t> iv =
      derive_agile_iv(pk.hash, pk.salt, std::nullopt, static_cast<std::size_t>(pk.block_size));

  auto input = aes_cbc_decrypt(input_key, iv, info.encrypted_verifier_hash_input);
  if (!input) return std::unexpected(std::move(input.error()));
  if (input->size() < pk.salt_size)
    return std::unexpected(damaged("the password verifier is too short"));
  auto expected_hash = aes_cbc_decrypt(value_key, iv, info.encrypted_verifier_hash_value);
  if (!expected_hash) return std::unexpected(std::move(expected_hash.error()));
  if (expected_hash->size() < d)
    return std::unexpected(damaged("the password verifier hash is too short"));
  SecretBytes actual_hash =
      hash_concat(pk.hash, {Bytes(*input).first(static_cast<std::size_t>(pk.salt_size))});
  if (CRYPTO_memcmp(actual_hash.data(), expected_hash->data(), d) != 0)
    return std::unexpected(DecryptError{DecryptError::Kind::PasswordIncorrect, {}});

  SecretBytes key_key = derive_agile_key(pk.hash, h_n, kEncryptedKeyValueBlock, key_len);
  auto secret = aes_cbc_decrypt(key_key, iv, info.encrypted_key_value);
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
  SecretBytes key = derive_standard_key(utf16, info.salt, info.key_bits / 8);
  auto verifier = aes_ecb_decrypt(key, info.encrypted_verifier);
  if (!verifier) return std::unexpected(std::move(verifier.error()));
  auto verifier_hash = aes_ecb_decrypt(key, info.encrypted_verifier_hash);
  if (!verifier_hash) return std::unexpected(std::move(verifier_hash.error()));
  SecretBytes actual = hash_concat(HashAlgorithm::Sha1, {*verifier});
  if (verifier_hash->size() < actual.size() ||
      CRYPTO_memcmp(actual.data(), verifier_hash->data(), actual.size()) != 0)
    return std::unexpected(DecryptError{DecryptError::Kind::PasswordIncorrect, {}});
  return key;
}

}  // namespace vexil::decrypt

#pragma once
// Password hashing, key and IV derivation, password verification and AES decryption for
// encrypted packages. Every function is pure; key material lives in SecretBytes and is wiped on
// release. No password or key ever reaches an error text.

#include <array>
#include <cstdint>
#include <expected>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "vexil/decrypt/error.h"
#include "vexil/decrypt/info.h"
#include "vexil/decrypt/secret.h"

namespace vexil::decrypt {

using Bytes = std::span<const std::uint8_t>;
// Failures of libcrypto itself come back as CryptoFailed, never as an abort.
using Status = std::expected<void, DecryptError>;
using SecretResult = std::expected<SecretBytes, DecryptError>;
using BlockKey = std::array<std::uint8_t, 8>;

inline constexpr BlockKey kVerifierHashInputBlock{0xfe, 0xa7, 0xd2, 0x76, 0x3b, 0x4b, 0x9e, 0x79};
inline constexpr BlockKey kVerifierHashValueBlock{0xd7, 0xaa, 0x0f, 0x6d, 0x30, 0x61, 0x34, 0x4e};
inline constexpr BlockKey kEncryptedKeyValueBlock{0x14, 0x6e, 0x0b, 0xe7, 0xab, 0xac, 0xd0, 0xd6};
inline constexpr BlockKey kHmacKeyBlock{0x5f, 0xb2, 0xad, 0x01, 0x0c, 0xb9, 0xe1, 0xf6};
inline constexpr BlockKey kHmacValueBlock{0xa0, 0x67, 0x7f, 0x02, 0xb2, 0x2c, 0x84, 0x33};

// Standard encryption always hashes the password this many times.
inline constexpr std::uint32_t kStandardSpinCount = 50'000;

// The password as UTF-16LE bytes (surrogate pairs beyond U+FFFF), from UTF-8.
SecretBytes password_utf16le(Bytes utf8_password);

// Digest of the concatenation of `parts`.
SecretResult hash_concat(HashAlgorithm hash, std::initializer_list<Bytes> parts);
SecretResult hmac_digest(HashAlgorithm hash, Bytes key, Bytes message);

// H0 = H(salt + password); then min(spin_count, kMaxSpinCount) rounds of H(LE32(i) + H).
// `password` is already UTF-16LE.
SecretResult iterate_password_hash(HashAlgorithm hash, Bytes salt, Bytes password,
                                   std::uint32_t spin_count);

// H(h_n + block key), padded with 0x36 or cut to key_length.
SecretResult derive_agile_key(HashAlgorithm hash, Bytes h_n, Bytes block_key,
                              std::size_t key_length);
// H(salt + block key), or the salt itself without a block key, fitted to block_size.
std::expected<std::vector<std::uint8_t>, DecryptError> derive_agile_iv(
    HashAlgorithm hash, Bytes salt, std::optional<Bytes> block_key, std::size_t block_size);
// SHA-1 with 50,000 rounds, then the two-buffer derivation; `password` is UTF-16LE.
SecretResult derive_standard_key(Bytes password, Bytes salt, std::size_t key_length);

// An AES-128/192/256 decryption key schedule, chosen by the key length.
class AesCipher {
 public:
  AesCipher(AesCipher&&) noexcept;
  AesCipher& operator=(AesCipher&&) noexcept;
  ~AesCipher();

  friend std::expected<AesCipher, DecryptError> aes_key_schedule(Bytes key);
  // CBC over whole blocks into `out` (same length as `data`); `iv` is 16 bytes. Wrong sizes fail
  // as DamagedFile.
  Status cbc_decrypt(Bytes iv, Bytes data, std::span<std::uint8_t> out) const;
  Status ecb_decrypt(Bytes data, std::span<std::uint8_t> out) const;

  struct State;

 private:
  explicit AesCipher(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

std::expected<AesCipher, DecryptError> aes_key_schedule(Bytes key);
Status aes_decrypt_block(const AesCipher& cipher, std::span<std::uint8_t, 16> block);

// No padding is removed; the output has the data's length. Checks: key, whole blocks, IV.
SecretResult aes_cbc_decrypt(Bytes key, Bytes iv, Bytes data);
SecretResult aes_ecb_decrypt(Bytes key, Bytes data);

// The package key, or PasswordRequired, PasswordIncorrect or DamagedFile. `password` is UTF-8;
// nullptr means none was given.
std::expected<SecretBytes, DecryptError> unlock_agile_key(const AgileEncryptionInfo& info,
                                                          const SecretBytes* password);
std::expected<SecretBytes, DecryptError> unlock_standard_key(const StandardEncryptionInfo& info,
                                                             const SecretBytes* password);

}  // namespace vexil::decrypt

#pragma once
// The "EncryptionInfo" stream of a password-protected package: the version picks agile (an XML
// descriptor) or standard (a binary header) encryption; other kinds are refused by name. The
// result is a plain parameter record that owns its bytes.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

#include "vexil/decrypt/error.h"
#include "vexil/xml/tree.h"

namespace vexil::decrypt {

enum class HashAlgorithm { Sha1, Sha256, Sha384, Sha512 };

// 20, 32, 48 or 64 bytes.
std::size_t digest_size(HashAlgorithm hash) noexcept;

struct KeyParams {
  std::vector<std::uint8_t> salt;  // never empty
  std::uint64_t salt_size = 0;     // equals salt.size()
  std::uint64_t block_size = 16;
  std::uint64_t key_bytes = 16;  // 16, 24 or 32
  HashAlgorithm hash = HashAlgorithm::Sha1;
};

struct AgileEncryptionInfo {
  KeyParams key_data;  // the key that encrypts the package
  std::vector<std::uint8_t> encrypted_hmac_key;
  std::vector<std::uint8_t> encrypted_hmac_value;
  KeyParams password_key;
  std::uint32_t spin_count = 0;  // at most kMaxSpinCount
  std::vector<std::uint8_t> encrypted_verifier_hash_input;
  std::vector<std::uint8_t> encrypted_verifier_hash_value;
  std::vector<std::uint8_t> encrypted_key_value;
};

struct StandardEncryptionInfo {
  std::uint32_t key_bits = 128;                       // 128, 192 or 256
  std::vector<std::uint8_t> salt;                     // 16 bytes
  std::vector<std::uint8_t> encrypted_verifier;       // 16 bytes
  std::vector<std::uint8_t> encrypted_verifier_hash;  // 32 bytes
};

using EncryptionInfo = std::variant<AgileEncryptionInfo, StandardEncryptionInfo>;

// A hostile spin count would hold the caller for minutes.
inline constexpr std::uint32_t kMaxSpinCount = 10'000'000;
// Descriptors are small; the stream is read under this cap as well.
inline constexpr std::uint64_t kMaxDescriptorBytes = 1'048'576;

// Pure: reads only `info`, the whole "EncryptionInfo" stream.
std::expected<EncryptionInfo, DecryptError> read_encryption_info(
    std::span<const std::uint8_t> info);
std::expected<AgileEncryptionInfo, DecryptError> read_agile_descriptor(
    std::span<const std::uint8_t> info);
std::expected<StandardEncryptionInfo, DecryptError> read_standard_header(
    std::span<const std::uint8_t> info);

std::expected<KeyParams, DecryptError> read_key_params(const xml::XmlElement& element);
// Direct child element whose local name (after the first colon) is exactly `local_name`.
const xml::XmlElement* find_child_element(const xml::XmlElement& element,
                                          std::string_view local_name);
// The first password encryptedKey (one with a spinCount) under keyEncryptors.
const xml::XmlElement* find_password_key(const xml::XmlElement& key_encryptors);
std::expected<std::uint64_t, DecryptError> attr_number(const xml::XmlElement& element,
                                                       std::string_view name);
std::expected<std::vector<std::uint8_t>, DecryptError> attr_base64(const xml::XmlElement& element,
                                                                   std::string_view name);
// SHA1, SHA256, SHA384, SHA512 in any ASCII case, with any "-" removed.
std::optional<HashAlgorithm> parse_hash_algorithm(std::string_view text);


}  // namespace vexil::decrypt

#pragma once
// Salted, iterated password hashes of sheet and workbook protection, and the Base64 form the model
// uses for them and for other binary data kept as text.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/base64.h"

namespace tabulorix::model {

struct PasswordHashIterated {
  std::string algorithm;  // "SHA-512", "SHA-384" or "SHA-256"
  std::string hash;       // Base64
  std::string salt;       // Base64
  std::uint32_t spin_count = 0;
  bool operator==(const PasswordHashIterated&) const = default;
};

// The short 16-bit hash of older files, kept as read.
struct PasswordHashLegacy {
  std::uint16_t value = 0;
  bool operator==(const PasswordHashLegacy&) const = default;
};

using PasswordHash = std::variant<PasswordHashLegacy, PasswordHashIterated>;

// H(salt + UTF-16LE password), then `spin_count` rounds of H(h + i as u32 LE). Never fails.
std::vector<std::uint8_t> hash_password_sha256(std::string_view password,
                                               std::span<const std::uint8_t> salt,
                                               std::uint32_t spin_count);
std::vector<std::uint8_t> hash_password_sha384(std::string_view password,
                                               std::span<const std::uint8_t> salt,
                                               std::uint32_t spin_count);
std::vector<std::uint8_t> hash_password_sha512(std::string_view password,
                                               std::span<const std::uint8_t> salt,
                                               std::uint32_t spin_count);

// Stored spin counts above this are refused before hashing: a file can name four billion rounds.
inline constexpr std::uint32_t kMaxPasswordSpinCount = 10'000'000;

// A new SHA-512 hash with 100,000 rounds over a fresh 16-byte salt from the OS random source.
PasswordHashIterated make_password_hash(std::string_view password);
// Checks a password against a stored iterated hash with the algorithm it names. False for a
// legacy hash, an unknown algorithm, damaged Base64 or a spin count over kMaxPasswordSpinCount.
bool verify_password_hash(const PasswordHash& stored, std::string_view password);

using base::decode_base64;
using base::encode_base64;

}  // namespace tabulorix::model

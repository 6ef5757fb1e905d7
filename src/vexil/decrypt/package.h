#pragma once
// Decryption of password-protected OOXML packages: a compound file with "EncryptionInfo" and
// "EncryptedPackage" streams in, the plain ZIP bytes out. Agile packages pass their HMAC
// integrity check before any byte is decrypted. Runs on the caller's thread and keeps no state,
// so a slow password hash can run off the interface thread.

#include <cstdint>
#include <expected>
#include <span>
#include <string_view>
#include <vector>

#include "vexil/cfb/read.h"
#include "vexil/decrypt/error.h"
#include "vexil/decrypt/secret.h"

namespace vexil::decrypt {

// Agile packages are decrypted in segments of this many bytes, each with its own IV.
inline constexpr std::size_t kSegmentSize = 4096;

// `password` is UTF-8, nullptr for none. The result is exactly StreamSize bytes.
std::expected<std::vector<std::uint8_t>, DecryptError> decrypt_ooxml_package(
    std::span<const std::uint8_t> bytes, const SecretBytes* password);

// The two streams' bytes, read already.
std::expected<std::vector<std::uint8_t>, DecryptError> decrypt_encrypted_package(
    std::span<const std::uint8_t> info, std::span<const std::uint8_t> package,
    const SecretBytes* password);

// One stream under `cap`: a limit error becomes FileTooLarge, any other DamagedFile.
std::expected<std::vector<std::uint8_t>, DecryptError> read_crypto_stream(
    const cfb::CompoundFile& file, cfb::CfbEntryIndex entry, std::string_view name,
    std::uint64_t cap);

}  // namespace vexil::decrypt

#include "vexil/decrypt/package.h"

#include <fmt/format.h>
#include <openssl/crypto.h>

#include "vexil/decrypt/detail/hasher.h"
#include "vexil/decrypt/info.h"
#include "vexil/decrypt/keys.h"

namespace vexil::decrypt {
namespace {

template <typename T>
using Result = std::expected<T, DecryptError>;

constexpr cfb::CfbLimits kPackageLimits{1'073'741'824, 1'048'576};

std::unexpected<DecryptError> fail_damaged(std::string text) {
  return std::unexpected(damaged(std::move(text)));
}

// The StreamSize field and the padded length P, after both truncation checks.
Result<std::pair<std::uint64_t, std::uint64_t>> package_sizes(
    std::span<const std::uint8_t> package) {
  if (package.size() < 8) return fail_damaged("the encrypted package is truncated");
  std::uint64_t stream_size = 0;
  for (int i = 7; i >= 0; --i) stream_size = stream_size << 8 | package[std::size_t(i)];
  const std::uint64_t available = package.size() - 8;
  if (stream_size > available) return fail_damaged("the encrypted package is truncated");
  const std::uint64_t padded = (stream_size + 15) / 16 * 16;  // no overflow: below the buffer size
  if (padded > available) return fail_damaged("the encrypted package is truncated");
  return std::pair{stream_size, padded};
}

Result<void> check_integrity(const AgileEncryptionInfo& info, const SecretBytes& key,
                             std::span<const std::uint8_t> package) {
  const KeyParams& kd = info.key_data;
  const std::size_t d = digest_size(kd.hash);
  const auto block = static_cast<std::size_t>(kd.block_size);
  auto key_iv = derive_agile_iv(kd.hash, kd.salt, kHmacKeyBlock, block);
  if (!key_iv) return std::unexpected(std::move(key_iv.error()));
  auto hmac_key = aes_cbc_decrypt(key, *key_iv, info.encrypted_hmac_key);
  if (!hmac_key) return std::unexpected(std::move(hmac_key.error()));
  if (hmac_key->size() > d) hmac_key->resize(d);
  auto value_iv = derive_agile_iv(kd.hash, kd.salt, kHmacValueBlock, block);
  if (!value_iv) return std::unexpected(std::move(value_iv.error()));
  auto expected_value = aes_cbc_decrypt(key, *value_iv, info.encrypted_hmac_value);
  if (!expected_value) return std::unexpected(std::move(expected_value.error()));
  if (expected_value->size() < d) return fail_damaged("the integrity check value is too short");
  auto actual = hmac_digest(kd.hash, *hmac_key, package);
  if (!actual) return std::unexpected(std::move(actual.error()));
  if (CRYPTO_memcmp(actual->data(), expected_value->data(), d) != 0)
    return fail_damaged("the document is damaged (its integrity check failed)");
  return {};
}

Result<std::vector<std::uint8_t>> decrypt_agile(const AgileEncryptionInfo& info,
                                                const SecretBytes& key,
                                                std::span<const std::uint8_t> package) {
  auto sizes = package_sizes(package);
  if (!sizes) return std::unexpected(std::move(sizes.error()));
  auto [stream_size, padded] = *sizes;
  auto cipher = aes_key_schedule(key);
  if (!cipher) return std::unexpected(std::move(cipher.error()));
  const KeyParams& kd = info.key_data;
  std::vector<std::uint8_t> out(static_cast<std::size_t>(padded));
  detail::Hasher hasher(kd.hash);
  std::vector<std::uint8_t> digest(digest_size(kd.hash));
  std::vector<std::uint8_t> iv;
  std::uint64_t segment = 0;
  std::size_t pos = 0;
  while (pos < padded) {
    const std::size_t n =
        std::min<std::size_t>(kSegmentSize, static_cast<std::size_t>(padded) - pos);
    if (segment > 0xFFFFFFFFu) return fail_damaged("the encrypted package is too large");
    const std::uint32_t i = static_cast<std::uint32_t>(segment);
    const std::uint8_t block_key[4] = {std::uint8_t(i), std::uint8_t(i >> 8), std::uint8_t(i >> 16),
                                       std::uint8_t(i >> 24)};
    // derive_agile_iv with the segment number as block key, on one reused digest context.
    auto step = hasher.begin();
    if (step) step = hasher.update(kd.salt);
    if (step) step = hasher.update(block_key);
    if (step) step = hasher.finish(digest.data());
    if (!step) return std::unexpected(std::move(step.error()));
    iv.assign(digest.begin(), digest.end());
    iv.resize(static_cast<std::size_t>(kd.block_size), 0x36);
    if (iv.size() != 16) return fail_damaged("bad initialization vector");
    if (auto ok =
            cipher->cbc_decrypt(iv, package.subspan(8 + pos, n), std::span(out).subspan(pos, n));
        !ok)
      return std::unexpected(std::move(ok.error()));
    pos += n;
    ++segment;
  }
  out.resize(static_cast<std::size_t>(stream_size));
  return out;
}

Result<std::vector<std::uint8_t>> decrypt_standard(const SecretBytes& key,
                                                   std::span<const std::uint8_t> package) {
  auto sizes = package_sizes(package);
  if (!sizes) return std::unexpected(std::move(sizes.error()));
  auto [stream_size, padded] = *sizes;
  auto cipher = aes_key_schedule(key);
  if (!cipher) return std::unexpected(std::move(cipher.error()));
  std::vector<std::uint8_t> out(static_cast<std::size_t>(padded));
  if (auto ok = cipher->ecb_decrypt(package.subspan(8, out.size()), out); !ok)
    return std::unexpected(std::move(ok.error()));
  out.resize(static_cast<std::size_t>(stream_size));
  return out;
}

}  // namespace

std::expected<std::vector<std::uint8_t>, DecryptError> read_crypto_stream(
    const cfb::CompoundFile& file, cfb::CfbEntryIndex entry, std::string_view name,
    std::uint64_t cap) {
  auto data = cfb::cfb_read_stream(file, entry, cap);
  if (data) return std::move(*data);
  if (data.error().kind == cfb::CfbError::Kind::LimitExceeded)
    return std::unexpected(
        DecryptError{DecryptError::Kind::FileTooLarge, fmt::format("{} is too large", name)});
  return fail_damaged(fmt::format("can't read {} ({})", name, cfb::format_cfb_error(data.error())));
}

std::expected<std::vector<std::uint8_t>, DecryptError> decrypt_encrypted_package(
    std::span<const std::uint8_t> info_bytes, std::span<const std::uint8_t> package,
    const SecretBytes* password) {
  auto info = read_encryption_info(info_bytes);
  if (!info) return std::unexpected(std::move(info.error()));
  if (const auto* agile = std::get_if<AgileEncryptionInfo>(&*info)) {
    auto key = unlock_agile_key(*agile, password);
    if (!key) return std::unexpected(std::move(key.error()));
    if (auto ok = check_integrity(*agile, *key, package); !ok) return std::unexpected(ok.error());
    return decrypt_agile(*agile, *key, package);
  }
  const auto& standard = std::get<StandardEncryptionInfo>(*info);
  auto key = unlock_standard_key(standard, password);
  if (!key) return std::unexpected(std::move(key.error()));
  return decrypt_standard(*key, package);
}

std::expected<std::vector<std::uint8_t>, DecryptError> decrypt_ooxml_package(
    std::span<const std::uint8_t> bytes, const SecretBytes* password) {
  auto file = cfb::cfb_open(bytes, kPackageLimits);
  if (!file)
    return fail_damaged(
        fmt::format("not a readable compound file ({})", cfb::format_cfb_error(file.error())));
  auto is_stream = [&](std::optional<cfb::CfbEntryIndex> e) {
    return e && file->entries[*e].kind == cfb::CfbEntryKind::Stream;
  };
  auto package_entry = cfb::cfb_find_entry(*file, 0, "EncryptedPackage");
  if (!is_stream(package_entry)) return fail_damaged("no EncryptedPackage stream");
  auto info_entry = cfb::cfb_find_entry(*file, 0, "EncryptionInfo");
  if (!is_stream(info_entry)) return std::unexpected(unsupported("rights-management"));
  auto info = read_crypto_stream(*file, *info_entry, "EncryptionInfo", kMaxDescriptorBytes);
  if (!info) return std::unexpected(std::move(info.error()));
  auto package = read_crypto_stream(*file, *package_entry, "EncryptedPackage", bytes.size());
  if (!package) return std::unexpected(std::move(package.error()));
  return decrypt_encrypted_package(*info, *package, password);
}

}  // namespace vexil::decrypt

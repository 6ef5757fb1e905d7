#include "vexil/decrypt/info.h"

#include "base/base64.h"

#include <fmt/format.h>

#include <algorithm>

#include "base/saturating.h"
#include "base/unicode.h"
#include "vexil/xml/access.h"

namespace vexil::decrypt {
namespace {

template <typename T>
using Result = std::expected<T, DecryptError>;

constexpr std::string_view kPasswordEncryptorUri =
    "http://schemas.microsoft.com/office/2006/keyEncryptor/password";

std::unexpected<DecryptError> fail_damaged(std::string text) {
  return std::unexpected(damaged(std::move(text)));
}
std::unexpected<DecryptError> fail_unsupported(std::string text) {
  return std::unexpected(unsupported(std::move(text)));
}

std::string_view local_name(std::string_view name) {
  auto colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// Unsigned decimal after trimming White_Space, with an optional leading "+".
template <typename Int>
std::optional<Int> parse_unsigned(std::string_view text) {
  text = base::trim_white_space(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  Int value = 0;
  for (char c : text) {
    if (!base::ascii_is_digit(c)) return std::nullopt;
    auto next = base::accumulate_digit<Int>(value, unsigned(c - '0'));
    if (!next) return std::nullopt;
    value = *next;
  }
  return value;
}

Result<std::uint32_t> info_u32(std::span<const std::uint8_t> info, std::uint64_t offset) {
  std::uint64_t end = 0;
  if (__builtin_add_overflow(offset, 4, &end) || end > info.size())
    return fail_damaged("EncryptionInfo is truncated");
  auto at = static_cast<std::size_t>(offset);
  return std::uint32_t(info[at]) | std::uint32_t(info[at + 1]) << 8 |
         std::uint32_t(info[at + 2]) << 16 | std::uint32_t(info[at + 3]) << 24;
}

Result<std::vector<std::uint8_t>> info_bytes(std::span<const std::uint8_t> info, std::uint64_t base,
                                             std::uint64_t offset, std::uint64_t length) {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  if (__builtin_add_overflow(base, offset, &start) || __builtin_add_overflow(start, length, &end) ||
      end > info.size())
    return fail_damaged("EncryptionInfo is truncated");
  auto first = info.begin() + static_cast<std::ptrdiff_t>(start);
  return std::vector<std::uint8_t>(first, first + static_cast<std::ptrdiff_t>(length));
}

}  // namespace

std::optional<HashAlgorithm> parse_hash_algorithm(std::string_view text) {
  std::string key;
  for (char c : text)
    if (c != '-') key.push_back(base::ascii_upper(c));
  if (key == "SHA1") return HashAlgorithm::Sha1;
  if (key == "SHA256") return HashAlgorithm::Sha256;
  if (key == "SHA384") return HashAlgorithm::Sha384;
  if (key == "SHA512") return HashAlgorithm::Sha512;
  return std::nullopt;
}

const xml::XmlElement* find_child_element(const xml::XmlElement& element, std::string_view name) {
  for (const xml::XmlNode& node : element.children)
    if (const xml::XmlElement* child = node.element(); child && local_name(child->name) == name)
      return child;
  return nullptr;
}

const xml::XmlElement* find_password_key(const xml::XmlElement& key_encryptors) {
  for (const xml::XmlNode& node : key_encryptors.children) {
    const xml::XmlElement* encryptor = node.element();
    if (!encryptor || local_name(encryptor->name) != "keyEncryptor") continue;
    if (auto uri = xml::xml_attr(*encryptor, "uri"); uri && *uri != kPasswordEncryptorUri) continue;
    for (const xml::XmlNode& inner : encryptor->children) {
      const xml::XmlElement* key = inner.element();
      if (key && local_name(key->name) == "encryptedKey" && xml::xml_attr(*key, "spinCount"))
        return key;
    }
  }
  return nullptr;
}

std::expected<std::uint64_t, DecryptError> attr_number(const xml::XmlElement& element,
                                                       std::string_view name) {
  auto text = xml::xml_attr(element, name);
  std::optional<std::uint64_t> value;
  if (text) value = parse_unsigned<std::uint64_t>(*text);
  if (!value) return fail_damaged(fmt::format("bad {}", name));
  return *value;
}

std::expected<std::vector<std::uint8_t>, DecryptError> attr_base64(const xml::XmlElement& element,
                                                                   std::string_view name) {
  auto text = xml::xml_attr(element, name);
  if (!text) return fail_damaged(fmt::format("{} is missing", name));
  std::string compact;
  compact.reserve(text->size());
  for (char c : *text)
    if (c != ' ' && c != '\t' && c != '\n' && c != '\f' && c != '\r') compact.push_back(c);
  auto bytes = base::decode_base64_strict(compact);
  if (!bytes) return fail_damaged(fmt::format("{} isn't valid base64", name));
  return std::move(*bytes);
}

std::expected<KeyParams, DecryptError> read_key_params(const xml::XmlElement& element) {
  std::string_view cipher = xml::xml_attr(element, "cipherAlgorithm").value_or("");
  if (!base::ascii_eq_ignore_case(cipher, "aes")) return fail_unsupported(std::string(cipher));
  std::string_view chaining = xml::xml_attr(element, "cipherChaining").value_or("");
  if (chaining != "ChainingModeCBC") return fail_unsupported(fmt::format("{} chaining", chaining));
  std::string_view hash_text = xml::xml_attr(element, "hashAlgorithm").value_or("");
  auto hash = parse_hash_algorithm(hash_text);
  if (!hash) return fail_unsupported(fmt::format("{} hash", hash_text));
  auto hash_size = attr_number(element, "hashSize");
  if (!hash_size) return std::unexpected(hash_size.error());
  if (*hash_size != digest_size(*hash))
    return fail_damaged("hashSize doesn't match the hash algorithm");
  auto block_size = attr_number(element, "blockSize");
  if (!block_size) return std::unexpected(block_size.error());
  if (*block_size != 16)
    return fail_damaged(fmt::format("AES needs a block size of {}, not {}", 16, *block_size));
  auto key_bits = attr_number(element, "keyBits");
  if (!key_bits) return std::unexpected(key_bits.error());
  if (*key_bits != 128 && *key_bits != 192 && *key_bits != 256)
    return fail_damaged(fmt::format("unsupported AES key size {}", *key_bits));
  auto salt = attr_base64(element, "saltValue");
  if (!salt) return std::unexpected(salt.error());
  auto salt_size = attr_number(element, "saltSize");
  if (!salt_size) return std::unexpected(salt_size.error());
  if (salt->empty() || salt->size() != *salt_size)
    return fail_damaged("the salt doesn't match saltSize");
  KeyParams params;
  params.salt = std::move(*salt);
  params.salt_size = *salt_size;
  params.block_size = 16;
  params.key_bytes = *key_bits / 8;
  params.hash = *hash;
  return params;
}

std::expected<AgileEncryptionInfo, DecryptError> read_agile_descriptor(
    std::span<const std::uint8_t> info) {
  std::string_view xml_text;
  if (info.size() >= 8)
    xml_text = std::string_view(reinterpret_cast<const char*>(info.data()) + 8, info.size() - 8);
  const xml::XmlReducedLimits limits{
      .namespace_mode = xml::NamespaceMode::AsWritten,
      .prefix_table = nullptr,
      .max_bytes = kMaxDescriptorBytes,
      .max_depth = 256,
      .max_nodes = 2'000'000,
      .max_attributes_per_element = 1024,
      .max_attributes_total = 4'000'000,
      .detach_depth = 2,
      .keep_namespace_declarations = true,
      .strict = false,
      .keep_cdata = false,
      .keep_processing_instructions = false,
      .keep_comments = false,
      .drop_whitespace_text = false,
      .undefined_entities = xml::UndefinedEntities::Drop,
      .doctype = xml::DocTypePolicy::Accept,
  };
  auto root = xml::parse_xml_tree_reduced(xml_text, limits);
  if (!root)
    return fail_damaged(
        fmt::format("EncryptionInfo isn't readable XML ({})", xml::format_xml_error(root.error())));
  if (local_name(root->name) != "encryption")
    return fail_damaged("EncryptionInfo has no <encryption> element");

  AgileEncryptionInfo out;
  const xml::XmlElement* key_data = find_child_element(*root, "keyData");
  if (!key_data) return fail_damaged("EncryptionInfo has no keyData");
  auto key_params = read_key_params(*key_data);
  if (!key_params) return std::unexpected(key_params.error());
  out.key_data = std::move(*key_params);

  const xml::XmlElement* integrity = find_child_element(*root, "dataIntegrity");
  if (!integrity)
    return fail_damaged(
        "EncryptionInfo has no dataIntegrity, so the document cannot be checked for tampering");
  auto hmac_key = attr_base64(*integrity, "encryptedHmacKey");
  if (!hmac_key) return std::unexpected(hmac_key.error());
  auto hmac_value = attr_base64(*integrity, "encryptedHmacValue");
  if (!hmac_value) return std::unexpected(hmac_value.error());
  out.encrypted_hmac_key = std::move(*hmac_key);
  out.encrypted_hmac_value = std::move(*hmac_value);

  const xml::XmlElement* encryptors = find_child_element(*root, "keyEncryptors");
  if (!encryptors) return fail_damaged("EncryptionInfo has no keyEncryptors");
  const xml::XmlElement* password_key = find_password_key(*encryptors);
  if (!password_key) return fail_unsupported("certificate");
  auto password_params = read_key_params(*password_key);
  if (!password_params) return std::unexpected(password_params.error());
  out.password_key = std::move(*password_params);

  std::optional<std::uint32_t> spin;
  if (auto text = xml::xml_attr(*password_key, "spinCount"))
    spin = parse_unsigned<std::uint32_t>(*text);
  if (!spin) return fail_damaged("bad spinCount");
  if (*spin > kMaxSpinCount)
    return fail_damaged(fmt::format("spinCount {} is over the allowed maximum", *spin));
  out.spin_count = *spin;

  for (auto [name, field] :
       {std::pair{"encryptedVerifierHashInput", &out.encrypted_verifier_hash_input},
        std::pair{"encryptedVerifierHashValue", &out.encrypted_verifier_hash_value},
        std::pair{"encryptedKeyValue", &out.encrypted_key_value}}) {
    auto bytes = attr_base64(*password_key, name);
    if (!bytes) return std::unexpected(bytes.error());
    *field = std::move(*bytes);
  }
  return out;
}

std::expected<StandardEncryptionInfo, DecryptError> read_standard_header(
    std::span<const std::uint8_t> info) {
  if (info.size() < 8) return fail_damaged("EncryptionInfo is truncated");
  auto flags = info_u32(info, 4);
  if (!flags) return std::unexpected(flags.error());
  if (*flags & 0x10) return fail_unsupported("external");
  if ((*flags & 0x04) == 0 || (*flags & 0x20) == 0) return fail_unsupported("RC4");
  auto header_size = info_u32(info, 8);
  if (!header_size) return std::unexpected(header_size.error());
  const std::uint64_t h = *header_size;
  if (h < 32) return fail_damaged("the encryption header is too short");
  if (12 + h > info.size()) return fail_damaged("EncryptionInfo is truncated");

  auto algorithm = info_u32(info, 20);
  if (!algorithm) return std::unexpected(algorithm.error());
  std::uint32_t bits = 0;
  switch (*algorithm) {
    case 0:
    case 0x660E:
      bits = 128;
      break;
    case 0x660F:
      bits = 192;
      break;
    case 0x6610:
      bits = 256;
      break;
    default:
      return fail_unsupported(fmt::format("cipher 0x{:04X}", *algorithm));
  }
  auto hash_id = info_u32(info, 24);
  if (!hash_id) return std::unexpected(hash_id.error());
  if (*hash_id != 0 && *hash_id != 0x8004)
    return fail_unsupported(fmt::format("hash 0x{:04X}", *hash_id));
  auto key_size = info_u32(info, 28);
  if (!key_size) return std::unexpected(key_size.error());
  if (*key_size != bits) return fail_damaged("the key size doesn't match the encryption algorithm");

  auto salt_size = info_u32(info, 12 + h);
  if (!salt_size) return std::unexpected(salt_size.error());
  if (*salt_size != 16) return fail_damaged("the salt isn't 16 bytes");
  StandardEncryptionInfo out;
  out.key_bits = bits;
  auto salt = info_bytes(info, h, 16, 16);
  if (!salt) return std::unexpected(salt.error());
  auto verifier = info_bytes(info, h, 32, 16);
  if (!verifier) return std::unexpected(verifier.error());
  auto hash_size = info_u32(info, 48 + h);
  if (!hash_size) return std::unexpected(hash_size.error());
  if (*hash_size != 20) return fail_damaged("the password verifier hash isn't SHA-1");
  auto verifier_hash = info_bytes(info, h, 52, 32);
  if (!verifier_hash) return std::unexpected(verifier_hash.error());
  out.salt = std::move(*salt);
  out.encrypted_verifier = std::move(*verifier);
  out.encrypted_verifier_hash = std::move(*verifier_hash);
  return out;
}

std::expected<EncryptionInfo, DecryptError> read_encryption_info(
    std::span<const std::uint8_t> info) {
  if (info.size() < 4) return fail_damaged("EncryptionInfo is truncated");
  if (info[0] >= 2 && info[0] <= 4 && info[1] == 0 && info[2] == 2 && info[3] == 0) {
    auto standard = read_standard_header(info);
    if (!standard) return std::unexpected(standard.error());
    return std::move(*standard);
  }
  const unsigned major = unsigned(info[0]) | unsigned(info[1]) << 8;
  const unsigned minor = unsigned(info[2]) | unsigned(info[3]) << 8;
  if (major == 4 && minor == 4) {
    auto agile = read_agile_descriptor(info);
    if (!agile) return std::unexpected(agile.error());
    return std::move(*agile);
  }
  if (minor == 3 && (major == 3 || major == 4)) return fail_unsupported("Extensible");
  return fail_unsupported(fmt::format("version {}.{}", major, minor));
}

}  // namespace vexil::decrypt

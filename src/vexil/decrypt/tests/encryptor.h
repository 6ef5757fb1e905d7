#pragma once
// Test-only encryptors: build agile and standard encrypted packages (streams and whole compound
// files) from plain bytes, with every parameter open to damage. Randomness is a fixed pattern.

#include <openssl/evp.h>

#include <cstdint>
#include <string>
#include <vector>

#include "vexil/cfb/tests/cfb_builder.h"
#include "vexil/decrypt/keys.h"

namespace vexil::decrypt::testing {

using ByteVec = std::vector<std::uint8_t>;

inline ByteVec fake_random(std::size_t n, std::uint8_t seed) {
  ByteVec v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = std::uint8_t(seed * 31 + i * 17 + (i >> 3));
  return v;
}

inline std::string base64(const ByteVec& in) {
  static const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < in.size(); i += 3) {
    std::uint32_t v = std::uint32_t(in[i]) << 16;
    if (i + 1 < in.size()) v |= std::uint32_t(in[i + 1]) << 8;
    if (i + 2 < in.size()) v |= in[i + 2];
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += i + 1 < in.size() ? kAlphabet[(v >> 6) & 63] : '=';
    out += i + 2 < in.size() ? kAlphabet[v & 63] : '=';
  }
  return out;
}

inline ByteVec pad16(Bytes in) {
  ByteVec v(in.begin(), in.end());
  v.resize((v.size() + 15) / 16 * 16, 0);
  return v;
}

// AES encryption (the direction the library never needs), CBC with an IV or ECB without.
inline ByteVec aes_encrypt(Bytes key, const ByteVec* iv, Bytes data) {
  const EVP_CIPHER* c = nullptr;
  switch (key.size()) {
    case 16:
      c = iv ? EVP_aes_128_cbc() : EVP_aes_128_ecb();
      break;
    case 24:
      c = iv ? EVP_aes_192_cbc() : EVP_aes_192_ecb();
      break;
    default:
      c = iv ? EVP_aes_256_cbc() : EVP_aes_256_ecb();
      break;
  }
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  EVP_EncryptInit_ex(ctx, c, nullptr, key.data(), iv ? iv->data() : nullptr);
  EVP_CIPHER_CTX_set_padding(ctx, 0);
  ByteVec out(data.size());
  int n = 0;
  if (!data.empty()) EVP_EncryptUpdate(ctx, out.data(), &n, data.data(), int(data.size()));
  EVP_CIPHER_CTX_free(ctx);
  return out;
}

inline const char* hash_text(HashAlgorithm h) {
  switch (h) {
    case HashAlgorithm::Sha1:
      return "SHA1";
    case HashAlgorithm::Sha256:
      return "SHA256";
    case HashAlgorithm::Sha384:
      return "SHA384";
    case HashAlgorithm::Sha512:
      return "SHA512";
  }
  return "";
}

struct AgileOptions {
  HashAlgorithm hash = HashAlgorithm::Sha512;
  unsigned key_bits = 256;
  std::uint32_t spin_count = 1000;  // real files use 100,000; tests stay fast
  std::size_t salt_size = 16;
};

struct AgileStreams {
  std::string descriptor;  // the XML
  ByteVec info;            // "EncryptionInfo"
  ByteVec package;         // "EncryptedPackage"
};

inline ByteVec agile_info_stream(const std::string& xml) {
  ByteVec info = {4, 0, 4, 0, 0x40, 0, 0, 0};
  info.insert(info.end(), xml.begin(), xml.end());
  return info;
}

inline AgileStreams agile_encrypt(Bytes plain, std::string_view password,
                                  const AgileOptions& o = {}) {
  const std::size_t key_len = o.key_bits / 8;
  const std::size_t d = digest_size(o.hash);
  const ByteVec key = fake_random(key_len, 1);
  const ByteVec kd_salt = fake_random(o.salt_size, 2);
  const ByteVec pw_salt = fake_random(o.salt_size, 3);

  AgileStreams s;
  s.package.resize(8);
  for (int i = 0; i < 8; ++i) s.package[i] = std::uint8_t(std::uint64_t(plain.size()) >> (8 * i));
  const ByteVec padded = pad16(plain);
  for (std::size_t pos = 0, seg = 0; pos < padded.size(); pos += 4096, ++seg) {
    const std::uint8_t bk[4] = {std::uint8_t(seg), std::uint8_t(seg >> 8), std::uint8_t(seg >> 16),
                                std::uint8_t(seg >> 24)};
    ByteVec iv = derive_agile_iv(o.hash, kd_salt, Bytes(bk), 16).value();
    const std::size_t n = std::min<std::size_t>(4096, padded.size() - pos);
    ByteVec enc = aes_encrypt(key, &iv, Bytes(padded).subspan(pos, n));
    s.package.insert(s.package.end(), enc.begin(), enc.end());
  }

  const ByteVec hmac_key = fake_random(d, 4);
  SecretBytes hmac_value = hmac_digest(o.hash, hmac_key, s.package).value();
  ByteVec iv_hk = derive_agile_iv(o.hash, kd_salt, kHmacKeyBlock, 16).value();
  ByteVec iv_hv = derive_agile_iv(o.hash, kd_salt, kHmacValueBlock, 16).value();
  const ByteVec enc_hmac_key = aes_encrypt(key, &iv_hk, pad16(hmac_key));
  const ByteVec enc_hmac_value = aes_encrypt(key, &iv_hv, pad16(hmac_value));

  SecretBytes utf16 = password_utf16le(secret_from_text(password));
  SecretBytes h_n = iterate_password_hash(o.hash, pw_salt, utf16, o.spin_count).value();
  ByteVec iv = derive_agile_iv(o.hash, pw_salt, std::nullopt, 16).value();
  const ByteVec verifier = fake_random(o.salt_size, 5);
  SecretBytes verifier_hash = hash_concat(o.hash, {verifier}).value();
  const ByteVec enc_input =
      aes_encrypt(derive_agile_key(o.hash, h_n, kVerifierHashInputBlock, key_len).value(), &iv,
                  pad16(verifier));
  const ByteVec enc_value =
      aes_encrypt(derive_agile_key(o.hash, h_n, kVerifierHashValueBlock, key_len).value(), &iv,
                  pad16(verifier_hash));
  const ByteVec enc_key = aes_encrypt(
      derive_agile_key(o.hash, h_n, kEncryptedKeyValueBlock, key_len).value(), &iv, key);

  const std::string params = "saltSize=\"" + std::to_string(o.salt_size) +
                             "\" blockSize=\"16\" keyBits=\"" + std::to_string(o.key_bits) +
                             "\" hashSize=\"" + std::to_string(d) +
                             "\" cipherAlgorithm=\"AES\" cipherChaining=\"ChainingModeCBC\" "
                             "hashAlgorithm=\"" +
                             hash_text(o.hash) + "\" ";
  s.descriptor =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
      "<encryption xmlns=\"http://schemas.microsoft.com/office/2006/encryption\" "
      "xmlns:p=\"http://schemas.microsoft.com/office/2006/keyEncryptor/password\">"
      "<keyData " +
      params + "saltValue=\"" + base64(kd_salt) +
      "\"/>"
      "<dataIntegrity encryptedHmacKey=\"" +
      base64(enc_hmac_key) + "\" encryptedHmacValue=\"" + base64(enc_hmac_value) +
      "\"/>"
      "<keyEncryptors><keyEncryptor uri=\"http://schemas.microsoft.com/office/2006/keyEncryptor/"
      "password\"><p:encryptedKey spinCount=\"" +
      std::to_string(o.spin_count) + "\" " + params + "saltValue=\"" + base64(pw_salt) +
      "\" encryptedVerifierHashInput=\"" + base64(enc_input) + "\" encryptedVerifierHashValue=\"" +
      base64(enc_value) + "\" encryptedKeyValue=\"" + base64(enc_key) +
      "\"/></keyEncryptor></keyEncryptors></encryption>";
  s.info = agile_info_stream(s.descriptor);
  return s;
}

struct StandardStreams {
  ByteVec info;
  ByteVec package;
};

inline void append32(ByteVec& v, std::uint32_t x) {
  for (int i = 0; i < 4; ++i) v.push_back(std::uint8_t(x >> (8 * i)));
}

// Version 4.2, AES (0x660E/0x660F/0x6610 by key size) with SHA-1.
inline StandardStreams standard_encrypt(Bytes plain, std::string_view password,
                                        unsigned key_bits = 128) {
  const ByteVec salt = fake_random(16, 6);
  SecretBytes utf16 = password_utf16le(secret_from_text(password));
  SecretBytes key = derive_standard_key(utf16, salt, key_bits / 8).value();
  const ByteVec verifier = fake_random(16, 7);
  SecretBytes verifier_hash = hash_concat(HashAlgorithm::Sha1, {verifier}).value();
  ByteVec vh(verifier_hash.begin(), verifier_hash.end());
  vh.resize(32, 0);

  StandardStreams s;
  ByteVec& i = s.info;
  i = {4, 0, 2, 0};
  append32(i, 0x24);
  const std::u16string csp = u"Enhanced RSA and AES Cryptographic Provider for Tests";
  append32(i, std::uint32_t(32 + (csp.size() + 1) * 2));  // header size
  append32(i, 0x24);                                      // flags copy
  append32(i, 0);                                         // size extra
  append32(i, key_bits == 128 ? 0x660E : key_bits == 192 ? 0x660F : 0x6610);
  append32(i, 0x8004);
  append32(i, key_bits);
  append32(i, 0x18);  // provider type
  append32(i, 0);
  append32(i, 0);
  for (char16_t u : csp) i.push_back(std::uint8_t(u)), i.push_back(std::uint8_t(u >> 8));
  i.push_back(0), i.push_back(0);
  append32(i, 16);
  i.insert(i.end(), salt.begin(), salt.end());
  ByteVec ev = aes_encrypt(key, nullptr, verifier);
  i.insert(i.end(), ev.begin(), ev.end());
  append32(i, 20);
  ByteVec evh = aes_encrypt(key, nullptr, vh);
  i.insert(i.end(), evh.begin(), evh.end());

  s.package.resize(8);
  for (int k = 0; k < 8; ++k) s.package[k] = std::uint8_t(std::uint64_t(plain.size()) >> (8 * k));
  ByteVec enc = aes_encrypt(key, nullptr, pad16(plain));
  s.package.insert(s.package.end(), enc.begin(), enc.end());
  return s;
}

// A compound file with the two streams (either may be left out with an empty name).
inline ByteVec encrypted_file(const ByteVec& info, const ByteVec& package,
                              std::string info_name = "EncryptionInfo",
                              std::string package_name = "EncryptedPackage") {
  std::vector<cfb::testing::CfbSpecEntry> entries;
  if (!info_name.empty()) entries.push_back({info_name, 2, info});
  if (!package_name.empty()) entries.push_back({package_name, 2, package});
  return cfb::testing::build_cfb(entries).bytes;
}

}  // namespace vexil::decrypt::testing

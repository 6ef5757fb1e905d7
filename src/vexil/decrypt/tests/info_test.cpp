#include "vexil/decrypt/info.h"

#include <gtest/gtest.h>

#include "base/base64.h"

#include "vexil/decrypt/tests/encryptor.h"

namespace vexil::decrypt {
namespace {

using testing::ByteVec;

std::string info_result(const ByteVec& info) {
  auto r = read_encryption_info(info);
  if (!r) return format_decrypt_error(r.error());
  return std::holds_alternative<AgileEncryptionInfo>(*r) ? "agile" : "standard";
}

std::string replace_first(std::string s, std::string_view from, std::string_view to) {
  auto at = s.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) s.replace(at, from.size(), to);
  return s;
}

TEST(EncryptionInfo, VersionsAndStandardHeader) {
  const ByteVec standard = testing::standard_encrypt(ByteVec{1, 2, 3}, "pw").info;
  auto with32 = [&](std::size_t at, std::uint32_t v) {
    ByteVec b = standard;
    for (int i = 0; i < 4; ++i) b[at + i] = std::uint8_t(v >> (8 * i));
    return b;
  };
  const std::uint32_t h = 32 + 54 * 2;  // header size the encryptor writes
  struct Case {
    const char* what;
    ByteVec info;
    std::string expected;
  };
  const Case cases[] = {
      {"3 bytes", {4, 0, 4}, "the encrypted file is damaged (EncryptionInfo is truncated)"},
      {"agile, 7 bytes",
       {4, 0, 4, 0, 0x40, 0, 0},
       "the encrypted file is damaged (EncryptionInfo isn't readable XML (the XML has no root "
       "element))"},
      {"3.3", {3, 0, 3, 0, 0, 0, 0, 0}, "Extensible encryption isn't supported"},
      {"4.3", {4, 0, 3, 0}, "Extensible encryption isn't supported"},
      {"1.1", {1, 0, 1, 0}, "version 1.1 encryption isn't supported"},
      {"4.2 read as standard", standard, "standard"},
      {"2.2 read as standard",
       [&] {
         ByteVec b = standard;
         b[0] = 2;
         return b;
       }(),
       "standard"},
      {"standard, 6 bytes",
       {3, 0, 2, 0, 0x24, 0},
       "the encrypted file is damaged (EncryptionInfo is truncated)"},
      {"flags 0x04", with32(4, 0x04), "RC4 encryption isn't supported"},
      {"flags 0x34", with32(4, 0x34), "external encryption isn't supported"},
      {"flags only, no header size", ByteVec(standard.begin(), standard.begin() + 10),
       "the encrypted file is damaged (EncryptionInfo is truncated)"},
      {"header size 31", with32(8, 31),
       "the encrypted file is damaged (the encryption header is too short)"},
      {"header past the end", with32(8, 100000),
       "the encrypted file is damaged (EncryptionInfo is truncated)"},
      {"cipher 0x6801", with32(20, 0x6801), "cipher 0x6801 encryption isn't supported"},
      {"cipher 0x1", with32(20, 1), "cipher 0x0001 encryption isn't supported"},
      {"hash 0x8003", with32(24, 0x8003), "hash 0x8003 encryption isn't supported"},
      {"algorithm 0 with 128 bits", with32(20, 0), "standard"},
      {"key size 0", with32(28, 0),
       "the encrypted file is damaged (the key size doesn't match the encryption algorithm)"},
      {"salt size 15", with32(12 + h, 15),
       "the encrypted file is damaged (the salt isn't 16 bytes)"},
      {"verifier hash size 32", with32(48 + h, 32),
       "the encrypted file is damaged (the password verifier hash isn't SHA-1)"},
      {"verifier hash cut", ByteVec(standard.begin(), standard.end() - 1),
       "the encrypted file is damaged (EncryptionInfo is truncated)"},
  };
  for (const Case& c : cases) EXPECT_EQ(info_result(c.info), c.expected) << c.what;

  auto info = std::get<StandardEncryptionInfo>(*read_encryption_info(standard));
  EXPECT_EQ(info.key_bits, 128u);
  EXPECT_EQ(info.salt, testing::fake_random(16, 6));
  EXPECT_EQ(info.encrypted_verifier_hash.size(), 32u);
}

TEST(EncryptionInfo, AgileDescriptor) {
  testing::AgileOptions options;
  options.hash = HashAlgorithm::Sha256;
  options.key_bits = 128;
  const std::string xml = testing::agile_encrypt(ByteVec{1}, "pw", options).descriptor;
  const std::string certificate =
      "<keyEncryptor uri=\"http://schemas.microsoft.com/office/2006/keyEncryptor/certificate\">"
      "<c:encryptedKey encryptedKeyValue=\"\"/></keyEncryptor>";
  const std::string damaged = "the encrypted file is damaged (";
  struct Case {
    const char* what;
    std::string xml;
    std::string expected;
  };
  auto with = [&](std::string_view from, std::string_view to) {
    return replace_first(xml, from, to);
  };
  const Case cases[] = {
      {"as written", xml, "agile"},
      {"prefixed root", with("<encryption ", "<p:encryption "), "agile"},
      {"wrong root", with("<encryption ", "<encryptionInfo "),
       damaged + "EncryptionInfo has no <encryption> element)"},
      {"no keyData", with("<keyData ", "<keyDatum "), damaged + "EncryptionInfo has no keyData)"},
      {"no dataIntegrity", with("<dataIntegrity ", "<dataIntegrityX "),
       damaged +
           "EncryptionInfo has no dataIntegrity, so the document cannot be checked for tampering)"},
      {"no keyEncryptors", with("<keyEncryptors>", "<keyEncryptors2>"),
       damaged + "EncryptionInfo has no keyEncryptors)"},
      {"only a certificate encryptor",
       xml.substr(0, xml.find("<keyEncryptors>") + 15) + certificate +
           "</keyEncryptors></encryption>",
       "certificate encryption isn't supported"},
      {"certificate first, password second",
       with("<keyEncryptors>", "<keyEncryptors>" + certificate), "agile"},
      {"aes in lower case", with("cipherAlgorithm=\"AES\"", "cipherAlgorithm=\"aes\""), "agile"},
      {"AES-256", with("cipherAlgorithm=\"AES\"", "cipherAlgorithm=\"AES-256\""),
       "AES-256 encryption isn't supported"},
      {"no cipherAlgorithm", with("cipherAlgorithm=\"AES\"", ""), " encryption isn't supported"},
      {"CFB", with("ChainingModeCBC", "ChainingModeCFB"),
       "ChainingModeCFB chaining encryption isn't supported"},
      {"MD5", with("hashAlgorithm=\"SHA256\"", "hashAlgorithm=\"MD5\""),
       "MD5 hash encryption isn't supported"},
      {"sha-256", with("hashAlgorithm=\"SHA256\"", "hashAlgorithm=\"sha-256\""), "agile"},
      {"hashSize 20", with("hashSize=\"32\"", "hashSize=\"20\""),
       damaged + "hashSize doesn't match the hash algorithm)"},
      {"hashSize with spaces", with("hashSize=\"32\"", "hashSize=\" 32 \""), "agile"},
      {"hashSize not a number", with("hashSize=\"32\"", "hashSize=\"3 2\""),
       damaged + "bad hashSize)"},
      {"blockSize 32", with("blockSize=\"16\"", "blockSize=\"32\""),
       damaged + "AES needs a block size of 16, not 32)"},
      {"keyBits 512", with("keyBits=\"128\"", "keyBits=\"512\""),
       damaged + "unsupported AES key size 512)"},
      {"salt with line breaks", with("saltValue=\"", "saltValue=\"\n\t"), "agile"},
      {"salt without padding", with("==\"", "\""), damaged + "saltValue isn't valid base64)"},
      {"salt missing", with("saltValue=", "saltValu="), damaged + "saltValue is missing)"},
      {"empty salt",
       replace_first(with("saltSize=\"16\"", "saltSize=\"0\""),
                     "saltValue=\"" + testing::base64(testing::fake_random(16, 2)), "saltValue=\""),
       damaged + "the salt doesn't match saltSize)"},
      {"spinCount at the maximum", with("spinCount=\"1000\"", "spinCount=\"10000000\""), "agile"},
      {"spinCount over", with("spinCount=\"1000\"", "spinCount=\"10000001\""),
       damaged + "spinCount 10000001 is over the allowed maximum)"},
      {"spinCount negative", with("spinCount=\"1000\"", "spinCount=\"-1\""),
       damaged + "bad spinCount)"},
      {"spinCount over 32 bits", with("spinCount=\"1000\"", "spinCount=\"4294967296\""),
       damaged + "bad spinCount)"},
      {"verifier input missing", with("encryptedVerifierHashInput=", "x="),
       damaged + "encryptedVerifierHashInput is missing)"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(info_result(testing::agile_info_stream(c.xml)), c.expected) << c.what;

  auto info = std::get<AgileEncryptionInfo>(*read_encryption_info(testing::agile_info_stream(xml)));
  EXPECT_EQ(info.key_data.hash, HashAlgorithm::Sha256);
  EXPECT_EQ(info.key_data.key_bytes, 16u);
  EXPECT_EQ(info.key_data.salt, testing::fake_random(16, 2));
  EXPECT_EQ(info.password_key.salt, testing::fake_random(16, 3));
  EXPECT_EQ(info.spin_count, 1000u);
  EXPECT_EQ(info.encrypted_key_value.size(), 16u);
}

TEST(EncryptionInfo, Base64AndHashNames) {
  struct Case {
    const char* text;
    std::optional<ByteVec> expected;
  };
  const Case cases[] = {
      {"", ByteVec{}},
      {"TWFu", ByteVec{'M', 'a', 'n'}},
      {"TWE=", ByteVec{'M', 'a'}},
      {"TQ==", ByteVec{'M'}},
      {"TWE", std::nullopt},
      {"TR==", std::nullopt},  // unused bits set
      {"TWF=", std::nullopt},
      {"T===", std::nullopt},
      {"TQ==TWFu", std::nullopt},
      {"TW-u", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(base::decode_base64_strict(c.text), c.expected) << c.text;

  EXPECT_EQ(parse_hash_algorithm("Sha-5-12"), HashAlgorithm::Sha512);
  EXPECT_EQ(parse_hash_algorithm("sha1"), HashAlgorithm::Sha1);
  EXPECT_EQ(parse_hash_algorithm("SHA384"), HashAlgorithm::Sha384);
  EXPECT_EQ(parse_hash_algorithm(" SHA1"), std::nullopt);
}

}  // namespace
}  // namespace vexil::decrypt

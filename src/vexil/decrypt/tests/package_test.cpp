#include "vexil/decrypt/package.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>

#include "vexil/decrypt/tests/encryptor.h"

namespace vexil::decrypt {
namespace {

using testing::ByteVec;

ByteVec load(const char* name) {
  std::ifstream in(std::string(TBX_TEST_DATA) + "/" + name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  return ByteVec(std::istreambuf_iterator<char>(in), {});
}

std::string outcome(const ByteVec& file, const char* password, const ByteVec* expected = nullptr) {
  SecretBytes pw = secret_from_text(password ? password : "");
  auto r = decrypt_ooxml_package(file, password ? &pw : nullptr);
  if (!r) return format_decrypt_error(r.error());
  if (expected && *r != *expected) return "decrypted to other bytes";
  return "ok " + std::to_string(r->size());
}

TEST(Package, MatchesTheSourceZip) {
  const ByteVec plain = load("plain.xlsx");
  testing::AgileOptions sha1;
  sha1.hash = HashAlgorithm::Sha1;
  sha1.key_bits = 128;
  auto agile = testing::agile_encrypt(plain, "secret");
  auto agile_sha1 = testing::agile_encrypt(plain, "secret", sha1);
  auto standard = testing::standard_encrypt(plain, "secret", 256);
  const std::string ok = "ok " + std::to_string(plain.size());
  for (const auto& [info, package] :
       {std::pair{agile.info, agile.package}, std::pair{agile_sha1.info, agile_sha1.package},
        std::pair{standard.info, standard.package}}) {
    const ByteVec file = testing::encrypted_file(info, package);
    EXPECT_EQ(outcome(file, "secret", &plain), ok);
    EXPECT_EQ(outcome(file, "Secret"), "the password is incorrect");
    EXPECT_EQ(outcome(file, nullptr), "a password is required");
  }
  // Stream names are found in any letter case.
  EXPECT_EQ(outcome(testing::encrypted_file(agile.info, agile.package, "ENCRYPTIONINFO",
                                            "encryptedpackage"),
                    "secret", &plain),
            ok);
}

TEST(Package, IndependentFixtures) {
  // tests/data/make_fixtures.py: packages encrypted by a separate implementation (agile with
  // 100,000 SHA-512 rounds, standard AES-128) and by LibreOffice (standard, version 3.2), each
  // checked there against msoffcrypto-tool's decryption.
  struct Case {
    const char* file;
    const char* plain;
  };
  const Case cases[] = {{"agile_python.xlsx", "plain.xlsx"},
                        {"standard_python.xlsx", "plain.xlsx"},
                        {"standard_libreoffice.xlsx", "standard_libreoffice.zip"}};
  for (const Case& c : cases) {
    const ByteVec file = load(c.file), plain = load(c.plain);
    EXPECT_EQ(outcome(file, "secret", &plain), "ok " + std::to_string(plain.size())) << c.file;
    EXPECT_EQ(outcome(file, "secreT"), "the password is incorrect") << c.file;
  }
}

TEST(Package, IntegrityComesBeforeDecryption) {
  const ByteVec plain = testing::fake_random(5000, 8);
  auto s = testing::agile_encrypt(plain, "pw");
  const std::string failed =
      "the encrypted file is damaged (the document is damaged (its integrity check failed))";
  struct Case {
    const char* what;
    std::function<void(ByteVec&)> damage;
    const char* password;
    std::string expected;
  };
  const Case cases[] = {
      {"two segments", [](ByteVec&) {}, "pw", "ok 5000"},
      {"StreamSize byte", [](ByteVec& p) { p[0] ^= 1; }, "pw", failed},
      {"data byte", [](ByteVec& p) { p[4100] ^= 0x80; }, "pw", failed},
      {"extra trailing byte", [](ByteVec& p) { p.push_back(0); }, "pw", failed},
      {"wrong password on a tampered package", [](ByteVec& p) { p[9] ^= 1; }, "pW",
       "the password is incorrect"},
  };
  for (const Case& c : cases) {
    ByteVec package = s.package;
    c.damage(package);
    EXPECT_EQ(outcome(testing::encrypted_file(s.info, package), c.password, &plain), c.expected)
        << c.what;
  }
}

TEST(Package, Sizes) {
  // Packages whose HMAC is computed over the changed stream, so only the sizes are at fault.
  auto resealed = [](const ByteVec& plain, std::function<void(ByteVec&)> change) {
    auto s = testing::agile_encrypt(plain, "pw");
    change(s.package);
    // Re-encrypt the HMAC value over the changed stream.
    auto info = std::get<AgileEncryptionInfo>(read_encryption_info(s.info).value());
    const ByteVec key = testing::fake_random(32, 1);
    const ByteVec hmac_key = testing::fake_random(64, 4);
    SecretBytes value = hmac_digest(HashAlgorithm::Sha512, hmac_key, s.package).value();
    ByteVec iv =
        derive_agile_iv(HashAlgorithm::Sha512, info.key_data.salt, kHmacValueBlock, 16).value();
    const std::string old_b64 = testing::base64(info.encrypted_hmac_value);
    const std::string new_b64 =
        testing::base64(testing::aes_encrypt(key, &iv, testing::pad16(value)));
    std::string xml = s.descriptor;
    xml.replace(xml.find(old_b64), old_b64.size(), new_b64);
    return testing::encrypted_file(testing::agile_info_stream(xml), s.package);
  };
  auto set_size = [](std::uint64_t n) {
    return [n](ByteVec& p) {
      for (int i = 0; i < 8; ++i) p[i] = std::uint8_t(n >> (8 * i));
    };
  };
  const std::string truncated =
      "the encrypted file is damaged (the encrypted package is truncated)";
  EXPECT_EQ(outcome(resealed({}, [](ByteVec&) {}), "pw"), "ok 0");
  EXPECT_EQ(outcome(resealed(testing::fake_random(4096, 1), [](ByteVec&) {}), "pw"), "ok 4096");
  EXPECT_EQ(outcome(resealed(testing::fake_random(5000, 1), [](ByteVec& p) { p.resize(8 + 5000); }),
                    "pw"),
            truncated);
  EXPECT_EQ(outcome(resealed(testing::fake_random(32, 1), set_size(33)), "pw"), truncated);
  EXPECT_EQ(outcome(resealed(testing::fake_random(32, 1), [](ByteVec& p) { p.resize(7); }), "pw"),
            truncated);
  EXPECT_EQ(outcome(resealed(testing::fake_random(32, 1), set_size(20)), "pw"), "ok 20");
}

TEST(Package, ContainerErrors) {
  auto s = testing::agile_encrypt(ByteVec{1}, "pw");
  const ByteVec zip = {'P', 'K', 3, 4, 0, 0, 0, 0};
  struct Case {
    const char* what;
    ByteVec file;
    std::string expected;
  };
  const Case cases[] = {
      {"zip", zip,
       "the encrypted file is damaged (not a readable compound file (not a compound file))"},
      {"no EncryptionInfo", testing::encrypted_file({}, s.package, ""),
       "rights-management encryption isn't supported"},
      {"neither stream", testing::encrypted_file({}, {}, "", ""),
       "the encrypted file is damaged (no EncryptedPackage stream)"},
      {"EncryptedPackage storage",
       cfb::testing::build_cfb({{"EncryptionInfo", 2, s.info}, {"EncryptedPackage", 1, {}}}).bytes,
       "the encrypted file is damaged (no EncryptedPackage stream)"},
      {"EncryptionInfo too large", testing::encrypted_file(ByteVec(1'048'577, 4), s.package),
       "the encrypted file is too large (EncryptionInfo is too large)"},
      {"unreadable stream",
       [&] {
         auto b = cfb::testing::build_cfb(
             {{"EncryptionInfo", 2, s.info}, {"EncryptedPackage", 2, s.package}});
         b.bytes.resize(b.sector_offset(b.mini_start));  // the mini stream is gone
         return b.bytes;
       }(),
       "the encrypted file is damaged (can't read EncryptionInfo (invalid compound file: sector 3 "
       "is "
       "outside the file))"},
      {"damaged descriptor before the password",
       testing::encrypted_file(ByteVec{4, 0, 4, 0, 0, 0, 0, 0, '<', 'x', '/', '>'}, s.package),
       "the encrypted file is damaged (EncryptionInfo has no <encryption> element)"},
  };
  for (const Case& c : cases) EXPECT_EQ(outcome(c.file, nullptr), c.expected) << c.what;
}

TEST(Package, StandardHasNoIntegrityCheck) {
  const ByteVec plain = testing::fake_random(100, 3);
  auto s = testing::standard_encrypt(plain, "pw");
  s.package[8 + 20] ^= 1;  // second block
  SecretBytes pw = secret_from_text("pw");
  auto out = decrypt_ooxml_package(testing::encrypted_file(s.info, s.package), &pw);
  ASSERT_TRUE(out);
  ASSERT_EQ(out->size(), plain.size());
  EXPECT_TRUE(std::equal(plain.begin(), plain.begin() + 16, out->begin()));
  EXPECT_FALSE(std::equal(plain.begin() + 16, plain.begin() + 32, out->begin() + 16));
  EXPECT_TRUE(std::equal(plain.begin() + 32, plain.end(), out->begin() + 32));
}

}  // namespace
}  // namespace vexil::decrypt

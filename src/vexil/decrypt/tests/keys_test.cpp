#include "vexil/decrypt/keys.h"

#include <gtest/gtest.h>

#include <functional>

#include "vexil/decrypt/tests/encryptor.h"

namespace vexil::decrypt {
namespace {

using testing::ByteVec;

std::string hex(Bytes b) {
  static const char* d = "0123456789abcdef";
  std::string out;
  for (std::uint8_t x : b) out += d[x >> 4], out += d[x & 15];
  return out;
}

ByteVec unhex(std::string_view s) {
  ByteVec out;
  for (std::size_t i = 0; i + 1 < s.size(); i += 2)
    out.push_back(std::uint8_t(std::stoi(std::string(s.substr(i, 2)), nullptr, 16)));
  return out;
}

ByteVec text_bytes(std::string_view s) { return ByteVec(s.begin(), s.end()); }

TEST(Keys, DigestsAndHmac) {
  const ByteVec jefe = text_bytes("Jefe");
  const ByteVec msg = text_bytes("what do ya want for nothing?");
  struct Case {
    HashAlgorithm hash;
    const char* hmac;
  };
  const Case cases[] = {
      {HashAlgorithm::Sha1, "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
      {HashAlgorithm::Sha256, "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
      {HashAlgorithm::Sha384,
       "af45d2e376484031617f78d2b58a6b1b9c7ef464f5a01b47e42ec3736322445e8e2240ca5e69e2c78b3239ecfab"
       "21649"},
      {HashAlgorithm::Sha512,
       "164b7a7bfcf819e2e395fbe73b56e0a387bd64222e831fd610270cd7ea2505549758bf75c05a994a6d034f65f8f"
       "0e6"
       "fdcaeab1a34d4a6b4b636e070a38bce737"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hex(hmac_digest(c.hash, jefe, msg).value()), c.hmac);
    EXPECT_EQ(hash_concat(c.hash, {msg}).value().size(), digest_size(c.hash));
  }
  // A key longer than the 128-byte block is hashed first; an empty key is a key.
  EXPECT_EQ(
      hex(hmac_digest(HashAlgorithm::Sha384, ByteVec(131, 0xaa),
                      text_bytes("Test Using Larger Than Block-Size Key - Hash Key First"))
              .value()),
      "4ece084485813e9088d2c63a041bc5b44f9ef1012a2b588f3cd11f05033ac4c60c2ef6ab4030fe8296248df1"
      "63f44952");
  EXPECT_EQ(hex(hmac_digest(HashAlgorithm::Sha256, {}, {}).value()),
            "b613679a0814d9ec772f95d778c35fc5ff1697c493715653c6c712144292c5ad");
  // Parts are concatenated: "ab" + "c" is SHA-1("abc").
  EXPECT_EQ(hex(hash_concat(HashAlgorithm::Sha1, {text_bytes("ab"), text_bytes("c")}).value()),
            "a9993e364706816aba3e25717850c26c9cd0d89d");
}

TEST(Keys, PasswordHash) {
  const ByteVec salt = testing::fake_random(16, 9);
  const SecretBytes pw = password_utf16le(secret_from_text("p\xF0\x9D\x84\x9E"));  // p𝄞
  EXPECT_EQ(hex(pw), "700034d81edd");
  // Spin count 0 leaves H0 = H(salt + password).
  EXPECT_EQ(iterate_password_hash(HashAlgorithm::Sha1, salt, pw, 0).value(),
            hash_concat(HashAlgorithm::Sha1, {salt, pw}).value());
  // One round: H(LE32(0) + H0).
  const ByteVec zero = {0, 0, 0, 0};
  EXPECT_EQ(iterate_password_hash(HashAlgorithm::Sha256, salt, pw, 1).value(),
            hash_concat(HashAlgorithm::Sha256,
                        {zero, hash_concat(HashAlgorithm::Sha256, {salt, pw}).value()})
                .value());
}

TEST(Keys, FittingKeysAndIvs) {
  const ByteVec h = testing::fake_random(64, 1);
  const ByteVec bk(kHmacKeyBlock.begin(), kHmacKeyBlock.end());
  const SecretBytes full512 = hash_concat(HashAlgorithm::Sha512, {h, bk}).value();
  const SecretBytes cut = derive_agile_key(HashAlgorithm::Sha512, h, bk, 16).value();
  EXPECT_EQ(ByteVec(cut.begin(), cut.end()), ByteVec(full512.begin(), full512.begin() + 16));

  const SecretBytes full1 = hash_concat(HashAlgorithm::Sha1, {h, bk}).value();
  ByteVec padded(full1.begin(), full1.end());
  padded.resize(32, 0x36);
  const SecretBytes key = derive_agile_key(HashAlgorithm::Sha1, h, bk, 32).value();
  EXPECT_EQ(ByteVec(key.begin(), key.end()), padded);

  const ByteVec salt8 = testing::fake_random(8, 2);
  ByteVec iv8 = salt8;
  iv8.resize(16, 0x36);
  EXPECT_EQ(derive_agile_iv(HashAlgorithm::Sha1, salt8, std::nullopt, 16).value(), iv8);
  const ByteVec salt20 = testing::fake_random(20, 3);
  EXPECT_EQ(derive_agile_iv(HashAlgorithm::Sha1, salt20, std::nullopt, 16).value(),
            ByteVec(salt20.begin(), salt20.begin() + 16));

  // Standard: AES-128 takes 16 of the 40 derived bytes, AES-256 32.
  const SecretBytes k256 = derive_standard_key(ByteVec{0x61, 0}, salt20, 32).value();
  const SecretBytes k128 = derive_standard_key(ByteVec{0x61, 0}, salt20, 16).value();
  ASSERT_EQ(k256.size(), 32u);
  EXPECT_EQ(ByteVec(k128.begin(), k128.end()), ByteVec(k256.begin(), k256.begin() + 16));
}

TEST(Keys, Aes) {
  // FIPS-197 appendix C, decrypted as one ECB block each.
  const ByteVec plain = unhex("00112233445566778899aabbccddeeff");
  struct Case {
    std::size_t key_len;
    const char* cipher;
  };
  const Case cases[] = {{16, "69c4e0d86a7b0430d8cdb78070b4c55a"},
                        {24, "dda97ca4864cdfe06eaf70a0ec0d7191"},
                        {32, "8ea2b7ca516745bfeafc49904b496089"}};
  for (const Case& c : cases) {
    ByteVec key(c.key_len);
    for (std::size_t i = 0; i < key.size(); ++i) key[i] = std::uint8_t(i);
    auto out = aes_ecb_decrypt(key, unhex(c.cipher));
    ASSERT_TRUE(out);
    EXPECT_EQ(ByteVec(out->begin(), out->end()), plain);
    auto schedule = aes_key_schedule(key);
    ASSERT_TRUE(schedule);
    ByteVec block = unhex(c.cipher);
    aes_decrypt_block(*schedule, std::span<std::uint8_t, 16>(block.data(), 16));
    EXPECT_EQ(block, plain);
  }

  // CBC: each block XORs the previous ciphertext block; round trip through the encryptor.
  const ByteVec key(16, 7), iv = testing::fake_random(16, 4), data = testing::fake_random(48, 5);
  const ByteVec enc = testing::aes_encrypt(key, &iv, data);
  auto dec = aes_cbc_decrypt(key, iv, enc);
  ASSERT_TRUE(dec);
  EXPECT_EQ(ByteVec(dec->begin(), dec->end()), data);
  EXPECT_EQ(aes_cbc_decrypt(key, iv, {})->size(), 0u);

  struct ErrorCase {
    std::size_t key_len, iv_len, data_len;
    const char* expected;
  };
  const ErrorCase errors[] = {
      {16, 8, 16, "bad initialization vector"},
      {16, 8, 17, "encrypted data isn't a whole number of blocks"},
      {16, 16, 15, "encrypted data isn't a whole number of blocks"},
      {20, 8, 17, "unsupported AES key length 160 bits"},
  };
  for (const ErrorCase& e : errors) {
    auto r = aes_cbc_decrypt(ByteVec(e.key_len), ByteVec(e.iv_len), ByteVec(e.data_len));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), damaged(e.expected));
  }
  EXPECT_EQ(aes_ecb_decrypt(ByteVec(16), ByteVec(17)).error(),
            damaged("encrypted data isn't a whole number of blocks"));
}

AgileEncryptionInfo agile_info(const testing::AgileOptions& o = {}) {
  auto s = testing::agile_encrypt(ByteVec{1, 2, 3}, "Passw\xC3\xB6rd", o);
  return std::get<AgileEncryptionInfo>(read_encryption_info(s.info).value());
}

std::string unlock_text(const AgileEncryptionInfo& info, const char* password) {
  SecretBytes pw = secret_from_text(password ? password : "");
  auto key = unlock_agile_key(info, password ? &pw : nullptr);
  return key ? hex(*key) : format_decrypt_error(key.error());
}

TEST(Keys, UnlockAgile) {
  const std::string right = hex(testing::fake_random(32, 1));
  const AgileEncryptionInfo info = agile_info();
  EXPECT_EQ(unlock_text(info, "Passw\xC3\xB6rd"), right);
  EXPECT_EQ(unlock_text(info, "Passw\xC3\xB6rD"), "the password is incorrect");
  EXPECT_EQ(unlock_text(info, ""), "the password is incorrect");
  EXPECT_EQ(unlock_text(info, nullptr), "a password is required");

  testing::AgileOptions sha1;
  sha1.hash = HashAlgorithm::Sha1;
  sha1.key_bits = 128;
  sha1.spin_count = 0;
  EXPECT_EQ(unlock_text(agile_info(sha1), "Passw\xC3\xB6rd"), hex(testing::fake_random(16, 1)));

  struct Case {
    const char* what;
    std::function<void(AgileEncryptionInfo&)> damage;
    std::string expected;
  };
  const Case cases[] = {
      {"verifier input of 15 bytes", [](auto& i) { i.encrypted_verifier_hash_input.resize(15); },
       "the encrypted file is damaged (encrypted data isn't a whole number of blocks)"},
      {"verifier shorter than the salt", [](auto& i) { i.password_key.salt_size = 32; },
       "the encrypted file is damaged (the password verifier is too short)"},
      {"verifier hash shorter than the digest",
       [](auto& i) { i.encrypted_verifier_hash_value.resize(48); },
       "the encrypted file is damaged (the password verifier hash is too short)"},
      {"key value shorter than keyData's key", [](auto& i) { i.encrypted_key_value.resize(16); },
       "the encrypted file is damaged (the encrypted key is too short)"},
  };
  for (const Case& c : cases) {
    AgileEncryptionInfo damaged_info = info;
    c.damage(damaged_info);
    EXPECT_EQ(unlock_text(damaged_info, "Passw\xC3\xB6rd"), c.expected) << c.what;
  }
}

// A library that cannot do what is asked (here: a digest it does not provide) gives an error
// value; the process goes on.
TEST(Keys, LibraryFailuresAreErrors) {
  const auto missing = static_cast<HashAlgorithm>(9);
  const ByteVec data = {1, 2, 3};
  const std::string text = "the cryptographic library failed (the digest is not available)";
  auto shown = [](const auto& r) {
    return r ? std::string("ok") : format_decrypt_error(r.error());
  };
  EXPECT_EQ(shown(hash_concat(missing, {data})), text);
  EXPECT_EQ(shown(hmac_digest(missing, data, data)), text);
  EXPECT_EQ(shown(iterate_password_hash(missing, data, data, 3)), text);
  EXPECT_EQ(shown(derive_agile_key(missing, data, kHmacKeyBlock, 16)), text);
  EXPECT_EQ(shown(derive_agile_iv(missing, data, Bytes(kHmacKeyBlock), 16)), text);
  // Without a block key the IV is the salt itself: no digest is needed.
  EXPECT_EQ(shown(derive_agile_iv(missing, data, std::nullopt, 16)), "ok");
  AgileEncryptionInfo info = agile_info();
  info.password_key.hash = missing;
  EXPECT_EQ(unlock_text(info, "Passw\xC3\xB6rd"), text);
}

TEST(Keys, UnlockStandard) {
  for (unsigned bits : {128u, 256u}) {
    auto s = testing::standard_encrypt(ByteVec{1}, "secret", bits);
    auto info = std::get<StandardEncryptionInfo>(read_encryption_info(s.info).value());
    SecretBytes right = secret_from_text("secret"), wrong = secret_from_text("Secret");
    auto key = unlock_standard_key(info, &right);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->size(), bits / 8);
    EXPECT_EQ(unlock_standard_key(info, &wrong).error().kind,
              DecryptError::Kind::PasswordIncorrect);
    EXPECT_EQ(unlock_standard_key(info, nullptr).error().kind,
              DecryptError::Kind::PasswordRequired);
  }
}

}  // namespace
}  // namespace vexil::decrypt

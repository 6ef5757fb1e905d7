#include "vexil/xls/decryption.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <fstream>
#include <iterator>

#include "vexil/xls/globals.h"
#include "vexil/xls/tests/biff_builder.h"

namespace vexil::xls {
namespace {

using namespace testing;

// An encryptor written apart from the reader: one-shot digests and a textbook RC4.
Buf digest(const char* name, const Buf& data) {
  Buf out(EVP_MAX_MD_SIZE);
  unsigned int n = 0;
  EVP_Digest(data.data(), data.size(), out.data(), &n, EVP_get_digestbyname(name), nullptr);
  out.resize(n);
  return out;
}

Buf utf16(const std::string& ascii) {
  Buf out;
  for (char ch : ascii) add16(out, std::uint8_t(ch));
  return out;
}

Buf rc4_stream(const Buf& key, std::size_t n) {
  std::uint8_t s[256];
  for (int i = 0; i < 256; ++i) s[i] = std::uint8_t(i);
  for (int i = 0, j = 0; i < 256; ++i) {
    j = (j + s[i] + key[std::size_t(i) % key.size()]) & 0xFF;
    std::swap(s[i], s[j]);
  }
  Buf out;
  for (int i = 0, j = 0; out.size() < n;) {
    i = (i + 1) & 0xFF;
    j = (j + s[i]) & 0xFF;
    std::swap(s[i], s[j]);
    out.push_back(s[(s[i] + s[j]) & 0xFF]);
  }
  return out;
}

struct Scheme {
  bool cryptoapi = false;
  Buf key;  // RC4: 5 bytes; CryptoAPI: H0
  std::uint32_t bits = 40;
  Buf block_key(std::uint32_t b) const {
    Buf in = key;
    add32(in, b);
    if (!cryptoapi) return digest("MD5", in);
    Buf d = digest("SHA1", in);
    d.resize(bits / 8);
    if (bits == 40) d.resize(16, 0);
    return d;
  }
};

const Buf kSalt{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
const Buf kVerifier{9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6};

Buf rc4_filepass(const std::string& password, Scheme& scheme) {
  const Buf h0 = digest("MD5", utf16(password));
  Buf buffer;
  for (int i = 0; i < 16; ++i) {
    buffer.insert(buffer.end(), h0.begin(), h0.begin() + 5);
    add_bytes(buffer, kSalt);
  }
  scheme.key = digest("MD5", buffer);
  scheme.key.resize(5);
  Buf plain = cat({kVerifier, digest("MD5", kVerifier)});
  const Buf ks = rc4_stream(scheme.block_key(0), plain.size());
  for (std::size_t i = 0; i < plain.size(); ++i) plain[i] ^= ks[i];
  Buf body;
  add16(body, 1);
  add16(body, 1);
  add16(body, 1);
  add_bytes(body, kSalt);
  add_bytes(body, plain);
  return body;
}

Buf cryptoapi_filepass(const std::string& password, Scheme& scheme, std::uint32_t key_bits,
                       std::uint32_t header_size = 32) {
  scheme.cryptoapi = true;
  scheme.key = digest("SHA1", cat({kSalt, utf16(password)}));
  scheme.bits = key_bits == 0 ? 40 : key_bits;
  Buf plain = cat({kVerifier, digest("SHA1", kVerifier)});
  if (scheme.bits >= 40 && scheme.bits <= 128) {
    const Buf ks = rc4_stream(scheme.block_key(0), plain.size());
    for (std::size_t i = 0; i < plain.size(); ++i) plain[i] ^= ks[i];
  }
  Buf body;
  add16(body, 1);
  add16(body, 2);
  add16(body, 2);
  add32(body, 0x04);
  add32(body, header_size);
  Buf header(header_size, 0);
  if (header_size >= 20) {
    header[8] = 0x01, header[9] = 0x68;    // RC4
    header[12] = 0x04, header[13] = 0x80;  // SHA-1
    for (int i = 0; i < 4; ++i) header[16 + std::size_t(i)] = std::uint8_t(key_bits >> (8 * i));
  }
  add_bytes(body, header);
  add32(body, 16);
  add_bytes(body, kSalt);
  add_bytes(body, Buf(plain.begin(), plain.begin() + 16));
  add32(body, 20);
  add_bytes(body, Buf(plain.begin() + 16, plain.end()));
  return body;
}

// The stream encrypted as the format says: bodies XORed by absolute offset, BOF, FilePass and
// the first 4 bytes of BOUNDSHEET kept.
Buf encrypt(Buf stream, const Scheme& scheme) {
  std::size_t at = 0;
  while (at + 4 <= stream.size()) {
    const std::uint16_t id = std::uint16_t(stream[at] | stream[at + 1] << 8);
    const std::size_t size = std::size_t(stream[at + 2] | stream[at + 3] << 8);
    std::size_t keep = (id == 0x0809 || id == 0x002F) ? size : id == 0x0085 ? 4 : 0;
    for (std::size_t o = at + 4 + keep; o < at + 4 + size; ++o) {
      const Buf ks = rc4_stream(scheme.block_key(std::uint32_t(o / 1024)), o % 1024 + 1);
      stream[o] ^= ks.back();
    }
    at += 4 + size;
  }
  return stream;
}

Buf plain_book(const Buf& filepass) {
  Buf cells;
  for (int i = 0; i < 120; ++i) add_bytes(cells, number(std::uint16_t(i), 0, i));
  add_bytes(cells, label(200, 1, "secret text"));
  return workbook(rec(0x002F, filepass), {{"Hidden name", cells}});
}

TEST(XlsDecryption, DefaultPasswordOpensAndOthersAreRefused) {
  Scheme scheme;
  const Buf stream =
      encrypt(plain_book(rc4_filepass(XlsReadLimits{}.default_password, scheme)), scheme);
  XlsReadLimits limits;
  auto wb = xls_read_workbook(stream, std::nullopt, limits);
  ASSERT_TRUE(wb) << format_xls_error(wb.error());
  EXPECT_EQ(wb->sheets[0].name, "Hidden name");
  EXPECT_EQ(wb->sheets[0].cells.size(), 121u);
  EXPECT_EQ(std::get<base::SharedText>(wb->sheets[0].cells.back().value), "secret text");

  Scheme own;
  const Buf own_stream = encrypt(plain_book(rc4_filepass("password1", own)), own);
  EXPECT_EQ(format_xls_error(xls_read_workbook(own_stream, std::nullopt, limits).error()),
            "the workbook is password-protected (encrypted)");
  EXPECT_EQ(format_xls_error(xls_read_workbook(own_stream, "wrong", limits).error()),
            "the password is not the workbook's");
  Buf copy = own_stream;
  EXPECT_FALSE(xls_decrypt_workbook_stream(copy, "wrong"));
  EXPECT_EQ(copy, own_stream);
}

TEST(XlsDecryption, CryptoApiKeySizesAndHeaders) {
  struct Case {
    std::uint32_t bits;
    std::uint32_t header;
    std::string outcome;
  };
  const Case cases[] = {
      {0, 32, "ok 40"},
      {56, 32, "ok 56"},
      {128, 32, "ok 128"},
      {36, 32, "the workbook uses RC4 CryptoAPI with a 36-bit key encryption, which is not read"},
      {136, 32, "the workbook uses RC4 CryptoAPI with a 136-bit key encryption, which is not read"},
      {40, 24,
       "not a readable 97-2003 binary workbook: the encryption record is damaged: "
       "EncryptionHeader too short"},
  };
  for (const Case& c : cases) {
    Scheme scheme;
    const Buf stream =
        encrypt(plain_book(cryptoapi_filepass("pw", scheme, c.bits, c.header)), scheme);
    XlsReadLimits limits;
    auto wb = xls_read_workbook(stream, "pw", limits);
    std::string got = wb ? "ok " + std::to_string(scheme.bits) : format_xls_error(wb.error());
    if (wb) {
      EXPECT_EQ(wb->sheets[0].cells.size(), 121u);
    }
    EXPECT_EQ(got, c.outcome);
  }
}

TEST(XlsDecryption, RefusedSchemes) {
  struct Case {
    Buf body;
    std::string text;
  };
  Buf xor_body;
  add16(xor_body, 0);
  add16(xor_body, 0x1234);
  add16(xor_body, 0x5678);
  Buf unknown{2, 0};
  Buf v12{1, 0, 1, 0, 2, 0};
  v12.resize(60, 0);
  Buf v52{1, 0, 5, 0, 2, 0};
  Scheme scheme;
  Buf aes = cryptoapi_filepass("pw", scheme, 128);
  aes[6] |= 0x20;
  Buf hash = cryptoapi_filepass("pw", scheme, 128);
  hash[26] = 0x03;
  const Case cases[] = {
      {xor_body, "the workbook uses XOR obfuscation encryption, which is not read"},
      {unknown,
       "not a readable 97-2003 binary workbook: the encryption record is damaged: unknown "
       "encryption type 2"},
      {v12, "the workbook uses version 1.2 encryption, which is not read"},
      {v52, "the workbook uses version 5.2 encryption, which is not read"},
      {aes, "the workbook uses CryptoAPI AES encryption, which is not read"},
      {hash, "the workbook uses RC4 CryptoAPI with hash 0x8003 encryption, which is not read"},
      {Buf{1, 0, 1, 0, 1, 0},
       "not a readable 97-2003 binary workbook: the encryption record is "
       "damaged: truncated FilePass record"},
  };
  for (const Case& c : cases) {
    XlsReadLimits limits;
    auto wb = xls_read_workbook(plain_book(c.body), "pw", limits);
    ASSERT_FALSE(wb) << c.text;
    EXPECT_EQ(format_xls_error(wb.error()), c.text);
  }
  // A FilePass record running past the end of the stream is no encryption at all.
  Buf cut = cat({bof(0x0600, 0x0005), Buf{0x2F, 0x00, 0x40, 0x00, 1, 0}});
  EXPECT_FALSE(xls_find_filepass(cut));
}

TEST(XlsDecryption, FileSavedWithAPasswordByLibreOffice) {
  std::ifstream in(TBX_TEST_DATA "/xls/lo_encrypted.xls", std::ios::binary);
  const Buf file{std::istreambuf_iterator<char>(in), {}};
  auto stream = xls_open(file);
  ASSERT_TRUE(stream);
  XlsReadLimits limits;
  EXPECT_EQ(xls_read_workbook(*stream, std::nullopt, limits).error().kind,
            XlsError::Kind::Encrypted);
  auto wb = xls_read_workbook(*stream, "secret", limits);
  ASSERT_TRUE(wb) << format_xls_error(wb.error());
  ASSERT_EQ(wb->sheets.size(), 2u);
  EXPECT_EQ(*xls_find_cell(wb->sheets[0], 3, 4)->formula, "Other!A1+1");
  EXPECT_EQ(std::get<base::SharedText>(xls_find_cell(wb->sheets[0], 0, 0)->value), "Item");
}

}  // namespace
}  // namespace vexil::xls

#pragma once
// One fetched digest and one context, reused across many hashes (the password loop, the IV of
// every package segment).

#include <openssl/evp.h>

#include <cstdint>
#include <span>

#include "vexil/decrypt/error.h"
#include "vexil/decrypt/info.h"
#include "vexil/decrypt/keys.h"

namespace vexil::decrypt::detail {

class Hasher {
 public:
  explicit Hasher(HashAlgorithm hash);
  Hasher(const Hasher&) = delete;
  Hasher& operator=(const Hasher&) = delete;
  ~Hasher();

  // Every step fails with CryptoFailed when libcrypto refuses it (no digest, no memory).
  Status begin();
  Status update(std::span<const std::uint8_t> part);
  // `out` holds the digest size.
  Status finish(std::uint8_t* out);

 private:
  EVP_MD* md_;
  EVP_MD_CTX* ctx_;
};

// Nothing when `ok`, else CryptoFailed naming `step`.
Status check(bool ok, const char* step);
// The libcrypto name of the digest; null for a value outside the enumeration.
const char* hash_name(HashAlgorithm hash);

}  // namespace vexil::decrypt::detail

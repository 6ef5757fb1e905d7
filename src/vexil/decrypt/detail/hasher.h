#pragma once
// One fetched digest and one context, reused across many hashes (the password loop, the IV of
// every package segment).

#include <openssl/evp.h>

#include <cstdint>
#include <span>

#include "vexil/decrypt/info.h"

namespace vexil::decrypt::detail {

class Hasher {
 public:
  explicit Hasher(HashAlgorithm hash);
  Hasher(const Hasher&) = delete;
  Hasher& operator=(const Hasher&) = delete;
  ~Hasher();

  void begin();
  void update(std::span<const std::uint8_t> part);
  // `out` holds the digest size.
  void finish(std::uint8_t* out);

 private:
  EVP_MD* md_;
  EVP_MD_CTX* ctx_;
};

// A failing libcrypto call here means it could not allocate: fatal, like running out of memory.
void require(bool ok);
// The libcrypto name of the digest.
const char* hash_name(HashAlgorithm hash);

}  // namespace vexil::decrypt::detail

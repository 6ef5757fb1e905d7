// Opening a password-protected package: the password hash (100,000 SHA-512 rounds, what Office
// writes, and 10,000,000, the most a file may ask for) and the HMAC check plus segment
// decryption of a 64 MB agile package (MB/s in the bytes_per_second counter).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "vexil/decrypt/keys.h"
#include "vexil/decrypt/package.h"
#include "vexil/decrypt/tests/encryptor.h"

namespace {

using namespace vexil::decrypt;

void BM_PasswordHash(benchmark::State& state) {
  const auto salt = testing::fake_random(16, 1);
  const SecretBytes pw = password_utf16le(secret_from_text("correct horse"));
  for (auto _ : state)
    benchmark::DoNotOptimize(iterate_password_hash(HashAlgorithm::Sha512, salt, pw,
                                                   static_cast<std::uint32_t>(state.range(0)))
                                 .value());
}
BENCHMARK(BM_PasswordHash)->Arg(100'000)->Arg(10'000'000)->Unit(benchmark::kMillisecond);

void BM_DecryptPackage(benchmark::State& state) {
  testing::AgileOptions options;
  options.spin_count = 0;  // measure the package, not the password
  const auto plain = testing::fake_random(64 << 20, 3);
  const auto streams = testing::agile_encrypt(plain, "pw", options);
  const SecretBytes pw = secret_from_text("pw");
  for (auto _ : state) {
    auto out = decrypt_encrypted_package(streams.info, streams.package, &pw);
    if (!out || out->size() != plain.size()) state.SkipWithError("decryption failed");
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(plain.size()));
}
BENCHMARK(BM_DecryptPackage)->Unit(benchmark::kMillisecond);

}  // namespace

#pragma once
// FilePass record decryption: RC4 (MD5 key derivation) and RC4 CryptoAPI (SHA-1), checked against
// the verifier before a byte changes, then the whole Workbook stream decrypted in place. Keys,
// passwords and the RC4 state live in wiped memory; no error text holds a password.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "vexil/decrypt/secret.h"

namespace vexil::xls {

struct FilePassError {
  enum class Kind : std::uint8_t { WrongPassword, Unsupported, Damaged };
  Kind kind = Kind::Damaged;
  std::string text;  // Unsupported: the scheme; Damaged: the fault
  friend bool operator==(const FilePassError&, const FilePassError&) = default;
};

struct Rc4KeyMaterial {
  bool cryptoapi = false;
  decrypt::SecretBytes key;  // RC4: 5 bytes of H1; CryptoAPI: the 20-byte H0
  std::uint32_t key_bits = 40;
};

// RC4 with its permutation wiped on destruction.
class Rc4State {
 public:
  Rc4State() = default;
  Rc4State(const Rc4State&) = delete;
  Rc4State& operator=(const Rc4State&) = delete;
  ~Rc4State();
  void schedule(std::span<const std::uint8_t> key);
  std::uint8_t next();
  void apply(std::span<std::uint8_t> data);

 private:
  std::array<std::uint8_t, 256> s_{};
  std::uint8_t i_ = 0, j_ = 0;
};

// The FilePass record's body within the globals (up to the first EOF), if any.
std::optional<std::span<const std::uint8_t>> xls_find_filepass(
    std::span<const std::uint8_t> stream);

std::expected<Rc4KeyMaterial, FilePassError> xls_check_rc4_password(
    std::span<const std::uint8_t> body, std::string_view password);
std::expected<Rc4KeyMaterial, FilePassError> xls_check_cryptoapi_password(
    std::span<const std::uint8_t> body, std::string_view password);
// Checks `password` (UTF-8) and decrypts the stream in place; on failure it is unchanged.
std::expected<void, FilePassError> xls_decrypt_workbook_stream(std::span<std::uint8_t> stream,
                                                               std::string_view password);
// The generator keyed for one 1024-byte block.
void xls_rc4_block_state(const Rc4KeyMaterial& key, std::uint32_t block, Rc4State& out);

}  // namespace vexil::xls

#pragma once
// The error of every step of package decryption, with its display texts.

#include <string>

namespace vexil::decrypt {

struct DecryptError {
  enum class Kind {
    PasswordRequired,
    PasswordIncorrect,
    EncryptionUnsupported,
    DamagedFile,
    FileTooLarge,
    // The cryptographic library refused a call (it could not allocate, or lacks an algorithm):
    // the file may be fine, and the application must go on.
    CryptoFailed
  };
  Kind kind = Kind::DamagedFile;
  std::string text;  // the scheme, the fault or the stream; empty for the password kinds

  friend bool operator==(const DecryptError&, const DecryptError&) = default;
};

inline DecryptError damaged(std::string text) {
  return {DecryptError::Kind::DamagedFile, std::move(text)};
}
inline DecryptError unsupported(std::string text) {
  return {DecryptError::Kind::EncryptionUnsupported, std::move(text)};
}
// `step` names the operation that failed, never any key material.
inline DecryptError crypto_failed(std::string step) {
  return {DecryptError::Kind::CryptoFailed, std::move(step)};
}

// "a password is required", "the password is incorrect", "{} encryption isn't supported",
// "the encrypted file is damaged ({})", "the encrypted file is too large ({})",
// "the cryptographic library failed ({})".
void format_decrypt_error(const DecryptError& error, std::string& sink);
std::string format_decrypt_error(const DecryptError& error);

}  // namespace vexil::decrypt

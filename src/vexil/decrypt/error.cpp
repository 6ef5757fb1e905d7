#include "vexil/decrypt/error.h"

namespace vexil::decrypt {

void format_decrypt_error(const DecryptError& error, std::string& sink) {
  switch (error.kind) {
    case DecryptError::Kind::PasswordRequired:
      sink += "a password is required";
      return;
    case DecryptError::Kind::PasswordIncorrect:
      sink += "the password is incorrect";
      return;
    case DecryptError::Kind::EncryptionUnsupported:
      sink += error.text;
      sink += " encryption isn't supported";
      return;
    case DecryptError::Kind::DamagedFile:
      sink += "the encrypted file is damaged (";
      sink += error.text;
      sink += ')';
      return;
    case DecryptError::Kind::FileTooLarge:
      sink += "the encrypted file is too large (";
      sink += error.text;
      sink += ')';
      return;
    case DecryptError::Kind::CryptoFailed:
      sink += "the cryptographic library failed (";
      sink += error.text;
      sink += ')';
      return;
  }
}

std::string format_decrypt_error(const DecryptError& error) {
  std::string out;
  format_decrypt_error(error, out);
  return out;
}

}  // namespace vexil::decrypt

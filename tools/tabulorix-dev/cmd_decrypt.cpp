// decrypt --password P IN OUT: writes the plain package of a password-protected OOXML file.

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dev_command.h"
#include "vexil/decrypt/package.h"

namespace tabulorix::dev {
namespace {

int run_decrypt(std::span<const std::string_view> args) {
  std::optional<vexil::decrypt::SecretBytes> password;
  std::vector<std::string_view> files;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--password" && i + 1 < args.size()) {
      password = vexil::decrypt::secret_from_text(args[++i]);
    } else {
      files.push_back(args[i]);
    }
  }
  if (files.size() != 2) {
    std::fprintf(stderr, "usage: tabulorix-dev decrypt [--password P] IN OUT\n");
    return 2;
  }
  std::ifstream in{std::string(files[0]), std::ios::binary};
  if (!in) {
    std::fprintf(stderr, "decrypt: can't read %.*s\n", int(files[0].size()), files[0].data());
    return 1;
  }
  std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  auto plain = vexil::decrypt::decrypt_ooxml_package(bytes, password ? &*password : nullptr);
  if (!plain) {
    std::string text = vexil::decrypt::format_decrypt_error(plain.error());
    std::fprintf(stderr, "decrypt: %s\n", text.c_str());
    return 1;
  }
  std::ofstream out{std::string(files[1]), std::ios::binary | std::ios::trunc};
  out.write(reinterpret_cast<const char*>(plain->data()), std::streamsize(plain->size()));
  if (!out.flush()) {
    std::fprintf(stderr, "decrypt: can't write %.*s\n", int(files[1].size()), files[1].data());
    return 1;
  }
  return 0;
}

TBX_DEV_COMMAND("decrypt",
                "[--password P] IN OUT  write the plain package of a password-protected OOXML file",
                run_decrypt);

}  // namespace
}  // namespace tabulorix::dev

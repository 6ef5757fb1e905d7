// tabulorix-dev: diagnosis and scripted checks of the libraries. Not a product feature.

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "dev_command.h"

namespace tabulorix::dev {
namespace {

std::map<std::string_view, CommandInfo>& commands() {
  static std::map<std::string_view, CommandInfo> m;
  return m;
}

void usage() {
  std::fprintf(stderr, "usage: tabulorix-dev COMMAND [ARGS...]\n       tabulorix-dev --version\n\n");
  for (const auto& [name, info] : commands())
    std::fprintf(stderr, "  %.*s %.*s\n", int(name.size()), name.data(), int(info.usage.size()),
                 info.usage.data());
}

}  // namespace

bool register_command(const CommandInfo& info) {
  commands()[info.name] = info;
  return true;
}

}  // namespace tabulorix::dev

int main(int argc, char** argv) {
  using namespace tabulorix::dev;
  if (argc < 2) {
    usage();
    return 2;
  }
  std::string_view cmd = argv[1];
  if (cmd == "--version") {
    std::printf("tabulorix-dev %s\n", TBX_VERSION);
    return 0;
  }
  if (cmd == "--help" || cmd == "-h") {
    usage();
    return 0;
  }
  auto it = commands().find(cmd);
  if (it == commands().end()) {
    std::fprintf(stderr, "tabulorix-dev: unknown command `%s`\n", argv[1]);
    usage();
    return 2;
  }
  std::vector<std::string_view> args(argv + 2, argv + argc);
  return it->second.run(args);
}

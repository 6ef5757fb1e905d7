// tabulorix-dev zoom-step PERCENT up|down: prints the zoom stop one wheel notch away.
#include <charconv>
#include <cstdio>
#include <span>
#include <string_view>

#include "dev_command.h"
#include "tabulorix/interface/grid/zoom.h"

namespace tabulorix::dev {
namespace {

int run(std::span<const std::string_view> args) {
  unsigned percent = 0;
  if (args.size() != 2 || (args[1] != "up" && args[1] != "down") ||
      std::from_chars(args[0].data(), args[0].data() + args[0].size(), percent).ec != std::errc{} ||
      percent > 65535) {
    std::fputs("usage: tabulorix-dev zoom-step PERCENT up|down\n", stderr);
    return 2;
  }
  std::printf("%u\n", unsigned(interface::grid::next_zoom_preset(
                          static_cast<std::uint16_t>(percent), args[1] == "up")));
  return 0;
}

TBX_DEV_COMMAND("zoom-step", "PERCENT up|down", run);

}  // namespace
}  // namespace tabulorix::dev

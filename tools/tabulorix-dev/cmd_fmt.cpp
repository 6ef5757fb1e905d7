// tabulorix-dev fmt CODE VALUE [--1904]: the display text of VALUE (read as typed into a cell)
// under the number format CODE, then the colour of the section used, then the fill, if any.
#include <cstdio>
#include <string>

#include "base/utf8.h"
#include "dev_command.h"
#include "tabulorix/core/input.h"
#include "tabulorix/numfmt/format_value.h"

namespace tabulorix::dev {
namespace {

std::string color_name(const numfmt::FormattedText& f) {
  static constexpr const char* kNames[] = {"black",   "blue", "cyan",  "green",
                                           "magenta", "red",  "white", "yellow"};
  if (f.color == numfmt::kNoColor) return "none";
  if (f.color < 8) return kNames[f.color];
  return "color " + std::to_string(f.color_index);
}

int run_fmt(std::span<const std::string_view> args) {
  bool date1904 = false;
  std::vector<std::string_view> positional;
  for (std::string_view a : args) {
    if (a == "--1904")
      date1904 = true;
    else
      positional.push_back(a);
  }
  if (positional.size() != 2) {
    std::fprintf(stderr, "usage: tabulorix-dev fmt CODE VALUE [--1904]\n");
    return 2;
  }
  const auto format = numfmt::parse_number_format(positional[0]);
  const core::Value value = core::value_from_input_text(positional[1], date1904).value;
  const numfmt::FormattedText f = numfmt::format_cell_value(value, format, date1904);
  std::printf("%s\n%s\n", f.text.c_str(), color_name(f).c_str());
  if (f.fill_char) {
    std::string fill;
    base::utf8_append(fill, *f.fill_char);
    std::printf("fill %s at byte %u\n", fill.c_str(), f.fill_at);
  }
  if (format->invalid) std::printf("(invalid code: shown as General)\n");
  return 0;
}

}  // namespace

TBX_DEV_COMMAND("fmt",
                "CODE VALUE [--1904]   display text and colour of VALUE under a number format",
                run_fmt);

}  // namespace tabulorix::dev

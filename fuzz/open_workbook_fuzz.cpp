// Opens arbitrary bytes the way the open command does, under a file name chosen by the first
// byte, so every reader the content or the extension leads to is reached, with the finishing
// passes after it.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "tabulorix/files/open.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static constexpr std::string_view kNames[] = {"x",     "x.xlsx", "x.xls",  "x.xlsb", "x.ods",
                                                "x.csv", "x.tsv",  "x.json", "x.html", "x.slk"};
  if (size < 1) return 0;
  const std::string_view name = kNames[data[0] % std::size(kNames)];
  const bool as_text = (data[0] & 0x80) != 0;
  (void)tabulorix::files::open_workbook_file_bytes(
      name, std::span<const std::uint8_t>(data + 1, size - 1), nullptr, as_text);
  return 0;
}

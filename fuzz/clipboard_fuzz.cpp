// Pasted clipboard text on arbitrary bytes: the tab-separated reader and the HTML flavour read
// beside it. No crash, no hang; fields never grow past the text, the HTML grid stays in its caps.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "tabulorix/engine/commands/clipboard/tsv.h"
#include "tabulorix/files/html_table.h"

using namespace tabulorix;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // The first NUL splits the text from its HTML flavour.
  const std::size_t split = bytes.find('\0');
  const std::string_view text = bytes.substr(0, split);
  const std::string_view html = split == std::string_view::npos ? bytes : bytes.substr(split + 1);

  std::size_t bytes_in_fields = 0;
  for (const auto& row : engine::parse_tab_separated(text))
    for (const auto& field : row) bytes_in_fields += field.size();
  // Re-reading a failed quote adds at most the quote itself back to each field.
  if (bytes_in_fields > 2 * text.size()) std::abort();

  const auto table = files::read_html_table(html, 50, 40);
  if (table.rows.size() > 50) std::abort();
  for (const auto& row : table.rows)
    if (row.size() > 40) std::abort();
  return 0;
}

#include "tabulorix/engine/commands/edit/word_list.h"

#include <fstream>
#include <optional>

#include "base/unicode.h"
#include "base/utf8.h"

namespace tabulorix::engine {
namespace {

std::optional<std::string> read_utf8_file(std::string_view path) {
  std::ifstream in{std::string(path), std::ios::binary};
  if (!in) return std::nullopt;
  std::string bytes;
  char buffer[1 << 16];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    if (bytes.size() + std::size_t(in.gcount()) > kMaxWordListBytes) return std::nullopt;
    bytes.append(buffer, std::size_t(in.gcount()));
  }
  if (in.bad() || !base::utf8_is_valid(bytes)) return std::nullopt;
  return bytes;
}

}  // namespace

std::span<const std::string_view> system_word_list_paths() {
  static constexpr std::string_view kPaths[] = {"/usr/share/dict/words",
                                                "/usr/share/dict/american-english",
                                                "/usr/share/dict/british-english"};
  return kPaths;
}

SystemWordList load_word_list(std::span<const std::string_view> candidates) {
  SystemWordList words;
  for (std::string_view path : candidates) {
    std::optional<std::string> text = read_utf8_file(path);
    if (!text) continue;
    std::string_view rest = *text;
    for (std::size_t lines = 0; lines < kMaxWordListLines && !rest.empty(); ++lines) {
      const std::size_t nl = rest.find('\n');
      std::string_view line = rest.substr(0, nl);
      rest.remove_prefix(nl == std::string_view::npos ? rest.size() : nl + 1);
      if (line.ends_with('\r')) line.remove_suffix(1);
      words.insert(base::to_lower(base::trim_white_space(line)));
    }
    return words;
  }
  return words;
}

const SystemWordList& load_system_word_list() {
  static const SystemWordList list = load_word_list(system_word_list_paths());
  return list;
}

}  // namespace tabulorix::engine

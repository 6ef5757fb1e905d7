#include "tabulorix/xlsx/read/kept_vml.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>

#include "base/unicode.h"
#include "base/utf8.h"

namespace tabulorix::xlsx {
namespace {

constexpr std::string_view kShapeIdPrefix = "_x0000_s";
constexpr std::string_view kVmlContentType =
    "application/vnd.openxmlformats-officedocument.vmlDrawing";
constexpr std::uint64_t kShapesPerBlock = 1024;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The run of digits at `at`, none when there is none or it overflows.
std::optional<std::uint64_t> digits_at(std::string_view text, std::size_t at, std::size_t* end) {
  std::size_t j = at;
  while (j < text.size() && is_digit(text[j])) ++j;
  *end = j;
  if (j == at) return std::nullopt;
  std::uint64_t value = 0;
  const auto [ptr, ec] = std::from_chars(text.data() + at, text.data() + j, value);
  if (ec != std::errc{} || ptr != text.data() + j) return std::nullopt;
  return value;
}

// The numbers of the "data" attribute of one idmap start tag (a comma-separated list).
std::uint64_t idmap_max(std::string_view tag) {
  std::uint64_t best = 0;
  std::size_t at = 0;
  while ((at = tag.find("data", at)) != std::string_view::npos) {
    const bool whole_name = at > 0 && (tag[at - 1] == ' ' || tag[at - 1] == '\t' ||
                                       tag[at - 1] == '\n' || tag[at - 1] == '\r');
    std::size_t j = at + 4;
    at = j;
    if (!whole_name) continue;
    while (j < tag.size() && (tag[j] == ' ' || tag[j] == '\t')) ++j;
    if (j >= tag.size() || tag[j] != '=') continue;
    ++j;
    while (j < tag.size() && (tag[j] == ' ' || tag[j] == '\t')) ++j;
    if (j >= tag.size() || (tag[j] != '"' && tag[j] != '\'')) continue;
    const std::size_t close = tag.find(tag[j], j + 1);
    const std::string_view list =
        tag.substr(j + 1, close == std::string_view::npos ? std::string_view::npos : close - j - 1);
    for (std::size_t k = 0; k < list.size();) {
      std::size_t end = k;
      if (const auto n = digits_at(list, k, &end)) best = std::max(best, *n);
      k = end == k ? k + 1 : end;
    }
    break;  // the first "data" attribute is the one read
  }
  return best;
}

}  // namespace

std::uint64_t kept_vml_max_id_block(std::string_view vml) {
  std::uint64_t best = 0;
  for (std::size_t at = vml.find(kShapeIdPrefix); at != std::string_view::npos;
       at = vml.find(kShapeIdPrefix, at + 1)) {
    std::size_t end = 0;
    if (const auto n = digits_at(vml, at + kShapeIdPrefix.size(), &end))
      best = std::max(best, *n / kShapesPerBlock);
  }
  // idmap start tags under any prefix ("<o:idmap", "<idmap").
  for (std::size_t at = vml.find("idmap"); at != std::string_view::npos;
       at = vml.find("idmap", at + 1)) {
    if (at == 0 || (vml[at - 1] != '<' && vml[at - 1] != ':')) continue;
    const std::size_t close = vml.find('>', at);
    best = std::max(
        best, idmap_max(vml.substr(at + 5, close == std::string_view::npos ? std::string_view::npos
                                                                           : close - at - 5)));
  }
  return best;
}

std::uint64_t fold_kept_vml_id_block(std::uint64_t running_max,
                                     const model::PassthroughPart& part) {
  if (base::ascii_to_lower(part.content_type) != base::ascii_to_lower(kVmlContentType))
    return running_max;
  if (!part.data) return running_max;
  const std::string text = base::utf8_lossy(
      std::string_view(reinterpret_cast<const char*>(part.data->data()), part.data->size()));
  return std::max(running_max, kept_vml_max_id_block(text));
}

}  // namespace tabulorix::xlsx

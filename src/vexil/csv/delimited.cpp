#include "vexil/csv/delimited.h"

#include <algorithm>
#include <optional>

#include "base/utf8.h"

namespace vexil::csv {
namespace {

constexpr std::size_t kSniffRecords = 20;
constexpr std::size_t kSniffChars = 65'536;  // per candidate, however large the file

struct Score {
  std::uint64_t min = 0;
  std::uint64_t sum = 0;
};

std::optional<Score> score_candidate(std::string_view text, char32_t candidate, char32_t quote) {
  std::size_t i = 0, chars = 0, records = 0;
  bool in_quotes = false, blank = true;
  std::uint64_t count = 0;
  Score score{~std::uint64_t{0}, 0};
  auto end_record = [&] {
    if (!blank) {
      score.min = std::min(score.min, count);
      score.sum += count;
      ++records;
    }
    count = 0;
    blank = true;
    in_quotes = false;
  };
  while (i < text.size() && chars < kSniffChars && records < kSniffRecords) {
    const char32_t c = base::utf8_next(text, i);
    ++chars;
    if (c == '\n' && !in_quotes) {
      end_record();
      continue;
    }
    if (c != '\r') blank = false;
    if (c == quote)
      in_quotes = !in_quotes;
    else if (c == candidate && !in_quotes)
      ++count;
  }
  if (records < kSniffRecords) end_record();
  if (records == 0 || score.min == 0) return std::nullopt;
  return score;
}

// The delimiter's bytes: a code point of 0x80 or more is searched for as its UTF-8 form.
std::string delimiter_bytes(char32_t delimiter) {
  std::string d;
  base::utf8_append(d, delimiter);
  return d;
}

}  // namespace

char csv_sniff_delimiter(std::string_view text, char32_t quote) {
  static constexpr char kCandidates[3] = {',', ';', '\t'};
  std::optional<Score> best;
  char chosen = ',';
  for (const char candidate : kCandidates) {
    const auto score = score_candidate(text, static_cast<char32_t>(candidate), quote);
    if (!score) continue;
    if (!best || score->min > best->min || (score->min == best->min && score->sum > best->sum)) {
      best = score;
      chosen = candidate;
    }
  }
  return chosen;
}

bool needs_csv_quotes(std::string_view field, char32_t delimiter) {
  if (field.find_first_of("\"\n\r") != std::string_view::npos) return true;
  if (delimiter < 0x80) return field.find(static_cast<char>(delimiter)) != std::string_view::npos;
  return field.find(delimiter_bytes(delimiter)) != std::string_view::npos;
}

void csv_write_field(std::string& out, std::string_view field, char32_t delimiter) {
  if (!needs_csv_quotes(field, delimiter)) {
    out += field;
    return;
  }
  out.reserve(out.size() + csv_quoted_len(field, delimiter));
  out += '"';
  for (const char c : field) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

std::size_t csv_quoted_len(std::string_view field, char32_t delimiter) {
  if (!needs_csv_quotes(field, delimiter)) return field.size();
  return field.size() + 2 + static_cast<std::size_t>(std::count(field.begin(), field.end(), '"'));
}

}  // namespace vexil::csv

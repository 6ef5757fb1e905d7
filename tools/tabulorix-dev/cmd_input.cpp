// tabulorix-dev input TEXT [--1904] [--today YYYY-MM-DD]: what typing TEXT into a cell stores:
// the value's kind, its General text and the implied format code, if any.
#include <cstdio>
#include <optional>
#include <string>

#include "dev_command.h"
#include "tabulorix/core/date.h"
#include "tabulorix/core/input.h"
#include "tabulorix/core/value.h"

namespace tabulorix::dev {
namespace {

std::string_view kind_name(core::ValueKind kind) {
  switch (kind) {
    case core::ValueKind::Empty:
      return "Empty";
    case core::ValueKind::Number:
      return "Number";
    case core::ValueKind::Text:
      return "Text";
    case core::ValueKind::Bool:
      return "Bool";
    case core::ValueKind::Error:
      return "Error";
    case core::ValueKind::Array:
      return "Array";
  }
  return "?";
}

// The year of a YYYY-MM-DD date, or none when the text is not one.
std::optional<std::int64_t> year_of_iso_date(std::string_view s) {
  if (s.size() != 10 || s[4] != '-' || s[7] != '-') return std::nullopt;
  auto y = core::parse_date_number(s.substr(0, 4));
  auto m = core::parse_date_number(s.substr(5, 2));
  auto d = core::parse_date_number(s.substr(8, 2));
  if (!y || !m || !d || *d < 1 || *d > core::days_in_month(*y, *m)) return std::nullopt;
  return *y;
}

int run_input(std::span<const std::string_view> args) {
  std::optional<std::string_view> text;
  bool date1904 = false;
  std::optional<std::int64_t> year;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--1904") {
      date1904 = true;
    } else if (args[i] == "--today") {
      if (i + 1 == args.size() || !(year = year_of_iso_date(args[i + 1]))) {
        std::fprintf(stderr, "input: --today needs a date YYYY-MM-DD\n");
        return 2;
      }
      ++i;
    } else if (!text) {
      text = args[i];
    } else {
      std::fprintf(stderr, "input: unexpected argument `%.*s`\n", int(args[i].size()),
                   args[i].data());
      return 2;
    }
  }
  if (!text) {
    std::fprintf(stderr, "usage: tabulorix-dev input TEXT [--1904] [--today YYYY-MM-DD]\n");
    return 2;
  }
  core::TypedInput got = core::value_from_input_text(*text, date1904, year);
  std::string line(kind_name(got.value.kind()));
  if (!got.value.is_empty()) line += " " + core::value_display_text(got.value);
  if (got.format) line += " " + std::string(*got.format);
  std::printf("%s\n", line.c_str());
  return 0;
}

}  // namespace

TBX_DEV_COMMAND("input", "TEXT [--1904] [--today YYYY-MM-DD]  value and format typed text implies",
                run_input);

}  // namespace tabulorix::dev

// tabulorix-dev open FILE [--recalc] [--csv SHEET] [--notices]: reads a workbook package through
// the package reader and prints its sheets ("1. Name  A1:D20") and, with --notices, the reader's
// notices. With --recalc every formula is recalculated first. With --csv only the values of one
// sheet (its name or 1-based position) are printed as CSV in General display; notices then go to
// standard error.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dev_command.h"
#include "tabulorix/calc/eval/eval_thread.h"
#include "tabulorix/calc/recalc/recalc.h"
#include "tabulorix/core/references.h"
#include "tabulorix/functions/registry.h"
#include "tabulorix/model/sheet_access.h"
#include "tabulorix/xlsx/read/package_reader.h"

namespace tabulorix::dev {
namespace {

xlsx::WorkbookRead* g_opened = nullptr;

constexpr const char* kUsage =
    "usage: tabulorix-dev open FILE [--recalc] [--csv SHEET] [--notices]\n";

void put_csv_field(std::string& out, std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
    out += text;
    return;
  }
  out += '"';
  for (const char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

std::optional<std::size_t> find_sheet(const model::Workbook& wb, std::string_view which) {
  if (auto by_name = model::sheet_index_by_name(wb.sheets, which)) return by_name;
  std::size_t n = 0;
  for (const char c : which) {
    if (c < '0' || c > '9' || n > wb.sheets.size()) return std::nullopt;
    n = n * 10 + static_cast<std::size_t>(c - '0');
  }
  if (which.empty() || n == 0 || n > wb.sheets.size()) return std::nullopt;
  return n - 1;
}

void write_csv(const model::Sheet& sheet) {
  const auto used = model::sheet_used_range(sheet);
  if (!used) return;
  std::string out;
  for (std::uint32_t r = 0; r <= used->end.row; ++r) {
    std::string line;
    for (std::uint32_t c = 0; c <= used->end.col; ++c) {
      if (c > 0) line += ',';
      const std::string text = core::value_display_text(model::cell_value(sheet, r, c));
      put_csv_field(line, text);
    }
    out += line;
    out += '\n';
    if (out.size() > (1u << 20)) {
      std::fwrite(out.data(), 1, out.size(), stdout);
      out.clear();
    }
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
}

int run_open(std::span<const std::string_view> args) {
  std::string path;
  bool recalc = false;
  bool notices = false;
  std::optional<std::string_view> csv;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--recalc") {
      recalc = true;
    } else if (args[i] == "--notices") {
      notices = true;
    } else if (args[i] == "--csv" && i + 1 < args.size()) {
      csv = args[++i];
    } else if (path.empty() && !args[i].starts_with("--")) {
      path = std::string(args[i]);
    } else {
      std::fputs(kUsage, stderr);
      return 2;
    }
  }
  if (path.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "open: cannot read %s\n", path.c_str());
    return 1;
  }
  std::error_code size_error;
  const std::uintmax_t size = std::filesystem::file_size(path, size_error);
  std::vector<std::uint8_t> bytes(size_error ? 0 : static_cast<std::size_t>(size));
  if (size_error ||
      !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
    std::fprintf(stderr, "open: cannot read %s\n", path.c_str());
    return 1;
  }
  xlsx::ReadOptions options;
  options.is_known_function = [](std::string_view name) {
    return functions::lookup_function(name) != nullptr;
  };
  auto read = xlsx::read_workbook_package(bytes, options);
  if (!read) {
    std::fprintf(stderr, "open: %s\n", xlsx::format_open_error(read.error()).c_str());
    return 1;
  }
  // The process ends with the command: the system takes the workbook's memory back at once,
  // where freeing it would go cell by cell. A global keeps it reachable for leak checkers.
  g_opened = new xlsx::WorkbookRead(std::move(*read));
  model::Workbook& wb = g_opened->workbook;
  if (recalc) {
    const bool ran = calc::run_with_eval_stack([&] {
      calc::RecalcState state;
      calc::recalc_all(state, wb);
    });
    if (!ran) {
      std::fputs("open: could not start the evaluation thread\n", stderr);
      return 1;
    }
  }
  FILE* info = csv ? stderr : stdout;
  if (notices)
    for (const auto& n : g_opened->notices) std::fprintf(info, "notice: %s\n", n.c_str());
  if (!csv) {
    for (std::size_t i = 0; i < wb.sheets.size(); ++i) {
      const auto used = model::sheet_used_range(*wb.sheets[i]);
      std::printf("%zu. %s  %s\n", i + 1, wb.sheets[i]->name.c_str(),
                  used ? core::range_to_a1(*used).c_str() : "(empty)");
    }
    return 0;
  }
  const auto index = find_sheet(wb, *csv);
  if (!index) {
    std::fprintf(stderr, "open: no sheet `%.*s`\n", int(csv->size()), csv->data());
    return 1;
  }
  write_csv(*wb.sheets[*index]);
  return 0;
}

}  // namespace
TBX_DEV_COMMAND("open", "FILE [--recalc] [--csv SHEET] [--notices]  read a workbook package",
                run_open);
}  // namespace tabulorix::dev

// tabulorix-dev open FILE [--recalc] [--csv SHEET] [--notices]: reads a workbook with the reader
// the file-kind probe chooses (the package reader, the OpenDocument import, or for text the CSV
// import: ".tsv", ".tab" and ".txt" split at tabs, anything else with a sniffed delimiter) and
// prints its sheets ("1. Name  A1:D20") and, with --notices, the reader's
// notices. With --recalc every formula is recalculated first. With --csv only the values of one
// sheet (its name or 1-based position) are printed as CSV in General display; notices then go to
// standard error.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "dev_command.h"
#include "tabulorix/calc/eval/eval_thread.h"
#include "tabulorix/calc/recalc/recalc.h"
#include "tabulorix/core/references.h"
#include "tabulorix/functions/registry.h"
#include "tabulorix/import/csv_import.h"
#include "tabulorix/import/ods_import.h"
#include "tabulorix/model/sheet_access.h"
#include "tabulorix/xlsx/read/package_reader.h"
#include "tabulorix/xlsx/read/probe.h"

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

// The rows first..last (inclusive) as CSV lines.
std::string csv_rows(const model::Sheet& sheet, std::uint32_t first, std::uint32_t last,
                     std::uint32_t last_col) {
  std::string out;
  for (std::uint32_t r = first; r <= last; ++r) {
    for (std::uint32_t c = 0; c <= last_col; ++c) {
      if (c > 0) out += ',';
      const core::Value* value = model::cell_value_ref(sheet, r, c);
      if (value) put_csv_field(out, core::value_display_text(*value));
    }
    out += '\n';
  }
  return out;
}

// Rows are formatted in blocks on worker threads and written in order, so the output is the
// one a single thread writes.
void write_csv(const model::Sheet& sheet) {
  constexpr std::uint32_t kBlockRows = 4096;
  const auto used = model::sheet_used_range(sheet);
  if (!used) return;
  const std::uint32_t last_row = used->end.row;
  const std::uint32_t last_col = used->end.col;
  const std::size_t workers = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 4);
  for (std::uint64_t first = 0; first <= last_row;) {
    std::vector<std::future<std::string>> blocks;
    for (std::size_t w = 0; w < workers && first <= last_row; ++w) {
      const auto from = static_cast<std::uint32_t>(first);
      const auto to =
          static_cast<std::uint32_t>(std::min<std::uint64_t>(first + kBlockRows - 1, last_row));
      try {
        blocks.push_back(
            std::async(std::launch::async, csv_rows, std::cref(sheet), from, to, last_col));
      } catch (const std::system_error&) {
        std::promise<std::string> done;
        done.set_value(csv_rows(sheet, from, to, last_col));
        blocks.push_back(done.get_future());
      }
      first = std::uint64_t{to} + 1;
    }
    for (auto& block : blocks) {
      const std::string text = block.get();
      std::fwrite(text.data(), 1, text.size(), stdout);
    }
  }
}

bool has_tab_extension(const std::string& path) {
  std::string ext = std::filesystem::path(path).extension().string();
  for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return ext == ".tsv" || ext == ".tab" || ext == ".txt";
}

std::expected<xlsx::WorkbookRead, xlsx::XlsxReadError> read_workbook(
    const std::string& path, std::span<const std::uint8_t> bytes) {
  switch (xlsx::probe_file_kind(bytes)) {
    case xlsx::FileKind::OpenDocument:
      return import::import_ods(bytes);
    case xlsx::FileKind::TextFile: {
      import::CsvImportOptions csv;
      csv.delimiter = has_tab_extension(path) ? '\t' : 0;
      return import::import_csv(bytes, csv);
    }
    case xlsx::FileKind::LegacyWorkbook:
    case xlsx::FileKind::CompoundFile:
      return std::unexpected(xlsx::XlsxReadError{xlsx::XlsxReadError::Kind::Invalid,
                                                 "legacy binary workbooks are not read yet"});
    default: {
      xlsx::ReadOptions options;
      options.is_known_function = [](std::string_view name) {
        return functions::lookup_function(name) != nullptr;
      };
      return xlsx::read_workbook_package(bytes, options);
    }
  }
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
  auto read = read_workbook(path, bytes);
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
TBX_DEV_COMMAND("open",
                "FILE [--recalc] [--csv SHEET] [--notices]  read a workbook, ODS or CSV file",
                run_open);
}  // namespace tabulorix::dev

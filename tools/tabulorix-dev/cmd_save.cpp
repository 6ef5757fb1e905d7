// tabulorix-dev save IN OUT [--notices]: opens a workbook (a package, another file the open
// command reads, or a JSON workbook by its ".json" extension) and writes OUT as the package kind
// its extension names. A refusal prints the error text and exits with status 1.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dev_command.h"
#include "tabulorix/json/entries.h"
#include "tabulorix/xlsx/read/package_reader.h"
#include "tabulorix/xlsx/write/package_writer.h"

namespace tabulorix::dev {

std::expected<xlsx::WorkbookRead, xlsx::XlsxReadError> read_workbook(
    const std::string& path, std::span<const std::uint8_t> bytes);

namespace {

xlsx::WorkbookRead* g_saved = nullptr;

constexpr const char* kUsage = "usage: tabulorix-dev save IN OUT [--notices]\n";

std::optional<std::vector<std::uint8_t>> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  return bytes;
}

int run_save(std::span<const std::string_view> args) {
  std::vector<std::string> paths;
  bool notices = false;
  for (const std::string_view a : args) {
    if (a == "--notices")
      notices = true;
    else if (!a.starts_with("--") && paths.size() < 2)
      paths.emplace_back(a);
    else {
      std::fputs(kUsage, stderr);
      return 2;
    }
  }
  if (paths.size() != 2) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const auto bytes = read_file(paths[0]);
  if (!bytes) {
    std::fprintf(stderr, "save: cannot read %s\n", paths[0].c_str());
    return 1;
  }
  // Kept for the process's life: it ends with the command. A global keeps it reachable for leak
  // checkers.
  g_saved = new xlsx::WorkbookRead;
  xlsx::WorkbookRead* opened = g_saved;
  if (paths[0].ends_with(".json")) {
    auto wb = json::read_workbook_json(
        std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    if (!wb) {
      std::fprintf(stderr, "save: %s\n", wb.error().display().c_str());
      return 1;
    }
    opened->workbook = std::move(*wb);
  } else {
    auto read = read_workbook(paths[0], *bytes);
    if (!read) {
      std::fprintf(stderr, "save: %s\n", read.error().text.c_str());
      return 1;
    }
    *opened = std::move(*read);
  }
  const std::string name = std::filesystem::path(paths[1]).filename().string();
  auto written = xlsx::write_workbook_package(opened->workbook,
                                              xlsx::package_kind_of_path(paths[1]), name, {});
  if (!written) {
    std::fprintf(stderr, "%s\n", written.error().text.c_str());
    return 1;
  }
  if (notices)
    for (const auto& n : written->notices) std::printf("notice: %s\n", n.c_str());
  std::ofstream out(paths[1], std::ios::binary | std::ios::trunc);
  if (!out.write(reinterpret_cast<const char*>(written->bytes.data()),
                 static_cast<std::streamsize>(written->bytes.size()))) {
    std::fprintf(stderr, "save: cannot write %s\n", paths[1].c_str());
    return 1;
  }
  return 0;
}

}  // namespace
TBX_DEV_COMMAND("save", "IN OUT [--notices]  write a workbook as a package (.xlsx, .xlsm, ...)",
                run_save);
}  // namespace tabulorix::dev

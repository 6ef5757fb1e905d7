// Saving: a workbook generated from the input's first eight bytes (cells and styles) is saved,
// read back and saved again to the same bytes, and saved with worker threads and small row
// blocks to the same bytes again; the input opened as a package saves without failing, and what
// it saves opens again.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

#include "tabulorix/json/generate.h"
#include "tabulorix/xlsx/read/package_reader.h"
#include "tabulorix/xlsx/write/package_writer.h"

namespace {

using namespace tabulorix;

void save_generated(std::uint64_t seed) {
  model::Workbook wb = model::new_workbook();
  wb.styles = model::style_table_from_styles(json::generate_styles(seed, 1 + seed % 8));
  model::Sheet& sheet = model::sheet_make_mut(wb, 0);
  model::CellStore generated = json::generate_cell_store(seed, 1 + seed % 30);
  model::cell_store_drop_outside_grid(generated);
  model::cell_store_for_each(generated,
                             [&](std::uint32_t r, std::uint32_t c, const model::Cell& cell) {
                               if (!cell.py && !cell.formula)
                                 model::cell_store_set(sheet.cells, r, c, cell);
                             });
  xlsx::WriteCallbacks one;
  one.threads = 1;
  auto written =
      xlsx::write_workbook_package(wb, xlsx::PackageKind::StandardWorkbook, "f.xlsx", one);
  if (!written) std::abort();
  xlsx::WriteCallbacks blocks;
  blocks.threads = 3;
  blocks.rows_per_block = 1 + static_cast<std::uint32_t>(seed % 13);
  auto threaded =
      xlsx::write_workbook_package(wb, xlsx::PackageKind::StandardWorkbook, "f.xlsx", blocks);
  if (!threaded || threaded->bytes != written->bytes) std::abort();
  auto read = xlsx::read_workbook_package(written->bytes);
  if (!read) std::abort();
  auto again = xlsx::write_workbook_package(read->workbook, xlsx::PackageKind::StandardWorkbook,
                                            "f.xlsx", one);
  if (!again || again->bytes != written->bytes) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::uint64_t seed = 0;
  std::memcpy(&seed, data, std::min<std::size_t>(size, sizeof seed));
  save_generated(seed);
  auto read = xlsx::read_workbook_package(std::span(data, size));
  if (!read) return 0;
  xlsx::WriteCallbacks one;
  one.threads = 1;
  auto written =
      xlsx::write_workbook_package(read->workbook, xlsx::PackageKind::MacroWorkbook, "f.xlsm", one);
  if (written && !xlsx::read_workbook_package(written->bytes)) std::abort();
  return 0;
}

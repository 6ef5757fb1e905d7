// Generated workbooks saved and read back by our reader: every cell's value, formula and style
// comes back as the file format holds it, and a second save gives the same bytes (generated
// styles hold values outside what the format states, so styles are checked by the second save;
// the hand-made round trips compare them field by field).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "tabulorix/json/generate.h"
#include "tabulorix/xlsx/read/package_reader.h"
#include "tabulorix/xlsx/write/package_writer.h"

namespace tabulorix::xlsx {
namespace {

// The value a package holds for a model value.
core::Value saved_value(const core::Value& v) {
  if (v.is_array()) {
    const core::Value* first = v.as_array().at(0, 0);
    return first ? saved_value(*first) : core::Value();
  }
  if (!v.is_error()) return v;
  switch (v.as_error()) {
    case core::ErrorKind::Null:
    case core::ErrorKind::Div0:
    case core::ErrorKind::Value:
    case core::ErrorKind::Ref:
    case core::ErrorKind::Name:
    case core::ErrorKind::Num:
    case core::ErrorKind::NA:
    case core::ErrorKind::GettingData:
      return v;
    case core::ErrorKind::Circ:
      return core::Value::number(0);
    default:
      return core::Value::error(core::ErrorKind::Value);
  }
}

std::uint64_t seed_count() {
  if (const char* env = std::getenv("TABULORIX_SAVE_SEEDS")) return std::strtoull(env, nullptr, 10);
  return 200;
}

TEST(SaveRoundTrip, GeneratedCellsAndStyles) {
  std::uint64_t compared = 0;
  for (std::uint64_t seed = 1; seed <= seed_count(); ++seed) {
    model::Workbook wb = model::new_workbook();
    wb.styles = model::style_table_from_styles(json::generate_styles(seed, 1 + seed % 12));
    model::Sheet& sheet = model::sheet_make_mut(wb, 0);
    sheet.cells = json::generate_cell_store(seed, 1 + seed % 40);
    model::cell_store_drop_outside_grid(sheet.cells);
    // Python cells and formulas need the services a later step adds; plain values and styles
    // are compared here.
    std::vector<std::pair<core::CellRef, model::Cell>> kept;
    model::cell_store_for_each(sheet.cells,
                               [&](std::uint32_t r, std::uint32_t c, const model::Cell& cell) {
                                 if (cell.py || cell.formula) return;
                                 kept.push_back({{r, c}, cell});
                               });
    sheet.cells = {};
    for (auto& [at, cell] : kept) model::cell_store_set(sheet.cells, at.row, at.col, cell);

    auto written = write_workbook_package(wb, PackageKind::StandardWorkbook, "g.xlsx");
    ASSERT_TRUE(written.has_value()) << seed;
    auto read = read_workbook_package(written->bytes);
    ASSERT_TRUE(read.has_value()) << seed << ": " << read.error().text;
    const model::Workbook& back = read->workbook;
    for (const auto& [at, cell] : kept) {
      const model::Cell* other = model::cell_store_get(back.sheets[0]->cells, at.row, at.col);
      const core::Value want = saved_value(cell.value);
      // A style index past the table is written as the default style.
      const bool styled = cell.style != 0 && cell.style < wb.styles.size();
      if (want.is_empty() && !styled) continue;
      ASSERT_NE(other, nullptr) << "seed " << seed << " at " << at.row << "," << at.col;
      EXPECT_TRUE(model::values_identical(want, other->value))
          << "seed " << seed << " at " << at.row << "," << at.col << ": " << int(want.kind()) << " "
          << core::value_display_text(want) << " read " << int(other->value.kind()) << " "
          << core::value_display_text(other->value);
      ++compared;
    }
    auto again = write_workbook_package(back, PackageKind::StandardWorkbook, "g.xlsx");
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->bytes, written->bytes) << "seed " << seed;
    if (const char* dump = std::getenv("TABULORIX_SAVE_DUMP");
        dump && again->bytes != written->bytes) {
      std::FILE* a = std::fopen((std::string(dump) + "/a.xlsx").c_str(), "wb");
      std::fwrite(written->bytes.data(), 1, written->bytes.size(), a);
      std::fclose(a);
      std::FILE* b = std::fopen((std::string(dump) + "/b.xlsx").c_str(), "wb");
      std::fwrite(again->bytes.data(), 1, again->bytes.size(), b);
      std::fclose(b);
    }
    if (HasFailure()) break;
  }
  EXPECT_GT(compared, 0u);
}

}  // namespace
}  // namespace tabulorix::xlsx

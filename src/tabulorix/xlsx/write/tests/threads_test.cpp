// The worker threads of a save (rows printed in blocks, parts deflated apart) never change the
// bytes: generated workbooks whose rows, row records, spilled values and table headers fall on
// both sides of the block boundaries save to the same bytes with one thread and each sheet in
// one block as with several threads and blocks of many sizes.
#include <gtest/gtest.h>

#include <random>

#include "tabulorix/model/cell_formula.h"
#include "tabulorix/xlsx/read/package_reader.h"
#include "tabulorix/xlsx/write/package_writer.h"

namespace tabulorix::xlsx {
namespace {

model::Workbook generated(std::uint32_t seed) {
  std::mt19937 rng(seed);
  const auto pick = [&](std::uint32_t n) { return static_cast<std::uint32_t>(rng() % n); };
  model::Workbook wb = model::new_workbook();
  for (int i = 0; i < 4; ++i) {
    model::Style s;
    s.font.bold = i % 2 == 1;
    s.num_fmt = base::SharedText::from(i == 3 ? "0.000" : "General");
    model::intern_style(wb.styles, s);
  }
  const std::uint32_t sheets = 1 + pick(3);
  const auto formula = model::share_formula(model::formula_from_text("=A1+1"));
  for (std::uint32_t n = 0; n < sheets; ++n) {
    if (n > 0)
      wb.sheets.push_back(base::make_arc<model::Sheet>(model::new_sheet("S" + std::to_string(n))));
    model::Sheet& s = model::sheet_make_mut(wb, n);
    // Rows cluster around the block boundaries (multiples of 8192) and spread past them.
    const std::uint32_t cells = 200 + pick(3000);
    const auto row_near = [&] {
      const std::uint32_t boundary = 8192 * (1 + pick(4));
      return pick(4) == 0 ? pick(40'000) : boundary - 3 + pick(6);
    };
    for (std::uint32_t i = 0; i < cells; ++i) {
      model::Cell cell;
      switch (pick(5)) {
        case 0:
          cell.value = core::Value::text("t" + std::to_string(pick(60)));
          break;
        case 1:
          cell.formula = formula;
          cell.value =
              pick(3) == 0 ? core::Value() : core::Value::text("r" + std::to_string(pick(9)));
          break;
        case 2:
          cell.value = core::Value::boolean(pick(2) == 1);
          break;
        default:
          cell.value = core::Value::number(pick(100'000) / 8.0);
      }
      cell.style = pick(static_cast<std::uint32_t>(wb.styles.size()));
      model::cell_store_set(s.cells, row_near(), pick(30), std::move(cell));
    }
    for (int i = 0; i < 40; ++i) {
      model::LineInfo info;
      info.size = static_cast<float>(10 + pick(30));
      info.hidden = pick(5) == 0;
      s.rows.set(row_near(), info);
    }
    for (int i = 0; i < 40; ++i)
      s.spill_values[{row_near(), pick(30)}] = core::Value::text("s" + std::to_string(pick(20)));
    model::Table t;
    t.name = "T";
    const std::uint32_t top = row_near();
    t.range = {{top, 2}, {top + 5, 4}};
    t.columns.resize(3);
    t.columns[0].name = "One";
    s.tables.push_back(t);
  }
  return wb;
}

TEST(SaveThreads, SameBytesWithAnyNumberOfThreads) {
  for (std::uint32_t seed = 1; seed <= 40; ++seed) {
    const model::Workbook wb = generated(seed);
    WriteCallbacks one;
    one.threads = 1;
    one.rows_per_block = 1u << 21;
    WriteCallbacks many;
    many.threads = 2 + seed % 7;
    constexpr std::uint32_t kBlocks[] = {1, 7, 8192, 4096, 100};
    many.rows_per_block = kBlocks[seed % 5];
    auto a = write_workbook_package(wb, PackageKind::StandardWorkbook, "t.xlsx", one);
    auto b = write_workbook_package(wb, PackageKind::StandardWorkbook, "t.xlsx", many);
    ASSERT_TRUE(a && b) << seed;
    ASSERT_EQ(a->bytes, b->bytes) << "seed " << seed;
    ASSERT_TRUE(read_workbook_package(a->bytes).has_value()) << seed;
  }
}

}  // namespace
}  // namespace tabulorix::xlsx

#pragma once
// Worksheet parts written in-test and read into a sheet.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "tabulorix/model/cell_store.h"
#include "tabulorix/xlsx/read/worksheet.h"

namespace tabulorix::xlsx::testing {

inline std::string sheet_part(std::string_view sheet_data, std::string_view before = "",
                              std::string_view after = "") {
  return std::string(
             R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
             R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
             R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)") +
         std::string(before) + "<sheetData>" + std::string(sheet_data) + "</sheetData>" +
         std::string(after) + "</worksheet>";
}

// A reader context without a package.
inline XlsxReadContext test_reader() { return XlsxReadContext{}; }

inline model::Sheet read_sheet(XlsxReadContext& context, std::string_view xml,
                               std::string_view name = "S") {
  auto read = read_worksheet_xml(context, xml, {}, name);
  EXPECT_TRUE(read.has_value()) << (read ? "" : read.error().text);
  return read ? std::move(read->sheet) : model::new_sheet(name);
}

inline const model::Cell* cell_at(const model::Sheet& sheet, std::string_view a1) {
  const auto ref = core::parse_cell_a1(a1);
  EXPECT_TRUE(ref.has_value()) << a1;
  return ref ? model::cell_store_get(sheet.cells, ref->row, ref->col) : nullptr;
}

inline std::string formula_at(const model::Sheet& sheet, std::string_view a1) {
  const model::Cell* c = cell_at(sheet, a1);
  return c && c->formula ? c->formula->text : std::string("<none>");
}

inline bool has_notice(const XlsxReadContext& context, std::string_view text) {
  for (const auto& n : context.notices.items())
    if (n == text) return true;
  return false;
}

}  // namespace tabulorix::xlsx::testing

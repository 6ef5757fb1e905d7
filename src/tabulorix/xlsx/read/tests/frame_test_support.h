#pragma once
// Packages built in memory for the package reader's tests.

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vexil/opc/archive.h"
#include "vexil/opc/archive_writer.h"

namespace tabulorix::xlsx::testing {

inline std::span<const std::uint8_t> bytes_of(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

using PartList = std::vector<std::pair<std::string, std::string>>;

inline std::vector<std::uint8_t> make_zip(const PartList& parts) {
  vexil::opc::ArchiveWriter writer;
  for (const auto& [name, content] : parts)
    EXPECT_TRUE(vexil::opc::archive_add_entry(writer, name, bytes_of(content),
                                              vexil::opc::kDeflateDefault, -1));
  auto zip = vexil::opc::archive_finish(std::move(writer));
  EXPECT_TRUE(zip.has_value());
  return zip ? std::move(*zip) : std::vector<std::uint8_t>{};
}

// The text of one entry of a written package; "<missing>" when it has none.
inline std::string archive_entry_text(const std::vector<std::uint8_t>& zip, std::string_view name) {
  auto archive = vexil::opc::archive_open(zip, 1000);
  if (!archive) return "<no archive>";
  for (std::size_t i = 0; i < archive->entries.size(); ++i)
    if (archive->entries[i].name == name) {
      auto data = vexil::opc::archive_read_entry(*archive, i, name, 1u << 30);
      return data ? std::string(data->begin(), data->end()) : "<unreadable>";
    }
  return "<missing>";
}

inline constexpr std::string_view kRelBase =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// A relationships part: (id, type's last segment, target).
inline std::string rels_part(const std::vector<std::vector<std::string>>& rows) {
  std::string out =
      R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)";
  for (const auto& r : rows)
    out += R"(<Relationship Id=")" + r[0] + R"(" Type=")" + std::string(kRelBase) + r[1] +
           R"(" Target=")" + r[2] + "\"/>";
  return out + "</Relationships>";
}

inline constexpr std::string_view kMainNs =
    R"(xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships")";

inline std::string worksheet_xml(std::string_view sheet_data = "") {
  return "<worksheet " + std::string(kMainNs) + "><sheetData>" + std::string(sheet_data) +
         "</sheetData></worksheet>";
}

// A workbook part listing sheets: (name, relationship id); `extra` goes before "sheets".
inline std::string workbook_xml(const std::vector<std::pair<std::string, std::string>>& sheets,
                                std::string_view extra = "", std::string_view after = "") {
  std::string out = "<workbook " + std::string(kMainNs) + ">" + std::string(extra) + "<sheets>";
  for (std::size_t i = 0; i < sheets.size(); ++i)
    out += "<sheet name=\"" + sheets[i].first + "\" sheetId=\"" + std::to_string(i + 1) +
           "\" r:id=\"" + sheets[i].second + "\"/>";
  return out + "</sheets>" + std::string(after) + "</workbook>";
}

}  // namespace tabulorix::xlsx::testing

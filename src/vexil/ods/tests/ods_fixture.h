#pragma once
// Small OpenDocument packages and content parts built in memory for the reader's tests.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vexil/opc/archive_writer.h"

namespace vexil::ods::testing {

inline std::span<const std::uint8_t> as_bytes(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// A ZIP archive of (name, content) entries, stored, in order.
inline std::vector<std::uint8_t> make_zip(
    const std::vector<std::pair<std::string, std::string>>& entries) {
  opc::ArchiveWriter writer;
  for (const auto& [name, content] : entries)
    (void)opc::archive_add_entry(writer, name, as_bytes(content), opc::kStored, 0);
  return *opc::archive_finish(std::move(writer));
}

// content.xml around the given spreadsheet body (tables).
inline std::string content_xml(std::string_view tables) {
  return std::string(
             R"(<?xml version="1.0" encoding="UTF-8"?>)"
             R"(<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0")"
             R"( xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0")"
             R"( xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0")"
             R"( xmlns:calcext="urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0">)"
             R"(<office:body><office:spreadsheet>)") +
         std::string(tables) + "</office:spreadsheet></office:body></office:document-content>";
}

inline std::string manifest_xml(std::string_view entries) {
  return std::string(
             R"(<manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0" manifest:version="1.3">)") +
         std::string(entries) + "</manifest:manifest>";
}

inline std::vector<std::uint8_t> make_ods(
    std::string_view tables,
    std::string_view mimetype = "application/vnd.oasis.opendocument.spreadsheet",
    std::string_view manifest_entries =
        R"(<manifest:file-entry manifest:full-path="/" manifest:media-type="application/vnd.oasis.opendocument.spreadsheet"/>)") {
  return make_zip({{"mimetype", std::string(mimetype)},
                   {"META-INF/manifest.xml", manifest_xml(manifest_entries)},
                   {"content.xml", content_xml(tables)}});
}

}  // namespace vexil::ods::testing

#pragma once
// Which reader a file's bytes belong to. The probe is pure and never fails: archives and compound
// files that cannot be read only steer it to another kind.

#include <cstdint>
#include <span>
#include <string_view>

namespace tabulorix::xlsx {

enum class FileKind : std::uint8_t {
  Package = 0,           // a ZIP archive: the package reader
  BinaryWorkbook = 1,    // a ZIP archive that opens as a binary-workbook package
  OpenDocument = 2,      // a ZIP archive whose mimetype names an OpenDocument spreadsheet
  TextFile = 3,          // a byte-order mark, or bytes that pass the text test
  EncryptedPackage = 4,  // a compound file holding a password-protected package
  LegacyWorkbook = 5,    // a compound file with a "Workbook" or "Book" stream
  CompoundFile = 6,      // any other compound file
  Unknown = 7,           // no bytes, or binary bytes
};

FileKind probe_file_kind(std::span<const std::uint8_t> bytes);

// An archive whose trimmed "mimetype" entry names an OpenDocument spreadsheet or template: what
// the OpenDocument reader opens.
bool is_ods_package(std::span<const std::uint8_t> bytes);
// A compound file with a "Workbook" or "Book" stream.
bool xls_has_workbook_stream(std::span<const std::uint8_t> bytes);

// "json" or the program's own "qzjson", without the dot, ASCII letters folded (only those:
// other characters must match exactly).
bool is_json_workbook_extension(std::string_view extension) noexcept;

}  // namespace tabulorix::xlsx

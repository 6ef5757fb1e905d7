#include "tabulorix/xlsx/read/probe.h"

#include <string_view>

#include "vexil/cfb/scan.h"
#include "vexil/ods/package.h"
#include "vexil/opc/archive.h"
#include "vexil/opc/read.h"
#include "vexil/xls/stream.h"
#include "vexil/xlsx/package.h"

namespace tabulorix::xlsx {
namespace {

constexpr std::size_t kTextTestBytes = 4096;

bool is_zip_signature(std::span<const std::uint8_t> b) {
  return b.size() >= 4 && b[0] == 'P' && b[1] == 'K' &&
         ((b[2] == 3 && b[3] == 4) || (b[2] == 5 && b[3] == 6) || (b[2] == 7 && b[3] == 8));
}

bool is_cfb_signature(std::span<const std::uint8_t> b) {
  static constexpr std::uint8_t kSig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  if (b.size() < 8) return false;
  for (std::size_t i = 0; i < 8; ++i)
    if (b[i] != kSig[i]) return false;
  return true;
}

bool has_stream(std::span<const std::uint8_t> bytes, std::string_view name) {
  return vexil::cfb::cfb_probe_stream_name(bytes, name, vexil::cfb::kDefaultCfbLimits);
}

// At most one byte in twenty may be a control byte; any NUL is binary.
bool passes_text_test(std::span<const std::uint8_t> bytes) {
  const std::size_t n = std::min(bytes.size(), kTextTestBytes);
  std::size_t controls = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t c = bytes[i];
    if (c == 0) return false;
    if (c < 9 || (c >= 14 && c <= 31) || c == 127) ++controls;
  }
  return controls * 20 <= n;
}

}  // namespace

bool is_ods_package(std::span<const std::uint8_t> bytes) {
  return vexil::ods::odf_is_spreadsheet_package(bytes);
}

bool xls_has_workbook_stream(std::span<const std::uint8_t> bytes) {
  return vexil::xls::xls_has_workbook_stream(bytes);
}

FileKind probe_file_kind(std::span<const std::uint8_t> bytes) {
  const std::size_t n = bytes.size();
  if (n == 0) return FileKind::Unknown;
  if (is_zip_signature(bytes)) {
    if (is_ods_package(bytes)) return FileKind::OpenDocument;
    if (vexil::xlsx::is_xlsb_package(bytes)) return FileKind::BinaryWorkbook;
    return FileKind::Package;
  }
  if (is_cfb_signature(bytes)) {
    if (has_stream(bytes, "EncryptedPackage") || has_stream(bytes, "EncryptionInfo"))
      return FileKind::EncryptedPackage;
    return xls_has_workbook_stream(bytes) ? FileKind::LegacyWorkbook : FileKind::CompoundFile;
  }
  if (n >= 2 && ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF)))
    return FileKind::TextFile;
  if (n >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) return FileKind::TextFile;
  return passes_text_test(bytes) ? FileKind::TextFile : FileKind::Unknown;
}

bool is_json_workbook_extension(std::string_view extension) noexcept {
  const std::string_view wanted = extension.size() == 4   ? "json"
                                  : extension.size() == 6 ? "qzjson"
                                                          : "";
  if (wanted.empty()) return false;
  for (std::size_t i = 0; i < extension.size(); ++i) {
    char c = extension[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 0x20);
    if (c != wanted[i]) return false;
  }
  return true;
}

}  // namespace tabulorix::xlsx

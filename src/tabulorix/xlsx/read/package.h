#pragma once
// Part access for the package reader: the open errors and their display text, the limits every
// package read uses, the opened package, and the reader context that every part reader of one
// open receives.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/arc.h"
#include "base/hash.h"
#include "base/shared_text.h"
#include "tabulorix/model/sheet.h"
#include "tabulorix/model/style.h"
#include "tabulorix/model/workbook.h"
#include "tabulorix/xlsx/formula/python_cell.h"
#include "tabulorix/xlsx/read/part_xml.h"
#include "tabulorix/xlsx/read/style_elements.h"
#include "vexil/opc/read.h"
#include "vexil/opc/rels.h"
#include "vexil/xlsx/error.h"
#include "vexil/xlsx/limits.h"
#include "vexil/xlsx/package.h"

namespace tabulorix::xlsx {

using vexil::xlsx::ReaderNotices;
using ReadLimits = vexil::xlsx::ReadLimits;
inline constexpr ReadLimits kDefaultReadLimits = vexil::xlsx::kDefaultReadLimits;
inline constexpr vexil::opc::PackageLimits default_package_limits =
    vexil::opc::kDefaultPackageLimits;

// "the file is not a valid zip package: …" and the other lead-ins, by kind.
std::string format_open_error(const XlsxReadError& error);
// A package error in the reader's words: entry counts and sizes are "too large".
XlsxReadError xlsx_error_from_opc(vexil::opc::OpcError error);

// The opened package: the workbook part's name, the limits, and the parts to read from.
struct ReaderPackage {
  vexil::xlsx::XlsxPackageReader package;
  const ReadLimits& limits() const noexcept { return package.limits; }
  vexil::opc::OpcPackage& opc() noexcept { return package.package; }
  const vexil::opc::OpcPackage& opc() const noexcept { return package.package; }
};

std::expected<ReaderPackage, XlsxReadError> open_reader_package(
    std::span<const std::uint8_t> bytes);

// A relationship as the readers see it: the type cut to its last '/' segment.
struct XlsxRelationship {
  std::string id;
  std::string type;    // "worksheet", "styles", "officeDocument", …
  std::string target;  // the part name (or the text itself when external)
  bool external = false;
};
using RelList = std::vector<XlsxRelationship>;

// The part's bytes; none when the package has no such part.
std::expected<std::optional<std::vector<std::uint8_t>>, XlsxReadError> xlsx_read_part(
    ReaderPackage& package, std::string_view name);
// The relationships of a part ("" for the package root); empty when it has none.
std::expected<RelList, XlsxReadError> xlsx_read_part_rels(ReaderPackage& package,
                                                          std::string_view name);
// The parsed part; none when it is missing. Xml errors name the part first.
std::expected<std::optional<XlsxElement>, XlsxReadError> xlsx_read_part_xml(ReaderPackage& package,
                                                                            std::string_view name);

// The first relationship of exactly that (short) type.
const XlsxRelationship* find_relationship(const RelList& relationships, std::string_view kind);

// Hooks into the function registry that the open layer passes in.
struct ReadOptions {
  std::function<bool(std::string_view)> is_known_function;
  // The argument kind at a zero-based position; 0 without arguments, 1 for an unknown function.
  std::function<std::uint8_t(std::string_view, std::size_t)> argument_kind;
  std::function<bool(std::string_view)> is_evaluator_name;
};

// The working state of one open, made and owned by read_workbook_package.
struct XlsxReader {
  ReaderPackage package;
  base::FlatSet<std::string> part_names;  // normalised names present in the package
  ReaderNotices notices;                  // the user-facing notices the open returns
  bool date1904 = false;
  std::vector<base::SharedText> shared_strings;
  std::vector<model::PhoneticString> phonetics;
  model::StyleTable styles;
  std::vector<std::uint32_t> style_ids;  // cellXfs position -> style of `styles`
  std::vector<model::Style> dxfs;        // differential formats in dxfId order
  std::vector<std::uint32_t> palette;    // indexed colours, 0x00RRGGBB
  NumberFormatMap number_formats;        // custom formats by id
  std::vector<base::Arc<model::CellPicture>> cell_pictures;  // by value-metadata index
  std::optional<vexil::opc::ContentTypes> content_types;     // read when a part is first kept
  PythonScripts python;
  base::FlatMap<std::string, std::string> persons;  // person id -> display name
  std::function<bool(std::string_view)> is_evaluator_name;
  std::function<bool(std::string_view)> is_known_function;
  // Workbook-wide id of the next picture, chart or shape read; stays at its maximum.
  std::uint32_t next_object_id = 1;
  // The sheet phase's running totals (cells, shared-formula bytes, table ids) live in the
  // worksheet reader's context, which the package reader fills from this one.
};

// The 64-entry default indexed palette, 0x00RRGGBB.
const std::vector<std::uint32_t>& default_indexed_palette();

// A fresh context over an opened package.
XlsxReader new_xlsx_reader(ReaderPackage package);

// A related part that may be missing or damaged: none with the notice "missing part {name}" or
// "skipped {name}: {error}"; only TooLarge is returned as an error.
std::expected<std::optional<XlsxElement>, XlsxReadError> xlsx_read_optional_part_xml(
    XlsxReader& context, std::string_view name);

}  // namespace tabulorix::xlsx

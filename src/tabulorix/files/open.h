#pragma once
// Opening a workbook from a file's bytes: the format from the content first and the name second,
// decryption with the user's password, dispatch to the readers (or the SYLK and web-page imports
// here), then the finishing passes every open shares. Errors are the user's sentences.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tabulorix/files/html_table.h"
#include "tabulorix/model/workbook.h"
#include "tabulorix/xlsx/read/package.h"
#include "vexil/decrypt/secret.h"

namespace tabulorix::files {

// Extension kinds, in the order documents and the save side share.
enum class FileKind : std::uint8_t { Xlsx, Xls, Xlsb, Ods, Csv, Tsv, Json, Html, Sylk };
// The kind of the last path component's extension (ASCII case ignored); none for no extension,
// a leading-dot-only name ("".csv"), ".." or an unknown extension.
std::optional<FileKind> file_kind_from_extension(std::string_view path);

// The result of every open: the workbook and the notices for the user, in order.
struct OpenedWorkbook {
  model::Workbook workbook;
  std::vector<std::string> notices;
};
using OpenResult = std::expected<OpenedWorkbook, std::string>;

// Delimited text opened from a file may cover at most this many cells (the used range).
inline constexpr std::uint64_t kMaxOpenedTextCells = 16'000'000;
// Web pages larger than this go straight to the text readers.
inline constexpr std::size_t kMaxHtmlOpenBytes = 536'870'912;
// The HTML check decodes only this much of the file's start.
inline constexpr std::size_t kHtmlSniffBytes = 65'536;

inline constexpr std::string_view kPasswordNotice =
    "This workbook was password-protected. Tabulorix saves it without the password.";

// The open command's entry: decrypts an encrypted package with `password` (never kept, never in a
// message), opens the plain bytes and runs the finishing passes. `name` is the file name or path
// used in messages and for naming sheets.
OpenResult open_workbook_file_bytes(std::string_view name, std::span<const std::uint8_t> bytes,
                                    const vexil::decrypt::SecretBytes* password, bool csv_as_text);
// Detection and dispatch for bytes that are not (or no longer) an encrypted package, with the
// finishing passes.
OpenResult open_workbook_bytes(std::string_view name, std::span<const std::uint8_t> bytes,
                               bool csv_as_text);

// Detection and dispatch alone, without the finishing passes (timing and tests).
OpenResult read_workbook_bytes(std::string_view name, std::span<const std::uint8_t> bytes,
                               bool csv_as_text);

// Whether the start of the bytes is a web page (doctype, html, table, head, body or meta first).
bool starts_like_html(std::span<const std::uint8_t> bytes);

// One sheet "Sheet1" from a SYLK file.
OpenResult import_sylk(std::string_view name, std::span<const std::uint8_t> bytes);
// A web page's table as a one-sheet workbook; `text` is the whole decoded page.
OpenResult open_html_table_as_workbook(std::string_view name, std::string_view text,
                                       const std::vector<HtmlRow>& rows,
                                       std::optional<FileKind> extension_kind, bool csv_as_text);

// The rows as tab-separated text, one line per row; numbers in General form unless as_text.
std::string html_rows_as_tsv(const std::vector<HtmlRow>& rows, bool as_text);

// The stem of the last path component names the first sheet.
void name_sheet_after_file(model::Workbook& workbook, std::string_view name);
// * / : ? [ \ ] removed, at most 31 characters, apostrophes trimmed; an empty result or "history"
// (any case) leaves the name.
void rename_first_sheet(model::Workbook& workbook, std::string_view text);

// The reader hooks into the worksheet function registry.
xlsx::ReadOptions registry_read_options();

// Finishing passes after any reader: stored macros, Python cells, over-long Python code.
void finish_opened_workbook(OpenedWorkbook& opened);

}  // namespace tabulorix::files

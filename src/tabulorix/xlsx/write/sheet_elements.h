#pragma once
// The worksheet elements after sheetData: protection, merges, hyperlinks and page setup.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tabulorix/model/password_hash.h"
#include "tabulorix/model/sheet.h"
#include "tabulorix/xlsx/write/package_parts.h"

namespace tabulorix::xlsx {

// The attributes of a stored hash: legacy as password="CBEB", iterated as algorithmName,
// hashValue, saltValue and spinCount; a prefix ("workbook") names them workbookPassword, ….
std::string write_password_hash_attrs(const model::PasswordHash& hash, std::string_view prefix);

std::optional<std::uint32_t> paper_size_code(std::string_view name);

// sheetProtection and protectedRanges. A sheet whose only hash is the 64-bit form is written
// protected without a hash, with a notice.
std::string write_protection_elements(const model::Sheet& sheet, std::vector<std::string>& notices);
std::string write_merge_cells(const model::Sheet& sheet);
// External targets add their relationships to `relationships`.
std::string write_hyperlinks(const model::Sheet& sheet, RelationshipList& relationships);
// printOptions, pageMargins, pageSetup, headerFooter, rowBreaks and colBreaks.
std::string write_page_setup_elements(const model::Sheet& sheet);

}  // namespace tabulorix::xlsx

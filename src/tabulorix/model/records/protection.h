#pragma once
// Sheet protection and the ranges that stay editable.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "tabulorix/core/references.h"
#include "tabulorix/model/password_hash.h"
#include "tabulorix/model/records/anchor.h"

namespace tabulorix::model {

struct SheetProtection {
  std::optional<PasswordHash> password;
  std::optional<std::uint64_t> password_hash;  // older 64-bit form, consulted without `password`
  // What users may still do on the protected sheet (the protect command fills these).
  bool select_locked = false;
  bool select_unlocked = false;
  bool format_cells = false;
  bool format_columns = false;
  bool format_rows = false;
  bool insert_columns = false;
  bool insert_rows = false;
  bool delete_columns = false;
  bool delete_rows = false;
  bool sort = false;
  bool autofilter = false;
  bool operator==(const SheetProtection&) const = default;
};

// Cells that stay editable on a protected sheet, optionally behind their own password.
struct EditRange {
  std::string title;
  std::vector<core::RangeRef> ranges;
  std::optional<PasswordHash> password;
  std::optional<std::string> security_descriptor;  // kept for the package format
  bool operator==(const EditRange&) const = default;
};

}  // namespace tabulorix::model

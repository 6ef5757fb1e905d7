#pragma once
// Slicers.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "tabulorix/core/references.h"
#include "tabulorix/model/records/anchor.h"

namespace tabulorix::model {

struct Slicer {
  std::uint32_t id = 0;
  std::string table;   // table name, matched without ASCII case
  std::string column;  // column of that table, matched the same way
  std::string caption;
  Anchor anchor;
  std::optional<std::vector<std::string>> selected;  // none: every item selected
  std::uint32_t columns = 1;                         // columns of item buttons
  bool operator==(const Slicer&) const = default;
};

}  // namespace tabulorix::model

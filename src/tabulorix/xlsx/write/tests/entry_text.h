#pragma once
// The text of one entry of a saved package, for tests: "<missing>" when there is none.

#include <string>
#include <string_view>
#include <vector>

#include "vexil/opc/archive.h"

namespace tabulorix::xlsx::testing {

inline std::string entry_text(const std::vector<std::uint8_t>& bytes, std::string_view name) {
  auto archive = vexil::opc::archive_open(bytes, 100'000);
  if (!archive) return "<no archive>";
  for (std::size_t i = 0; i < archive->entries.size(); ++i)
    if (archive->entries[i].name == name) {
      auto data = vexil::opc::archive_read_entry(*archive, i, name, 1u << 30);
      return data ? std::string(data->begin(), data->end()) : "<unreadable>";
    }
  return "<missing>";
}

}  // namespace tabulorix::xlsx::testing

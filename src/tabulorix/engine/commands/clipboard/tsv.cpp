#include "tabulorix/engine/commands/clipboard/tsv.h"

#include <cstdint>

namespace tabulorix::engine {

TsvRows parse_tab_separated(std::string_view text) {
  TsvRows rows;
  std::vector<std::string> row;
  std::string field;
  bool fresh = true;
  std::int64_t budget = static_cast<std::int64_t>(text.size());
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    const char ch = text[i];
    if (ch == '\t') {
      row.push_back(std::move(field));
      field.clear();
      fresh = true;
      ++i;
    } else if (ch == '\n') {
      row.push_back(std::move(field));
      field.clear();
      rows.push_back(std::move(row));
      row.clear();
      fresh = true;
      ++i;
    } else if (ch == '\r') {
      ++i;
    } else if (ch == '"' && fresh && budget > 0) {
      // Look for the closing quote; on success the field is the quoted content.
      std::string content;
      std::size_t j = i + 1;
      bool closed = false;
      while (j < n) {
        if (text[j] != '"') {
          content.push_back(text[j++]);
          continue;
        }
        if (j + 1 < n && text[j + 1] == '"') {
          content.push_back('"');
          j += 2;
          continue;
        }
        if (j + 1 == n || text[j + 1] == '\t' || text[j + 1] == '\r' || text[j + 1] == '\n')
          closed = true;
        break;
      }
      if (closed) {
        field = std::move(content);
        fresh = false;
        i = j + 1;
      } else {
        // Not a quoted field: re-read everything after the opening quote as plain text.
        const std::size_t stretch = (j < n ? j + 1 : n) - i;
        budget = budget > static_cast<std::int64_t>(stretch)
                     ? budget - static_cast<std::int64_t>(stretch)
                     : 0;
        field.assign(1, '"');
        fresh = false;
        ++i;
      }
    } else {
      field.push_back(ch);
      fresh = false;
      ++i;
    }
  }
  if (!field.empty() || !row.empty()) {
    row.push_back(std::move(field));
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace tabulorix::engine

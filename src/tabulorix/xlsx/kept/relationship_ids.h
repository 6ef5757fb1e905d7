#pragma once
// Relationship ids inside kept XML: every attribute in the relationships namespace (either URI)
// is handed to a function that keeps, records or replaces it; all else passes byte for byte.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tabulorix::xlsx {

inline constexpr std::size_t kMaxKeptXmlDepth = 256;

// The new value of a relationship attribute (as written, references not expanded), or none to
// refuse the text.
using RelationshipIdReplacer = std::function<std::optional<std::string>(std::string_view)>;

std::optional<std::string> remap_part_relationship_ids(std::string_view text,
                                                       const RelationshipIdReplacer& replace);

}  // namespace tabulorix::xlsx

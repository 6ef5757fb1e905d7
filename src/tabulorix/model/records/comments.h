#pragma once
// Comments, notes and hyperlinks.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "tabulorix/core/references.h"
#include "tabulorix/model/color.h"
#include "tabulorix/model/records/anchor.h"

namespace tabulorix::model {

// One corner of a note's box, relative to the note's cell.
struct NoteCorner {
  std::int64_t col = 0;  // columns from the cell's column; may be negative
  std::uint32_t col_px = 0;
  std::int64_t row = 0;
  std::uint32_t row_px = 0;
  bool operator==(const NoteCorner&) const = default;
};

struct NoteBox {
  NoteCorner from;
  NoteCorner to;
  std::optional<std::pair<double, double>> size_pt;  // width, height; none: 108 x 59.25
  bool operator==(const NoteBox&) const = default;
};

// A note (threaded false) or a threaded comment.
struct Comment {
  std::string author;
  std::string text;
  std::vector<std::pair<std::string, std::string>> replies;  // (author, text), oldest first
  bool threaded = false;
  bool resolved = false;
  bool visible = false;
  std::vector<std::string> dates;  // [0] the first comment, [k] the k-th reply
  std::optional<NoteBox> note_box;
  bool operator==(const Comment&) const = default;
};

struct Hyperlink {
  std::string target;
  std::optional<std::string> tooltip;
  bool external = false;
  bool operator==(const Hyperlink&) const = default;
};

}  // namespace tabulorix::model

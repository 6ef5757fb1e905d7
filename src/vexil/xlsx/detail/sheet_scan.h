#pragma once
// The fast reader of sheet data: rows, cells, values and formulas read straight from the text of
// a worksheet part when they take the plain form writers use (no references beyond the predefined
// entities and character references, comments, rich inline strings or white space between
// elements). Anything else is left to the element-tree reader.

#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vexil::xlsx::detail {

struct ScanAttr {
  std::string_view name;  // canonical
  std::string_view value;
};

struct ScanElement {
  std::uint32_t first_attr = 0;
  std::uint32_t attr_count = 0;
  std::string_view text;  // raw text content
};

struct ScanCell {
  ScanElement c;
  std::optional<ScanElement> v;
  std::optional<ScanElement> f;
  std::optional<ScanElement> is;  // the text of an inline string in the bare form <is><t>…</t></is>
};

struct ScanRow {
  ScanElement row;
  std::vector<ScanAttr> attrs;      // of the row and all its descendants
  std::deque<std::string> decoded;  // texts with references resolved, which elements point into

  std::span<const ScanCell> cells() const noexcept { return {storage_.data(), cell_count_}; }
  // A cell with no value, formula or inline string yet; its start tag is the caller's to fill.
  ScanCell& add_cell() {
    if (cell_count_ == storage_.size()) storage_.emplace_back();
    ScanCell& cell = storage_[cell_count_++];
    cell.v.reset();
    cell.f.reset();
    cell.is.reset();
    return cell;
  }
  void clear() {
    cell_count_ = 0;
    attrs.clear();
    decoded.clear();
  }

 private:
  // Cells are reused from row to row: clearing and zeroing them again costs more than reading.
  std::vector<ScanCell> storage_;
  std::size_t cell_count_ = 0;
};

enum class ScanStatus : std::uint8_t { Row, End, Unsupported };

// Reads rows one at a time from the content of "sheetData".
class SheetScanner {
 public:
  // `prefixes`: (written prefix, canonical prefix) of the declarations in scope.
  SheetScanner(std::string_view text, std::size_t begin,
               std::vector<std::pair<std::string, std::string>> prefixes)
      : text_(text), pos_(begin), prefixes_(std::move(prefixes)) {}
  ScanStatus next(ScanRow& row);
  std::size_t position() const noexcept { return pos_; }

 private:
  enum class TagEnd : std::uint8_t { Open, SelfClose, Unsupported };
  TagEnd attributes(ScanRow& row, ScanElement& element);
  bool element_text(ScanRow& row, ScanElement& element);
  bool end_tag(std::string_view name);
  bool at_start_tag(std::string_view name) const noexcept;
  std::optional<std::string_view> canonical_name(std::string_view written, bool prefixed);

  std::string_view text_;
  std::size_t pos_;
  std::vector<std::pair<std::string, std::string>> prefixes_;
  std::deque<std::string> names_;  // canonical names that differ from the written ones
};

// Scans the namespace declarations of the start tag at `lt` into (prefix, URI) pairs; false when
// the tag is not in the plain form.
bool scan_declarations(std::string_view text, std::size_t lt,
                       std::vector<std::pair<std::string, std::string>>& out,
                       std::size_t* tag_end = nullptr, bool* self_closing = nullptr);

}  // namespace vexil::xlsx::detail

#pragma once
// The read error of every workbook package reader, and the de-duplicated warning list that an
// import hands back beside its model.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/hash.h"
#include "vexil/opc/read.h"

namespace vexil::xlsx {

struct XlsxError {
  enum class Kind : std::uint8_t { Zip = 0, Xml = 1, Invalid = 2, TooLarge = 3 };
  Kind kind = Kind::Invalid;
  std::string text;  // lower case, no final period
  // A TooLarge raised by a limit of the XML parser (depth, nodes, attributes): it damages the
  // part that hit it, which a reader may skip, rather than the package. Decided by the error's
  // origin, never by its wording.
  bool xml_limit = false;
  friend bool operator==(const XlsxError&, const XlsxError&) = default;
};

inline XlsxError xlsx_invalid(std::string text) {
  return XlsxError{XlsxError::Kind::Invalid, std::move(text)};
}

// "the file is not a valid zip package: {}" and so on, by kind.
std::string format_xlsx_error(const XlsxError& error);

// Maps a package error: ZIP texts lose the "zip: " prefix; limits (package and XML) are TooLarge.
XlsxError xlsx_part_error_from_opc(opc::OpcError error);

// At most 1000 distinct texts in first-pushed order; further texts are dropped silently. A hash
// set beside the list keeps a hostile file's millions of pushes linear.
class ReaderNotices {
 public:
  static constexpr std::size_t kMaxWarnings = 1000;  // a damaged file must not flood the user

  void push_warning(std::string text);
  void push_warning_str(std::string_view text);

  const std::vector<std::string>& items() const noexcept { return items_; }
  std::size_t size() const noexcept { return items_.size(); }
  bool empty() const noexcept { return items_.empty(); }

 private:
  bool accepts(std::string_view text) const noexcept;
  std::vector<std::string> items_;
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept {
      return std::hash<std::string_view>{}(s);
    }
  };
  struct TextEq {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const noexcept { return a == b; }
  };
  base::FlatSet<std::string, TextHash, TextEq> seen_;
};

inline void push_warning(ReaderNotices& notices, std::string text) {
  notices.push_warning(std::move(text));
}
inline void push_warning_str(ReaderNotices& notices, std::string_view text) {
  notices.push_warning_str(text);
}

}  // namespace vexil::xlsx

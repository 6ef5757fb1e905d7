#pragma once
// The content of an external link to another workbook, as a binary external-link part holds it:
// the other workbook's path, sheet names, defined names and cached cell values.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/shared_text.h"

namespace vexil::xlsx {

struct XlsxExternalDefinedName {
  std::string name;
  std::optional<std::string> refers_to;   // "='Sheet'!$A$1" or "=#REF!"
  std::optional<std::uint32_t> sheet_id;  // zero-based position in sheet_names; none: workbook
  friend bool operator==(const XlsxExternalDefinedName&, const XlsxExternalDefinedName&) = default;
};

struct XlsxExternalValue {
  struct Empty {
    friend bool operator==(Empty, Empty) = default;
  };
  struct Number {
    double value;  // finite, never -0
    friend bool operator==(Number, Number) = default;
  };
  struct Text {
    base::SharedText text;
    friend bool operator==(const Text& a, const Text& b) { return a.text.view() == b.text.view(); }
  };
  struct Bool {
    bool value;
    friend bool operator==(Bool, Bool) = default;
  };
  struct Error {
    std::uint8_t code;  // file error code
    friend bool operator==(Error, Error) = default;
  };
  std::variant<Empty, Number, Text, Bool, Error> value;
  friend bool operator==(const XlsxExternalValue&, const XlsxExternalValue&) = default;
};

struct XlsxExternalCell {
  std::uint32_t row = 0;  // zero-based
  std::uint32_t col = 0;
  XlsxExternalValue value;
  friend bool operator==(const XlsxExternalCell&, const XlsxExternalCell&) = default;
};

struct XlsxExternalSheetData {
  std::uint32_t sheet_id = 0;  // zero-based position in sheet_names
  bool refresh_error = false;
  std::vector<XlsxExternalCell> cells;  // record order
  friend bool operator==(const XlsxExternalSheetData&, const XlsxExternalSheetData&) = default;
};

struct XlsxExternalBookData {
  std::vector<std::string> sheet_names;
  std::vector<XlsxExternalDefinedName> defined_names;
  std::vector<XlsxExternalSheetData> sheet_data_set;
  std::optional<std::string> target;  // the relationship's Target as written
  friend bool operator==(const XlsxExternalBookData&, const XlsxExternalBookData&) = default;
};

// What became of one external-link part: unreadable, a DDE or OLE link, or a book.
struct XlsxExternalLinkState {
  enum class Kind : std::uint8_t { Unreadable, NoBook, Book };
  Kind kind = Kind::Unreadable;
  std::optional<XlsxExternalBookData> book;  // Book only
  friend bool operator==(const XlsxExternalLinkState&, const XlsxExternalLinkState&) = default;
};

// Part name -> outcome; every link part is read at most once per import.
using XlsbExternalLinkMap = std::map<std::string, XlsxExternalLinkState>;

}  // namespace vexil::xlsx

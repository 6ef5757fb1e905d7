#pragma once
// Rich text of shared strings, inline strings and comments: runs with their properties, phonetic
// readings, and colours. Reading never fails; building writes the schema's child order.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/shared_text.h"
#include "vexil/xml/tree.h"

namespace vexil::xlsx {

struct XlsxColor {
  enum Kind : std::uint32_t { Auto = 0, Rgb = 1, Theme = 2, Indexed = 3 };
  std::uint32_t kind = Auto;
  std::uint32_t value = 0;  // ARGB, theme index or palette index
  double tint = 0;          // -1 ... 1
  friend bool operator==(const XlsxColor&, const XlsxColor&) = default;
};

enum class XlsxUnderline : std::uint8_t {
  None = 0,
  Single = 1,
  Double = 2,
  SingleAccounting = 3,
  DoubleAccounting = 4
};
enum class XlsxVertAlign : std::uint8_t { Baseline = 0, Superscript = 1, Subscript = 2 };
enum class XlsxFontScheme : std::uint8_t { None = 0, Major = 1, Minor = 2 };

struct XlsxRunProps {
  std::optional<double> size;
  std::optional<std::string> name;  // at most 255 characters
  std::optional<std::uint32_t> family;
  std::optional<std::uint32_t> charset;
  std::optional<XlsxColor> color;
  std::optional<bool> bold, italic, strike, outline, shadow, condense, extend;
  std::optional<XlsxUnderline> underline;
  std::optional<XlsxVertAlign> vert_align;
  std::optional<XlsxFontScheme> scheme;
  friend bool operator==(const XlsxRunProps&, const XlsxRunProps&) = default;
};

struct XlsxRun {
  std::optional<XlsxRunProps> props;
  std::string text;  // escapes decoded
  friend bool operator==(const XlsxRun&, const XlsxRun&) = default;
};

struct XlsxPhoneticRun {
  std::string text;         // never empty
  std::uint32_t start = 0;  // UTF-16 offsets into the plain text, start < end
  std::uint32_t end = 0;
  friend bool operator==(const XlsxPhoneticRun&, const XlsxPhoneticRun&) = default;
};

struct XlsxPhoneticProps {
  std::uint32_t font_id = 0;
  std::optional<std::string> kind;       // "Hiragana", "noConversion", ...
  std::optional<std::string> alignment;  // "left", "center", "noControl", "distributed"
  friend bool operator==(const XlsxPhoneticProps&, const XlsxPhoneticProps&) = default;
};

struct XlsxRichText {
  std::vector<XlsxRun> runs;  // empty for plain text
  std::vector<XlsxPhoneticRun> phonetic_runs;
  std::optional<XlsxPhoneticProps> phonetic_props;
  base::SharedText text;  // the whole plain text, escapes decoded
  std::uint64_t dropped_phonetic_runs = 0;
};

XlsxRichText xlsx_read_rich_text(const xml::XmlElement& element);
std::string xlsx_rich_plain_text(const xml::XmlElement& element);
XlsxRun xlsx_read_run(const xml::XmlElement& run);
std::string xml_join_child_texts(const xml::XmlElement& element, std::string_view name);
XlsxRunProps xlsx_read_run_props(const xml::XmlElement& element);
XlsxColor xlsx_read_color(const xml::XmlElement& element);

xml::XmlElement xlsx_build_rich_text(const XlsxRichText& rich, std::string_view name);
// `in_run` writes the font name as "rFont", else as "name".
xml::XmlElement xlsx_build_run_props(const XlsxRunProps& props, std::string_view name, bool in_run);
xml::XmlElement xlsx_build_color(const XlsxColor& color, std::string_view name);

}  // namespace vexil::xlsx

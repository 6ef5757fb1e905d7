#pragma once
// The cell style record and the workbook's style table. Cells refer to a style by its position in
// the table; interning hands out the position of an equal style so each distinct style is kept once.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/arc.h"
#include "base/hash.h"
#include "base/shared_text.h"
#include "tabulorix/model/color.h"

namespace tabulorix::model {

enum class Underline : std::uint8_t { None, Single, Double, SingleAccounting, DoubleAccounting };
enum class VertAlign : std::uint8_t { Baseline, Superscript, Subscript };
enum class PatternType : std::uint8_t {
  None, Solid, Gray50, Gray75, Gray25, Gray125, Gray0625, DarkHorizontal, DarkVertical, DarkDown,
  DarkUp, DarkGrid, DarkTrellis, LightHorizontal, LightVertical, LightDown, LightUp, LightGrid,
  LightTrellis
};
enum class BorderStyle : std::uint8_t {
  None, Thin, Medium, Thick, Dashed, Dotted, Double, Hair, MediumDashed, DashDot, MediumDashDot,
  DashDotDot, MediumDashDotDot, SlantDashDot
};
enum class HAlign : std::uint8_t {
  General, Left, Center, Right, Fill, Justify, CenterAcross, Distributed
};
enum class VAlign : std::uint8_t { Top, Center, Bottom, Justify, Distributed };
enum class ReadingOrder : std::uint8_t { Context, LeftToRight, RightToLeft };

struct Font {
  std::string name = "Calibri";
  float size = 11;  // points
  bool bold = false;
  bool italic = false;
  Underline underline = Underline::None;
  bool strike = false;
  Color color;
  VertAlign vert = VertAlign::Baseline;
  std::optional<std::uint8_t> charset;
  std::optional<std::uint8_t> family;
  bool minor = true;  // the theme's minor (body) font
};

struct Fill {
  PatternType pattern = PatternType::None;
  Color fg;
  Color bg;
  bool operator==(const Fill&) const = default;
};

struct BorderLine {
  BorderStyle style = BorderStyle::None;
  Color color;
  bool operator==(const BorderLine&) const = default;
};

struct Borders {
  BorderLine left, right, top, bottom, diag_down, diag_up;
  bool operator==(const Borders&) const = default;
};

struct Alignment {
  HAlign h = HAlign::General;
  VAlign v = VAlign::Bottom;
  bool wrap = false;
  bool shrink = false;
  std::uint8_t indent = 0;
  std::int16_t rotation = 0;  // degrees -90..90, or 255 for stacked text
  std::optional<ReadingOrder> reading_order;
  bool operator==(const Alignment&) const = default;
};

struct Protection {
  bool locked = true;
  bool hidden = false;
  bool operator==(const Protection&) const = default;
};

// Attributes a differential format states with the value an unstated attribute has.
struct DxfStated {
  bool bold = false;
  bool italic = false;
  bool strike = false;
  bool underline = false;
  bool size = false;
  bool name = false;
  std::optional<std::string> scheme;
  bool protection = false;
  bool operator==(const DxfStated&) const = default;
};

base::SharedText general_format_text();

struct Style {
  Font font;
  Fill fill;
  Borders borders;
  Alignment align;
  base::SharedText num_fmt = general_format_text();
  Protection protection;
  DxfStated dxf_stated;
};

// Every field equal; font sizes compare as numbers, so a size that is not a number equals nothing.
bool style_eq(const Style& a, const Style& b) noexcept;
// Conditional-format rules and named styles hold whole styles; they compare as the table does.
inline bool operator==(const Style& a, const Style& b) noexcept { return style_eq(a, b); }
// Agrees with style_eq: equal styles hash alike.
std::size_t style_hash(const Style& s) noexcept;

const Style& default_style();

// The styles of a workbook. Copies share the list until one of them interns a new style.
class StyleTable {
 public:
  StyleTable() = default;
  explicit StyleTable(std::vector<Style> styles);

  const std::vector<Style>& styles() const;
  std::size_t size() const { return styles().size(); }
  // Appends without interning (readers); the index is rebuilt on the next intern.
  void push_unindexed(Style style);

  friend std::uint32_t intern_style(StyleTable& table, Style style);
  friend void rebuild_style_index(StyleTable& table);

 private:
  struct StyleKeyHash {
    using is_transparent = void;
    std::size_t operator()(const Style& s) const noexcept { return style_hash(s); }
  };
  struct StyleKeyEq {
    bool operator()(const Style& a, const Style& b) const noexcept { return style_eq(a, b); }
  };
  struct Data {
    std::vector<Style> styles;
    base::FlatMap<Style, std::uint32_t, StyleKeyHash, StyleKeyEq> index;
  };
  base::Arc<Data> data_;
};

// The style at `index`; the first style when out of range; the default style for an empty table.
const Style& style_at(const StyleTable& table, std::uint32_t index);
std::uint32_t intern_style(StyleTable& table, Style style);
void rebuild_style_index(StyleTable& table);
StyleTable style_table_from_style(Style style);
StyleTable style_table_from_styles(std::vector<Style> styles);
StyleTable default_style_table();

// The style at `index` (first style, or the default, when out of range) with another number
// format, interned; returns the index a cell is to carry.
std::uint32_t style_with_number_format(StyleTable& table, std::uint32_t index,
                                       std::string_view format_text);
std::uint32_t style_with_general_format(StyleTable& table, std::uint32_t index);
// Number format "checkbox", centred horizontally.
std::uint32_t checkbox_style(StyleTable& table, std::uint32_t index);

}  // namespace tabulorix::model

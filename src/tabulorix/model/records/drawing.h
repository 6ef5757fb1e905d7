#pragma once
// Pictures, shapes and in-cell pictures.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/arc.h"
#include "tabulorix/core/references.h"
#include "tabulorix/model/color.h"
#include "tabulorix/model/equation_cache.h"
#include "tabulorix/model/records/anchor.h"

namespace tabulorix::model {

// Picture file bytes, shared by every version of the sheet; never changed once shared.
using SharedBytes = base::Arc<std::vector<std::uint8_t>>;
// Same bytes (both empty or null count as equal).
bool shared_bytes_eq(const SharedBytes& a, const SharedBytes& b) noexcept;

struct Image {
  std::uint32_t id = 0;
  Anchor anchor;
  SharedBytes data;
  std::string mime;  // "image/png", "image/jpeg", …
  std::string alt;
  friend bool operator==(const Image& a, const Image& b) noexcept {
    return a.id == b.id && a.anchor == b.anchor && shared_bytes_eq(a.data, b.data) &&
           a.mime == b.mime && a.alt == b.alt;
  }
};

enum class ShapeKind : std::uint8_t {
  Rectangle,
  RoundedRectangle,
  Ellipse,
  Triangle,
  Line,
  Arrow,
  TextBox,
  Icon,
  Ink,
  WordArt,
  Equation
};
enum class ShapeTextAlign : std::uint8_t { Left, Center, Right };
enum class ShapeTextAnchor : std::uint8_t { Top, Middle, Bottom };

// An outline drawn round the letters of a shape's text.
struct TextOutline {
  Color color;
  float width = 0;  // points
  bool operator==(const TextOutline&) const = default;
};

// How a shape's text is drawn; none means the drawing code's default.
struct ShapeFormat {
  bool no_line = false;
  std::optional<float> font_size;  // points
  bool bold = false;
  bool italic = false;
  std::optional<std::string> font;
  std::optional<Color> text_color;
  std::optional<TextOutline> text_outline;
  std::optional<Color> text_shadow;
  std::optional<ShapeTextAlign> align;
  std::optional<ShapeTextAnchor> anchor;
  bool rtl = false;
  bool operator==(const ShapeFormat&) const = default;
};

struct Shape {
  std::uint32_t id = 0;
  ShapeKind kind = ShapeKind::Rectangle;
  Anchor anchor;
  Color fill;
  Color line;
  std::string text;  // shown text; the stroke points of Ink; the source of an Equation
  ShapeFormat format;
  float rotation = 0;                // degrees
  EquationLayoutCache layout_cache;  // kind Equation: the layout of `text`; never stored in files
  bool operator==(const Shape&) const = default;
};

// A picture shown inside a cell.
struct CellPicture {
  std::string mime;
  std::string alt;
  std::vector<std::uint8_t> data;
  bool operator==(const CellPicture&) const = default;
};

}  // namespace tabulorix::model

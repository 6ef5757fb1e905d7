#pragma once
// Equations in drawings: a text-box shape whose description carries the LaTeX source behind a
// marker and a fingerprint of its text body, so the source reads back exactly while nothing else
// changed the body. The OMML conversions come from the equations library through one hook; until
// it is installed an equation is written in its plain-text form, which reads back with its source.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tabulorix/model/color.h"
#include "tabulorix/model/records/drawing.h"
#include "tabulorix/xlsx/read/part_xml.h"

namespace tabulorix::xlsx {

inline constexpr std::string_view kEquationMarker = "tabulorix:latex:";
inline constexpr std::size_t kOmmlMaxDepth = 64;
inline constexpr std::size_t kOmmlBudgetBytes = 1'048'576;

// What the equations library provides; any member may be empty (no conversion).
struct EquationConverters {
  // OMML text (m: prefix) -> LaTeX.
  std::optional<std::string> (*omml_to_latex)(std::string_view omml) = nullptr;
  // Whether the LaTeX is an equation the library accepts.
  bool (*accepts_latex)(std::string_view latex) = nullptr;
  // LaTeX, size in points and colour (RRGGBB or empty) -> OMML text.
  std::optional<std::string> (*latex_to_omml)(std::string_view latex, double points,
                                              std::string_view rgb) = nullptr;
};
// Installed once at start-up by the equations library.
void set_equation_converters(const EquationConverters& converters);

std::string omml_fingerprint(const XlsxElement& body);
// oMath and oMathPara elements within eight levels, not looking inside them; stops at 2.
std::size_t count_omml_equations(const XlsxElement& element, std::size_t depth);
std::string text_body_fingerprint(std::string_view body_xml);
bool omml_is_supported(const XlsxElement& element, std::size_t depth, bool inside_properties,
                       std::size_t& budget);
std::string omml_to_xml_text(const XlsxElement& element);
std::optional<std::string> read_equation_omml(const XlsxElement& body);
std::optional<std::string> equation_from_shape_element(const XlsxElement& sp);
std::string latex_fallback_paragraphs(std::string_view latex, std::string_view run_properties);
std::string equation_sp_xml(std::uint32_t id, std::uint32_t number, const model::Shape& shape,
                            std::string_view fingerprint, std::string_view body);
std::string equation_shape_xml(const model::Shape& shape, std::uint32_t id, std::uint32_t number,
                               const model::Theme& theme);

}  // namespace tabulorix::xlsx

#include "tabulorix/xlsx/drawing/equations.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <vector>

#include "base/unicode.h"
#include "base/utf8.h"
#include "tabulorix/xlsx/drawing/local_tree.h"
#include "tabulorix/xlsx/drawing/shapes.h"
#include "vexil/xml/write.h"

namespace tabulorix::xlsx {
namespace {

constexpr std::uint64_t kFnvBasis = 0xcbf29ce484222325ULL;
constexpr std::uint64_t kFnvPrime = 0x100000001b3ULL;
constexpr std::size_t kMaxMatrixRows = 1000;
constexpr std::size_t kMaxMatrixCells = 64;

std::atomic<const EquationConverters*> g_converters{nullptr};

const EquationConverters& converters() {
  static const EquationConverters none;
  const EquationConverters* c = g_converters.load(std::memory_order_acquire);
  return c ? *c : none;
}

struct Significant {
  std::string_view property;
  std::array<std::string_view, 4> children;
};
constexpr std::array<Significant, 8> kSignificant = {{
    {"rPr", {"nor", "sty", "scr", "lit"}},
    {"fPr", {"type"}},
    {"radPr", {"degHide"}},
    {"naryPr", {"chr", "limLoc", "subHide", "supHide"}},
    {"dPr", {"begChr", "sepChr", "endChr"}},
    {"accPr", {"chr"}},
    {"barPr", {"pos"}},
    {"groupChrPr", {"chr", "pos"}},
}};

const Significant* significant(std::string_view name) {
  for (const auto& s : kSignificant)
    if (s.property == name) return &s;
  return nullptr;
}

bool has_significant_child(const XlsxElement& e, const Significant& s) {
  for (const auto child : s.children)
    if (!child.empty() && xlsx_child(e, child)) return true;
  return false;
}

struct Fingerprinter {
  std::uint64_t h = kFnvBasis;
  std::string pending;
  void add(std::string_view bytes) {
    for (const unsigned char b : bytes) h = (h ^ b) * kFnvPrime;
  }
  void flush() {
    if (pending.empty()) return;
    add("\"");
    add(pending);
    add("\"");
    pending.clear();
  }
  void visit_children(const XlsxElement& e, std::size_t depth) {
    for (const auto& c : e.children) visit(c, depth + 1);
  }
  void visit(const XlsxElement& e, std::size_t depth) {
    if (depth > kOmmlMaxDepth) return;
    const std::string_view name = e.name;
    if (name.size() >= 2 && name.ends_with("Pr")) {
      const Significant* s = significant(name);
      if (!s || !has_significant_child(e, *s)) return;
      flush();
      add("[");
      add(name);
      for (const auto child : s->children) {
        if (child.empty()) continue;
        if (const XlsxElement* c = xlsx_child(e, child)) {
          add(" ");
          add(child);
          add("=");
          add(xml_attr(*c, "val").value_or(""));
        }
      }
      add("]");
      return;
    }
    if (name == "p" || name == "fld" || name == "txBody" || name == "lstStyle")
      return visit_children(e, depth);
    if (name == "t") {
      pending += e.text;
      return;
    }
    if (name == "br") {
      pending += '\n';
      return;
    }
    if (name == "extLst") return;
    if (name == "r") {
      bool marked = false;
      for (const auto& c : e.children)
        if (const Significant* s = significant(c.name); s && has_significant_child(c, *s))
          marked = true;
      visit_children(e, depth);
      if (marked) flush();
      return;
    }
    flush();
    add("<");
    add(name);
    visit_children(e, depth);
    flush();
    add(">");
  }
};

bool math_within(const XlsxElement& body) { return holds_omml(body, 8); }

void escape_omml(std::string& out, std::string_view text) {
  for (const char c : text) switch (c) {
      case '"':
        out += "&quot;";
        break;
      case '&':
        out += "&amp;";
        break;
      case '\'':
        out += "&apos;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        out.push_back(c);
    }
}

bool accepted_name(std::string_view n) {
  static constexpr std::array<std::string_view, 33> kNames = {
      "d",       "e",        "f",         "m",         "r",     "t",      "mr",
      "num",     "den",      "rad",       "deg",       "sub",   "sup",    "acc",
      "bar",     "lim",      "box",       "sSup",      "sSub",  "sPre",   "nary",
      "func",    "oMath",    "eqArr",     "fName",     "phant", "limLow", "limUpp",
      "sSubSup", "groupChr", "oMathPara", "borderBox", ""};
  return !n.empty() && std::find(kNames.begin(), kNames.end(), n) != kNames.end();
}

}  // namespace

void set_equation_converters(const EquationConverters& c) {
  static EquationConverters installed;
  installed = c;
  g_converters.store(&installed, std::memory_order_release);
}

std::string omml_fingerprint(const XlsxElement& body) {
  Fingerprinter f;
  f.visit_children(body, 0);
  f.flush();
  return fmt::format("{:016x}", f.h);
}

std::size_t count_omml_equations(const XlsxElement& element, std::size_t depth) {
  if (depth > 8) return 0;
  if (element.name == "oMath" || element.name == "oMathPara") return 1;
  std::size_t sum = 0;
  for (const auto& c : element.children) {
    sum += count_omml_equations(c, depth + 1);
    if (sum >= 2) break;
  }
  return sum;
}

std::string text_body_fingerprint(std::string_view body_xml) {
  auto tree = xlsx_parse_xml(body_xml);
  return tree ? omml_fingerprint(*tree) : std::string("0000000000000000");
}

bool omml_is_supported(const XlsxElement& e, std::size_t depth, bool inside_properties,
                       std::size_t& budget) {
  if (depth > kOmmlMaxDepth) return false;
  const std::size_t cost = 2 * e.name.size() + 6 * e.text.size() + 16;
  if (cost > budget) return false;
  budget -= cost;
  for (const auto& a : e.attributes) {
    const std::size_t c = 6 * a.value.size() + a.name.size() + 8;
    if (c > budget) return false;
    budget -= c;
  }
  const bool property = inside_properties || (e.name.size() >= 2 && e.name.ends_with("Pr"));
  if (!property && !accepted_name(e.name)) return false;
  if (e.name == "t" && e.text.find('^') != std::string::npos) return false;
  if (e.name == "m" && std::count_if(e.children.begin(), e.children.end(),
                                     [](const XlsxElement& c) { return c.name == "mr"; }) >
                           static_cast<std::ptrdiff_t>(kMaxMatrixRows))
    return false;
  if (e.name == "mr" && std::count_if(e.children.begin(), e.children.end(),
                                      [](const XlsxElement& c) { return c.name == "e"; }) >
                            static_cast<std::ptrdiff_t>(kMaxMatrixCells))
    return false;
  for (const auto& c : e.children)
    if (!omml_is_supported(c, depth + 1, property, budget)) return false;
  return true;
}

std::string omml_to_xml_text(const XlsxElement& e) {
  std::string out = "<m:" + e.name;
  for (const auto& a : e.attributes) {
    out += ' ';
    out += a.name == "val" ? "m:val" : a.name;
    out += "=\"";
    escape_omml(out, a.value);
    out += '"';
  }
  if (e.children.empty() && e.text.empty()) return out + "/>";
  out += '>';
  escape_omml(out, e.text);
  for (const auto& c : e.children) out += omml_to_xml_text(c);
  return out + "</m:" + e.name + ">";
}

std::optional<std::string> read_equation_omml(const XlsxElement& body) {
  for (const auto& p : body.children) {
    if (p.name != "p") continue;
    for (const auto& r : p.children)
      if (r.name == "r" || r.name == "fld")
        if (const XlsxElement* t = xlsx_child(r, "t");
            t && !base::trim_white_space(t->text).empty())
          return std::nullopt;
  }
  std::vector<const XlsxElement*> roots;
  std::vector<std::pair<const XlsxElement*, std::size_t>> stack;
  for (auto it = body.children.rbegin(); it != body.children.rend(); ++it)
    stack.emplace_back(&*it, 1);
  while (!stack.empty()) {
    auto [e, d] = stack.back();
    stack.pop_back();
    if (e->name == "oMath" || e->name == "oMathPara") {
      roots.push_back(e);
      continue;
    }
    if (d < 8)
      for (auto it = e->children.rbegin(); it != e->children.rend(); ++it)
        stack.emplace_back(&*it, d + 1);
  }
  if (roots.size() != 1) return std::nullopt;
  std::size_t budget = kOmmlBudgetBytes;
  if (!omml_is_supported(*roots[0], 0, false, budget)) return std::nullopt;
  const EquationConverters& c = converters();
  if (!c.omml_to_latex) return std::nullopt;
  auto latex = c.omml_to_latex(omml_to_xml_text(*roots[0]));
  if (!latex) return std::nullopt;
  const std::string_view trimmed = base::trim_white_space(*latex);
  if (trimmed.empty() || (c.accepts_latex && !c.accepts_latex(trimmed))) return std::nullopt;
  return std::string(trimmed);
}

std::optional<std::string> equation_from_shape_element(const XlsxElement& sp) {
  const XlsxElement* body = xlsx_child(sp, "txBody");
  const XlsxElement* cnv = local_child(local_child(&sp, "nvSpPr"), "cNvPr");
  const std::string_view descr = cnv ? xml_attr(*cnv, "descr").value_or("") : std::string_view();
  const auto hex = [](char ch) {
    return (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F');
  };
  bool accepted = descr.size() >= 33 && descr.starts_with(kEquationMarker) && descr[32] == ':' &&
                  std::all_of(descr.begin() + 16, descr.begin() + 32, hex) &&
                  base::utf8_is_boundary(descr, 33) &&
                  !base::trim_white_space(descr.substr(33)).empty();
  if (accepted) {
    if (!body) return std::nullopt;
    const std::string_view digits = descr.substr(16, 16);
    const std::string source(descr.substr(33));
    if (omml_fingerprint(*body) == digits) {
      if (math_within(*body)) return source;
      const std::string reference = "<xdr:txBody xmlns:xdr=\"x\" xmlns:a=\"a\">" +
                                    latex_fallback_paragraphs(source, "") + "</xdr:txBody>";
      auto parsed = xlsx_parse_xml(reference);
      if (parsed && plain_paragraphs_text(*parsed) == plain_paragraphs_text(*body)) return source;
      return std::nullopt;
    }
  }
  if (body && math_within(*body)) return read_equation_omml(*body);
  return std::nullopt;
}

std::string latex_fallback_paragraphs(std::string_view latex, std::string_view run_properties) {
  std::string out;
  while (true) {
    const auto lf = latex.find('\n');
    out += "<a:p><a:pPr algn=\"ctr\"/><a:r>";
    out += run_properties;
    out += "<a:t>";
    vexil::xml::xml_escape_text_into(out, latex.substr(0, lf));
    out += "</a:t></a:r></a:p>";
    if (lf == std::string_view::npos) break;
    latex.remove_prefix(lf + 1);
  }
  return out;
}

std::string equation_sp_xml(std::uint32_t id, std::uint32_t number, const model::Shape& shape,
                            std::string_view fingerprint, std::string_view body) {
  std::string descr;
  vexil::xml::xml_escape_attr_into(
      descr, std::string(kEquationMarker) + std::string(fingerprint) + ":" + shape.text);
  return fmt::format(
      "<xdr:sp macro=\"\" textlink=\"\"><xdr:nvSpPr><xdr:cNvPr id=\"{}\" name=\"Equation {}\" "
      "descr=\"{}\"/>"
      "<xdr:cNvSpPr txBox=\"1\"/></xdr:nvSpPr><xdr:spPr>{}<a:prstGeom "
      "prst=\"rect\"><a:avLst/></a:prstGeom><a:noFill/>"
      "</xdr:spPr>{}</xdr:sp>",
      id, number, descr, xfrm_xml(shape.anchor.width, shape.anchor.height, "a:xfrm", 0), body);
}

std::string equation_shape_xml(const model::Shape& shape, std::uint32_t id, std::uint32_t number,
                               const model::Theme& theme) {
  // The layout of the source is the renderer's; without one the text is set at 11 pt.
  const double size = 11;
  const auto rgb = color_hex(shape.line, theme);
  const std::string fill =
      rgb ? fmt::format("<a:solidFill><a:srgbClr val=\"{}\"/></a:solidFill>", *rgb) : "";
  const std::string run = fmt::format("<a:rPr lang=\"en-US\" sz=\"{}\">{}</a:rPr>",
                                      nearest(std::min(size, 11.0) * 100), fill);
  const std::string fallback = latex_fallback_paragraphs(shape.text, run);
  const auto body = [](std::string_view x) {
    return "<xdr:txBody><a:bodyPr wrap=\"none\" lIns=\"0\" tIns=\"0\" rIns=\"0\" bIns=\"0\" "
           "rtlCol=\"0\" anchor=\"ctr\" "
           "anchorCtr=\"1\"/><a:lstStyle/>" +
           std::string(x) + "</xdr:txBody>";
  };
  const std::string plain_body = body(fallback);
  const std::string plain =
      equation_sp_xml(id, number, shape, text_body_fingerprint(plain_body), plain_body);
  const EquationConverters& c = converters();
  if (!c.latex_to_omml || (c.accepts_latex && !c.accepts_latex(shape.text))) return plain;
  const auto omml = c.latex_to_omml(shape.text, size, rgb.value_or(""));
  if (!omml) return plain;
  const std::string math_body = body(fmt::format(
      "<a:p><a:pPr algn=\"ctr\"/><a14:m><m:oMathPara "
      "xmlns:m=\"http://schemas.openxmlformats.org/officeDocument/2006/math\">"
      "<m:oMathParaPr><m:jc "
      "m:val=\"centerGroup\"/></m:oMathParaPr>{}</m:oMathPara></a14:m><a:endParaRPr lang=\"en-US\" "
      "sz=\"{}\"/></a:p>",
      *omml, nearest(size * 100)));
  return "<mc:AlternateContent "
         "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\"><mc:Choice "
         "xmlns:a14=\"http://schemas.microsoft.com/office/drawing/2010/main\" Requires=\"a14\">" +
         equation_sp_xml(id, number, shape, text_body_fingerprint(math_body), math_body) +
         "</mc:Choice><mc:Fallback>" + plain + "</mc:Fallback></mc:AlternateContent>";
}

}  // namespace tabulorix::xlsx

#include "tabulorix/xlsx/read/python_part.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <utility>

#include "base/unicode.h"
#include "tabulorix/model/formula_text.h"
#include "vexil/xlsx/escapes.h"
#include "vexil/xml/write.h"

namespace tabulorix::xlsx {
namespace {

constexpr std::string_view kPythonNamespace =
    "http://schemas.microsoft.com/office/spreadsheetml/2023/python";

// The first `n` characters of UTF-8 text.
std::string_view first_chars(std::string_view text, std::size_t n) {
  if (text.size() <= n) return text;
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (chars == n) return text.substr(0, i);
    ++chars;
  }
  return text;
}

}  // namespace

void collect_python_script(PythonScriptList& list, const XlsxElement& python_script) {
  if (list.scripts.size() >= kMaxPythonScripts) {
    ++list.dropped;
    return;
  }
  const XlsxElement* code = xlsx_child(python_script, "code");
  const std::string_view raw = first_chars(code ? std::string_view(code->text) : std::string_view(),
                                           kMaxRawPythonScriptChars);
  const std::string text = model::normalize_line_endings(vexil::xlsx::ooxml_decode_escapes(raw));
  list.scripts.emplace_back(first_chars(text, kMaxPythonScriptChars));
}

std::string write_python_part(const std::vector<std::string>& code) {
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
  out += "<python xmlns=\"";
  out += kPythonNamespace;
  out += "\"><pythonScripts>";
  for (const std::string& text : code) {
    out += "<pythonScript><code>";
    vexil::xml::xml_escape_text_into(out, vexil::xlsx::ooxml_encode_escapes(text));
    out += "</code></pythonScript>";
  }
  out += "</pythonScripts></python>";
  return out;
}

std::vector<std::string> read_python_part(XlsxReader& reader, const RelList& workbook_rels) {
  const XlsxRelationship* rel = nullptr;
  for (const XlsxRelationship& r : workbook_rels)
    if (!r.external && base::ascii_eq_ignore_case(r.type, "python")) {
      rel = &r;
      break;
    }
  if (!rel) return {};

  vexil::opc::OpcPackage& opc = reader.package.opc();
  const std::uint64_t before = opc.expanded_bytes;
  auto bytes = vexil::opc::opc_read_part(opc, rel->target, kMaxPythonPartBytes);
  if (!bytes) {
    const XlsxReadError error = xlsx_error_from_opc(std::move(bytes.error()));
    if (error.kind == XlsxReadError::Kind::Zip) {
      // A damaged part spends only what it could have taken; later parts still read.
      const std::uint64_t spent = std::min(kMaxPythonPartBytes, opc.limits.max_part_bytes) + 1;
      opc.expanded_bytes = std::min(opc.limits.max_expanded_bytes, before + spent);
    }
    if (error.kind == XlsxReadError::Kind::TooLarge) {
      reader.notices.push_warning(fmt::format(
          "the Python part is too large ({}); Python cells kept only their values", error.text));
    } else {
      reader.notices.push_warning(
          fmt::format("the Python part is damaged ({}); Python cells kept only their values",
                      format_open_error(error)));
    }
    return {};
  }
  if (!bytes->has_value()) {
    reader.notices.push_warning(fmt::format("missing part {}", rel->target));
    return {};
  }

  PythonScriptList list;
  static constexpr std::array<std::string_view, 1> kWatched = {"pythonScript"};
  auto root = xlsx_parse_xml(std::span<const std::uint8_t>(**bytes), kWatched,
                             [&](XlsxElement&& script) -> std::expected<void, XlsxError> {
                               collect_python_script(list, script);
                               return {};
                             });
  if (!root) {
    reader.notices.push_warning(fmt::format("the Python part is damaged ({}); kept {} scripts",
                                            format_open_error(root.error()), list.scripts.size()));
    return std::move(list.scripts);
  }
  if (root->name != "python") {
    reader.notices.push_warning(fmt::format(
        "the Python part has the root <{}>; Python cells kept only their values", root->name));
    return {};
  }
  if (list.dropped > 0)
    reader.notices.push_warning(
        fmt::format("the Python part holds more than {} scripts; {} were not read",
                    kMaxPythonScripts, list.dropped));
  return std::move(list.scripts);
}

}  // namespace tabulorix::xlsx

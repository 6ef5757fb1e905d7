// xls-dump FILE [--password P] [--sheet N]: the records of a legacy workbook as JSON lines.
// Sheets, cells (cell, kind, value, formula, XF), names, merges, validations, rules, pictures,
// comments, resolved cell formats, then the warnings. --sheet N (1-based) keeps one sheet's lines
// and leaves out the workbook-wide names and formats.

#include <charconv>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "base/json/writer.h"
#include "dev_command.h"
#include "vexil/sheetref/sheetref.h"
#include "vexil/xls/globals.h"
#include "vexil/xls/stream.h"

namespace tabulorix::dev {
namespace {

using namespace vexil::xls;
using base::json::Layout;
using base::json::Writer;

std::string range_text(const XlsCellRange& r) {
  return vexil::sheetref::sheetref_range_a1({{r.first_row, r.first_col}, {r.last_row, r.last_col}});
}

void emit(Writer& w) {
  std::string line = w.take();
  line.push_back('\n');
  std::fwrite(line.data(), 1, line.size(), stdout);
}

void write_value(Writer& w, const XlsValue& v) {
  static constexpr const char* kKinds[] = {"empty", "number", "text", "bool", "error"};
  w.key("kind");
  w.string(kKinds[v.index()]);
  switch (xls_value_tag(v)) {
    case XlsValueTag::Empty:
      break;
    case XlsValueTag::Number:
      w.key("value");
      w.f64(std::get<double>(v));
      break;
    case XlsValueTag::Text:
      w.key("value");
      w.string(std::get<base::SharedText>(v).view());
      break;
    case XlsValueTag::Bool:
      w.key("value");
      w.boolean(std::get<bool>(v));
      break;
    case XlsValueTag::Error:
      w.key("value");
      w.string(xls_error_literal(std::get<XlsErrorValue>(v)));
      break;
  }
}

void write_rgb(Writer& w, std::string_view key, std::optional<std::uint32_t> rgb) {
  if (!rgb) return;
  char buf[8];
  std::snprintf(buf, sizeof buf, "%06X", *rgb);
  w.key(key);
  w.string(buf);
}

void dump_sheet(const XlsSheet& s, std::size_t index) {
  Writer w(Layout::Compact);
  w.begin_object();
  w.key("type");
  w.string("sheet");
  w.key("index");
  w.u64(index + 1);
  w.key("name");
  w.string(s.name);
  w.key("visibility");
  w.u64(s.visibility);
  w.key("cells");
  w.u64(s.cells.size());
  if (s.print_area) {
    w.key("print_area");
    w.string(*s.print_area);
  }
  if (s.print_titles) {
    w.key("print_titles");
    w.string(*s.print_titles);
  }
  if (s.autofilter) {
    w.key("autofilter");
    w.string(range_text(*s.autofilter));
  }
  w.end_object();
  emit(w);
  for (const XlsCell& c : s.cells) {
    w.begin_object();
    w.key("type");
    w.string("cell");
    w.key("cell");
    std::string a1;
    vexil::sheetref::sheetref_push_cell_a1(c.row, c.col, a1);
    w.string(a1);
    write_value(w, c.value);
    if (c.formula) {
      w.key("formula");
      w.string(c.formula->view());
    }
    if (auto r = xls_cell_array_range(s, c)) {
      w.key("array");
      w.string(range_text(*r));
    }
    if (c.format) {
      w.key("xf");
      w.u64(*c.format);
    }
    w.end_object();
    emit(w);
  }
  for (const XlsCellRange& r : s.merged) {
    w.begin_object();
    w.key("type");
    w.string("merge");
    w.key("range");
    w.string(range_text(r));
    w.end_object();
    emit(w);
  }
  for (const XlsDataValidation& v : s.validations) {
    w.begin_object();
    w.key("type");
    w.string("validation");
    w.key("ranges");
    w.begin_array();
    for (const auto& r : v.ranges) w.string(range_text(r));
    w.end_array();
    w.key("kind");
    w.u64(v.type);
    w.key("operator");
    w.u64(v.op);
    w.key("formula1");
    w.string(v.formula1);
    if (v.formula2) {
      w.key("formula2");
      w.string(*v.formula2);
    }
    w.end_object();
    emit(w);
  }
  for (const XlsConditionalFormat& cf : s.conditional_formats) {
    w.begin_object();
    w.key("type");
    w.string("rule");
    w.key("ranges");
    w.begin_array();
    for (const auto& r : cf.ranges) w.string(range_text(r));
    w.end_array();
    w.key("rule");
    w.string(cf.rule.kind == XlsCfRule::Kind::CellIs ? "cell_is" : "expression");
    if (cf.rule.kind == XlsCfRule::Kind::CellIs) {
      w.key("operator");
      w.u64(cf.rule.op);
    }
    w.key("formula1");
    w.string(cf.rule.formula1);
    if (cf.rule.formula2) {
      w.key("formula2");
      w.string(*cf.rule.formula2);
    }
    if (cf.format.font_colour.kind == XlsDxfColour::Kind::Rgb)
      write_rgb(w, "font_colour", cf.format.font_colour.rgb);
    if (cf.format.fill && cf.format.fill->background.kind == XlsDxfColour::Kind::Rgb)
      write_rgb(w, "fill", cf.format.fill->background.rgb);
    if (cf.format.bold) {
      w.key("bold");
      w.boolean(*cf.format.bold);
    }
    w.end_object();
    emit(w);
  }
  for (const XlsPicture& p : s.pictures) {
    w.begin_object();
    w.key("type");
    w.string("picture");
    w.key("format");
    w.string(p.mime);
    w.key("size");
    w.u64(p.bytes ? p.bytes->size() : 0);
    w.key("anchor");
    w.begin_array();
    for (std::uint16_t v :
         {p.anchor.first_col, p.anchor.first_col_dx, p.anchor.first_row, p.anchor.first_row_dy,
          p.anchor.last_col, p.anchor.last_col_dx, p.anchor.last_row, p.anchor.last_row_dy})
      w.u64(v);
    w.end_array();
    w.end_object();
    emit(w);
  }
  for (const XlsComment& c : s.comments) {
    w.begin_object();
    w.key("type");
    w.string("comment");
    w.key("cell");
    std::string a1;
    vexil::sheetref::sheetref_push_cell_a1(c.row, c.col, a1);
    w.string(a1);
    w.key("author");
    w.string(c.author);
    w.key("text");
    w.string(c.text);
    w.end_object();
    emit(w);
  }
}

void dump_formats(const XlsWorkbook& wb) {
  Writer w(Layout::Compact);
  for (std::size_t i = 0; i < wb.cell_styles.size(); ++i) {
    const XlsCellStyle& s = wb.cell_styles[i];
    w.begin_object();
    w.key("type");
    w.string("format");
    w.key("xf");
    w.u64(i);
    w.key("number_format");
    w.string(s.number_format);
    if (s.font.name) {
      w.key("font");
      w.string(*s.font.name);
    }
    if (s.font.size) {
      w.key("size");
      w.f32(*s.font.size);
    }
    if (s.font.bold) {
      w.key("bold");
      w.boolean(true);
    }
    if (s.font.italic) {
      w.key("italic");
      w.boolean(true);
    }
    write_rgb(w, "colour", s.font.color);
    if (s.fill_pattern) {
      w.key("pattern");
      w.u64(s.fill_pattern);
      write_rgb(w, "foreground", s.foreground);
    }
    if (s.horizontal) {
      w.key("horizontal");
      w.u64(s.horizontal);
    }
    if (s.bottom.style) {
      w.key("bottom_border");
      w.u64(s.bottom.style);
    }
    w.end_object();
    emit(w);
  }
}

int run_xls_dump(std::span<const std::string_view> args) {
  std::optional<std::string> password;
  std::optional<std::size_t> only;
  std::vector<std::string_view> files;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--password" && i + 1 < args.size()) {
      password = std::string(args[++i]);
    } else if (args[i] == "--sheet" && i + 1 < args.size()) {
      const std::string_view n = args[++i];
      std::size_t v = 0;
      if (std::from_chars(n.data(), n.data() + n.size(), v).ec != std::errc()) v = 0;
      only = v;
    } else {
      files.push_back(args[i]);
    }
  }
  if (files.size() != 1 || (only && *only == 0)) {
    std::fprintf(stderr, "usage: tabulorix-dev xls-dump FILE [--password P] [--sheet N]\n");
    return 2;
  }
  std::ifstream in{std::string(files[0]), std::ios::binary};
  if (!in) {
    std::fprintf(stderr, "xls-dump: can't read %.*s\n", int(files[0].size()), files[0].data());
    return 1;
  }
  std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  auto stream = xls_open(bytes);
  if (!stream) {
    std::fprintf(stderr, "xls-dump: %s\n", format_xls_error(stream.error()).c_str());
    return 1;
  }
  XlsReadLimits limits;
  std::optional<std::string_view> pw;
  if (password) pw = *password;
  auto wb = xls_read_workbook(*stream, pw, limits);
  if (!wb) {
    std::fprintf(stderr, "xls-dump: %s\n", format_xls_error(wb.error()).c_str());
    return 1;
  }
  if (only && *only > wb->sheets.size()) {
    std::fprintf(stderr, "xls-dump: the workbook has %zu sheets\n", wb->sheets.size());
    return 1;
  }
  for (std::size_t i = 0; i < wb->sheets.size(); ++i)
    if (!only || *only == i + 1) dump_sheet(wb->sheets[i], i);
  Writer w(Layout::Compact);
  if (!only) {
    for (const XlsDefinedName& n : wb->defined_names) {
      w.begin_object();
      w.key("type");
      w.string("name");
      w.key("name");
      w.string(n.name);
      if (n.scope) {
        w.key("sheet");
        w.u64(*n.scope + 1);
      }
      w.key("formula");
      w.string(n.formula);
      w.end_object();
      emit(w);
    }
    dump_formats(*wb);
  }
  for (const XlsWarning& warning : wb->warnings) {
    w.begin_object();
    w.key("type");
    w.string("warning");
    w.key("kind");
    w.u64(std::uint64_t(warning.kind));
    if (warning.kind == XlsWarningKind::CellsOutsideGrid) {
      w.key("count");
      w.u64(warning.count);
    }
    if (!warning.text.empty()) {
      w.key("text");
      w.string(warning.text);
    }
    w.end_object();
    emit(w);
  }
  return 0;
}

TBX_DEV_COMMAND("xls-dump",
                "FILE [--password P] [--sheet N]  legacy workbook records as JSON lines",
                run_xls_dump);

}  // namespace
}  // namespace tabulorix::dev

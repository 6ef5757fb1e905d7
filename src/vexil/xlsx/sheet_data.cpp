#include "vexil/xlsx/sheet_data.h"

#include "base/unicode.h"
#include "vexil/sheetref/file_codes.h"
#include "vexil/xlsx/detail/numbers.h"
#include "vexil/xlsx/detail/sheet_scan.h"
#include "vexil/xlsx/escapes.h"
#include "vexil/xlsx/namespaces.h"
#include "vexil/xml/access.h"

namespace vexil::xlsx {
namespace {

using xml::XmlElement;
using V = XlsxCellValue;

constexpr std::uint32_t kMaxOutlineLevel = 7;

bool ascii_not_space(char c) noexcept {
  const auto b = static_cast<unsigned char>(c);
  return b < 0x80 && b != ' ' && (b < 0x09 || b > 0x0D);
}

// Trims Unicode white space; texts with plain ASCII ends, the usual case, are returned as they are.
std::string_view trim(std::string_view s) noexcept {
  if (!s.empty() && ascii_not_space(s.front()) && ascii_not_space(s.back())) return s;
  return base::trim_white_space(s);
}

// parse_xml_u32 with a shortcut for plain digits. Inlined, like the attribute lookups below, so
// that the optional results stay in registers: built on the stack and reloaded whole they stall
// the store buffer on every cell.
[[gnu::always_inline]] inline std::optional<std::uint32_t> read_u32(std::string_view s) noexcept {
  if (!s.empty() && s.size() <= 9) {
    std::uint32_t v = 0;
    bool digits = true;
    for (const char c : s) {
      if (c < '0' || c > '9') {
        digits = false;
        break;
      }
      v = v * 10 + static_cast<std::uint32_t>(c - '0');
    }
    if (digits) return v;
  }
  return xml::parse_xml_u32(s);
}

// A whole-text cell reference into zero-based `row` and `col`; false when the text is not one.
// Plain upper-case references are read inline. The result goes through out-parameters: an
// optional pair built on the stack and reloaded whole stalls the store buffer on every cell.
bool read_cell_ref(std::string_view text, std::uint32_t& row_out, std::uint32_t& col_out) {
  std::size_t i = 0;
  std::uint32_t col = 0;
  while (i < text.size() && i < 3 && text[i] >= 'A' && text[i] <= 'Z')
    col = col * 26 + static_cast<std::uint32_t>(text[i++] - 'A' + 1);
  const std::size_t letters = i;
  std::uint32_t row = 0;
  while (i < text.size() && i - letters < 7 && text[i] >= '0' && text[i] <= '9')
    row = row * 10 + static_cast<std::uint32_t>(text[i++] - '0');
  if (letters > 0 && i > letters && i == text.size()) {
    if (col > sheetref::kGridCols || row == 0 || row > sheetref::kGridRows) return false;
    row_out = row - 1;
    col_out = col - 1;
    return true;
  }
  const auto parsed = sheetref::sheetref_parse_cell_prefix(text);
  if (!parsed || !parsed->rest.empty()) return false;
  row_out = parsed->row;
  col_out = parsed->col;
  return true;
}

// Short names compare faster inline than through memcmp.
bool same_name(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) return false;
  return true;
}
// "#VALUE!": what an unknown error text reads as.
constexpr std::uint8_t kValueErrorCode = 2;

// The reading rules below run over two row forms: a parsed "row" element, and the rows the fast
// scanner reads straight from the text (detail/sheet_scan). Both give the first attribute of a
// name, the first child of a name, and element text.

struct ElementFormula {
  const XmlElement& f;
  std::optional<std::string_view> attr(std::string_view name) const {
    return xml::xml_attr(f, name);
  }
  std::string text() const { return std::string(base::trim_white_space(xml::xml_text(f).view())); }
  template <typename Fn>
  void for_each_attr(Fn&& fn) const {
    for (const auto& a : f.attributes) fn(std::string_view(a.name), std::string_view(a.value));
  }
};

struct ElementCell {
  const XmlElement& c;
  std::optional<std::string_view> attr(std::string_view name) const {
    return xml::xml_attr(c, name);
  }
  bool has_attr(std::string_view name) const { return xml::xml_attr(c, name).has_value(); }
  const XmlElement* inline_string() const { return xml::xml_child(c, "is"); }
  template <typename Fn>
  bool with_value_text(Fn&& fn) const {
    const XmlElement* v = xml::xml_child(c, "v");
    if (!v) return false;
    fn(xml::xml_text(*v).view());
    return true;
  }
  std::optional<ElementFormula> formula() const {
    if (const XmlElement* f = xml::xml_child(c, "f")) return ElementFormula{*f};
    return std::nullopt;
  }
};

struct ElementRow {
  const XmlElement& row;
  std::optional<std::string_view> attr(std::string_view name) const {
    return xml::xml_attr(row, name);
  }
  template <typename Fn>
  void for_each_attr(Fn&& fn) const {
    for (const auto& a : row.attributes) fn(std::string_view(a.name), std::string_view(a.value));
  }
  std::size_t cell_count() const { return 0; }
  template <typename Fn>
  void for_each_cell(Fn&& fn) const {
    for (const auto& node : row.children)
      if (const XmlElement* child = node.element(); child && child->name == "c")
        fn(ElementCell{*child});
  }
};

std::optional<std::string_view> scan_attr(const detail::ScanRow& r, const detail::ScanElement& e,
                                          std::string_view name) {
  for (std::uint32_t k = e.first_attr; k < e.first_attr + e.attr_count; ++k)
    if (same_name(r.attrs[k].name, name)) return r.attrs[k].value;
  return std::nullopt;
}

struct ScanFormulaView {
  const detail::ScanRow& r;
  const detail::ScanElement& e;
  std::optional<std::string_view> attr(std::string_view name) const {
    return scan_attr(r, e, name);
  }
  std::string text() const { return std::string(base::trim_white_space(e.text)); }
  template <typename Fn>
  void for_each_attr(Fn&& fn) const {
    for (std::uint32_t k = e.first_attr; k < e.first_attr + e.attr_count; ++k)
      fn(r.attrs[k].name, r.attrs[k].value);
  }
};

// The attributes a cell is asked for, found in one pass (first occurrence of each).
struct ScanCellView {
  const detail::ScanRow& r;
  const detail::ScanCell& c;
  // Of r t s vm cm ph: the index of the first occurrence in `r.attrs`, valid where `present` has
  // the slot's bit. Left unset otherwise, since zeroing them costs more than reading a cell.
  std::uint32_t index[6];
  std::uint8_t present = 0;
  mutable std::optional<XmlElement> built;  // the inline string, built when asked for

  [[gnu::always_inline]] static int slot(std::string_view name) noexcept {
    if (name.size() == 1) {
      switch (name[0]) {
        case 'r':
          return 0;
        case 't':
          return 1;
        case 's':
          return 2;
        default:
          return -1;
      }
    }
    if (name.size() == 2 && name[1] == 'm') return name[0] == 'v' ? 3 : name[0] == 'c' ? 4 : -1;
    if (name.size() == 2 && name[0] == 'p' && name[1] == 'h') return 5;
    return -1;
  }

  ScanCellView(const detail::ScanRow& row, const detail::ScanCell& cell) : r(row), c(cell) {
    for (std::uint32_t k = c.c.first_attr; k < c.c.first_attr + c.c.attr_count; ++k) {
      const int i = slot(r.attrs[k].name);
      if (i < 0 || (present & (1u << i))) continue;
      index[i] = k;
      present = static_cast<std::uint8_t>(present | (1u << i));
    }
  }
  [[gnu::always_inline]] std::optional<std::string_view> attr(std::string_view name) const {
    const int i = slot(name);
    if (i < 0) return scan_attr(r, c.c, name);
    if (!(present & (1u << i))) return std::nullopt;
    return r.attrs[index[i]].value;
  }
  [[gnu::always_inline]] bool has_attr(std::string_view name) const {
    const int i = slot(name);
    return i >= 0 ? (present & (1u << i)) != 0 : scan_attr(r, c.c, name).has_value();
  }
  // The text of the bare <is><t>…</t></is> form, read without building its element.
  const detail::ScanElement* plain_inline_string() const { return c.is ? &*c.is : nullptr; }
  // The plain inline string as the element tree would hold it, so that one reader reads both.
  const XmlElement* inline_string() const {
    if (!c.is) return nullptr;
    built.emplace("is");
    XmlElement t("t");
    if (!c.is->text.empty())
      t.children.push_back(xml::XmlNode{xml::XmlText{std::string(c.is->text)}});
    built->children.push_back(xml::XmlNode{std::move(t)});
    return &*built;
  }
  template <typename Fn>
  bool with_value_text(Fn&& fn) const {
    if (!c.v) return false;
    fn(c.v->text);
    return true;
  }
  std::optional<ScanFormulaView> formula() const {
    if (c.f) return ScanFormulaView{r, *c.f};
    return std::nullopt;
  }
};

struct ScanRowView {
  const detail::ScanRow& r;
  std::optional<std::string_view> attr(std::string_view name) const {
    return scan_attr(r, r.row, name);
  }
  template <typename Fn>
  void for_each_attr(Fn&& fn) const {
    ScanFormulaView{r, r.row}.for_each_attr(fn);
  }
  std::size_t cell_count() const { return r.cells().size(); }
  template <typename Fn>
  void for_each_cell(Fn&& fn) const {
    for (const auto& cell : r.cells()) fn(ScanCellView{r, cell});
  }
};

[[gnu::always_inline]] inline std::optional<std::uint32_t> attr_u32(const auto& source,
                                                                    std::string_view name) {
  const auto v = source.attr(name);
  return v ? read_u32(*v) : std::nullopt;
}

bool attr_bool(const auto& source, std::string_view name) {
  const auto v = source.attr(name);
  return v ? xml::parse_xml_bool(*v).value_or(false) : false;
}

// Decimal texts of at most 15 digits without exponent are exact as integer over power of ten
// (both exact doubles, one correctly rounded division); others go through the full parser.
std::optional<double> read_number(std::string_view text) noexcept {
  static constexpr double kPow10[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                      1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  std::size_t i = 0;
  const bool negative = !text.empty() && text[0] == '-';
  i += negative;
  std::uint64_t mantissa = 0;
  int digits = 0;
  int fraction = -1;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      mantissa = mantissa * 10 + static_cast<std::uint64_t>(c - '0');
      ++digits;
      if (fraction >= 0) ++fraction;
    } else if (c == '.' && fraction < 0) {
      fraction = 0;
    } else {
      digits = 99;
      break;
    }
  }
  if (digits == 0 || digits > 15) return detail::parse_decimal_float(text);
  const double v = static_cast<double>(mantissa) / kPow10[fraction > 0 ? fraction : 0];
  return negative ? -v : v;
}

V value_from_text(std::string_view type, std::string_view raw) {
  if (same_name(type, "str") || same_name(type, "inlineStr"))
    return V{V::Text{base::SharedText::from(ooxml_decode_escapes(raw))}};
  const std::string_view text = trim(raw);
  if (same_name(type, "n")) {
    if (text.empty()) return V{};
    if (const auto number = read_number(text)) return V{V::Number{*number + 0.0}};
    return V{V::Unparsed{std::string(text)}};
  }
  if (same_name(type, "s")) {
    if (const auto index = read_u32(text)) return V{V::SharedString{*index}};
    return V{V::Unparsed{std::string(text)}};
  }
  if (same_name(type, "b")) return V{V::Bool{text == "1" || text == "true" || text == "TRUE"}};
  if (same_name(type, "e")) {
    const std::uint8_t code = sheetref::sheetref_error_code(text);
    return V{V::Error{code == sheetref::kNoErrorCode ? kValueErrorCode : code}};
  }
  if (same_name(type, "d")) return text.empty() ? V{} : V{V::Date{std::string(text)}};
  if (text.empty()) return V{};
  if (const auto number = read_number(text)) return V{V::Number{*number + 0.0}};
  return V{V::Unparsed{std::string(text)}};
}

template <typename Cell>
void read_value(const Cell& c, V& out) {
  const std::string_view type = c.attr("t").value_or("n");
  if (same_name(type, "inlineStr")) {
    if constexpr (requires { c.plain_inline_string(); }) {
      // What xlsx_read_rich_text makes of an <is> holding one <t>: the text alone.
      if (const auto* plain = c.plain_inline_string()) {
        XlsxRichText rich;
        rich.text = base::SharedText::from(ooxml_decode_escapes(plain->text));
        out.value.template emplace<V::RichText>(
            V::RichText{base::Arc<XlsxRichText>::make(std::move(rich))});
        return;
      }
    }
    if (const XmlElement* is = c.inline_string()) {
      out.value.template emplace<V::RichText>(
          V::RichText{base::Arc<XlsxRichText>::make(xlsx_read_rich_text(*is))});
      return;
    }
  }
  c.with_value_text([&](std::string_view raw) { out = value_from_text(type, raw); });
}

template <typename Formula>
XlsxFormula read_formula(const Formula& f) {
  XlsxFormula formula;
  const auto type = f.attr("t");
  if (type == "shared")
    formula.kind = XlsxFormulaKind::Shared;
  else if (type == "array")
    formula.kind = XlsxFormulaKind::Array;
  else if (type == "dataTable")
    formula.kind = XlsxFormulaKind::DataTable;
  formula.text = f.text();
  formula.shared_index = attr_u32(f, "si");
  if (const auto ref = f.attr("ref")) formula.range = sheetref::sheetref_parse_range(*ref);
  f.for_each_attr([&](std::string_view name, std::string_view value) {
    formula.attributes.emplace_back(name, value);
  });
  return formula;
}

bool is_modelled_row_attribute(std::string_view name) {
  return name == "r" || name == "s" || name == "ht" || name == "spans" || name == "hidden" ||
         name == "collapsed" || name == "customHeight" || name == "outlineLevel" ||
         name == "customFormat";
}

template <typename Row>
std::optional<XlsxRow> read_row(XlsxSheetDataTally& tally, const Row& row) {
  ++tally.rows_read;
  std::uint32_t index = tally.next_row;
  if (const auto r = attr_u32(row, "r")) index = *r - 1u;
  if (index >= sheetref::kGridRows) {
    ++tally.dropped_rows_and_cells;
    row.for_each_cell([&](const auto&) { ++tally.dropped_cells; });
    return std::nullopt;
  }
  tally.next_row = index + 1;

  XlsxRow out;
  out.index = index;
  if (const auto ht = row.attr("ht")) out.height = detail::parse_trimmed_float(*ht);
  out.custom_height = attr_bool(row, "customHeight");
  out.hidden = attr_bool(row, "hidden");
  out.collapsed = attr_bool(row, "collapsed");
  if (const auto level = attr_u32(row, "outlineLevel"))
    out.outline_level = static_cast<std::uint8_t>(std::min(*level, kMaxOutlineLevel));
  if (attr_bool(row, "customFormat")) out.style = attr_u32(row, "s");
  row.for_each_attr([&](std::string_view name, std::string_view value) {
    if (!is_modelled_row_attribute(name)) out.other_attributes.emplace_back(name, value);
  });

  out.cells.reserve(row.cell_count());
  std::uint32_t column = 0;
  row.for_each_cell([&](const auto& c) {
    std::uint32_t cell_row = index;
    std::uint32_t cell_col = column;
    if (const auto ref = c.attr("r")) {
      if (!read_cell_ref(trim(*ref), cell_row, cell_col)) {
        ++tally.dropped_rows_and_cells;
        ++tally.dropped_cells;
        return;
      }
    } else if (column >= sheetref::kGridCols) {
      ++tally.dropped_rows_and_cells;
      ++tally.dropped_cells;
      return;
    }
    XlsxCell& cell = out.cells.emplace_back();
    cell.row = cell_row;
    cell.col = cell_col;
    read_value(c, cell.value);
    if (const auto f = c.formula()) cell.formula = read_formula(*f);
    cell.style = attr_u32(c, "s").value_or(0);
    // Read only when present: the fresh cell holds nothing, and an absent optional built and
    // copied in whole costs a store-forwarding stall on every cell.
    if (c.has_attr("vm")) cell.value_metadata = attr_u32(c, "vm");
    if (c.has_attr("cm")) cell.cell_metadata = attr_u32(c, "cm");
    cell.show_phonetic = attr_bool(c, "ph");
    column = cell.col + 1;
  });
  return out;
}

}  // namespace

std::optional<XlsxRow> xlsx_read_sheet_data(XlsxSheetDataTally& tally, const XmlElement& row) {
  return read_row(tally, ElementRow{row});
}

namespace {

// Bounds that keep the fast reader's rows within the part limits wherever the tree parser's
// rows would be: every row alone stays below these counts.
constexpr std::uint64_t kFastRowNodes = 100'000;
constexpr std::uint64_t kFastRowAttributes = 100'000;

XlsxSheetStream stream_rows(std::string_view text, const xml::XmlLimits& options,
                            XlsxSheetDataTally& tally, const std::function<void(XlsxRow&&)>& sink,
                            std::uint64_t skip_rows) {
  static const std::string kNames[] = {"row"};
  std::uint64_t seen = 0;
  const std::function<void(XmlElement &&)> handler = [&](XmlElement&& row) {
    if (seen++ < skip_rows) return;
    if (auto read = xlsx_read_sheet_data(tally, row)) sink(std::move(*read));
  };
  auto result = xml::parse_xml_tree_streaming(text, options, kNames, handler);
  return XlsxSheetStream{std::move(result.root), std::move(result.error)};
}

std::uint64_t count_byte(std::string_view s, char c) {
  std::uint64_t n = 0;
  for (const char x : s) n += x == c;
  return n;
}

bool has_child(const XmlElement& e, std::string_view name) { return xml::xml_child(e, name); }

// The start of "sheetData" as a child of the root, found by the event reader so that comments,
// CDATA and attribute values before it cannot mislead; nullopt when the part is not plain enough.
struct SheetDataStart {
  std::size_t content_begin;
  std::vector<std::pair<std::string, std::string>> prefixes;  // written -> canonical
};

std::optional<SheetDataStart> find_sheet_data(std::string_view text,
                                              const xml::XmlLimits& options) {
  xml::XmlEventReader reader(text, options, xml::XmlEndNames::Omit);
  xml::XmlEvent event;
  std::vector<std::pair<std::string, std::string>> declarations;
  for (;;) {
    auto more = reader.next(event);
    if (!more || !*more) return std::nullopt;
    if (event.kind != xml::XmlEventKind::Start) continue;
    const std::size_t depth = reader.depth();
    if (depth == 1) {
      if (!detail::scan_declarations(text, event.position, declarations)) return std::nullopt;
      continue;
    }
    if (depth != 2 || event.name != "sheetData") continue;
    if (text.compare(event.position, 10, "<sheetData") != 0) return std::nullopt;
    std::size_t end = 0;
    bool self_closing = false;
    if (!detail::scan_declarations(text, event.position, declarations, &end, &self_closing) ||
        self_closing)
      return std::nullopt;
    SheetDataStart start{end, {}};
    for (const auto& [prefix, uri] : declarations) {
      if (prefix.empty()) continue;
      const auto table = xlsx_canonical_namespaces();
      std::string canonical(kUnknownNamespaceMarker);
      for (const auto& row : table)
        if (row.uri == uri) {
          canonical = std::string(row.prefix);
          break;
        }
      if (uri.empty()) return std::nullopt;
      if (uri == "http://www.w3.org/XML/1998/namespace") return std::nullopt;
      start.prefixes.emplace_back(prefix, std::move(canonical));
    }
    return start;
  }
}

}  // namespace

XlsxSheetStream xlsx_stream_sheet_rows_simple(std::string_view text, const xml::XmlLimits& options,
                                              XlsxSheetDataTally& tally,
                                              const std::function<void(XlsxRow&&)>& sink) {
  return stream_rows(text, options, tally, sink, 0);
}

XlsxSheetStream xlsx_stream_sheet_rows(std::string_view text, const xml::XmlLimits& options,
                                       XlsxSheetDataTally& tally,
                                       const std::function<void(XlsxRow&&)>& sink) {
  const auto simple = [&] { return stream_rows(text, options, tally, sink, 0); };
  // The fast reader covers UTF-8 text without a byte-order mark under roomy limits.
  if (text.size() > options.max_bytes || text.empty() || text[0] != '<' ||
      options.max_elements != xml::kXmlNoLimit || options.max_depth < 8 ||
      options.max_attributes_per_element < 64 || !options.strict)
    return simple();
  const auto start = find_sheet_data(text, options);
  if (!start) return simple();
  const std::size_t content_end = text.rfind("</sheetData");
  if (content_end == std::string_view::npos || content_end < start->content_begin) return simple();

  // The part without its rows, parsed as the tree parser would parse the whole part.
  std::string outer;
  outer.reserve(start->content_begin + (text.size() - content_end));
  outer.append(text.substr(0, start->content_begin));
  outer.append(text.substr(content_end));
  if (2 * count_byte(outer, '<') + 2 + kFastRowNodes > options.max_nodes ||
      count_byte(outer, '=') + kFastRowAttributes > options.max_attributes_total)
    return simple();
  bool stray_rows = false;
  static const std::string kNames[] = {"row"};
  const std::function<void(XmlElement &&)> stray = [&](XmlElement&&) { stray_rows = true; };
  auto outer_result = xml::parse_xml_tree_streaming(outer, options, kNames, stray);
  if (outer_result.error || stray_rows || !outer_result.root ||
      !has_child(*outer_result.root, "sheetData"))
    return simple();

  detail::SheetScanner scanner(text, start->content_begin, start->prefixes);
  detail::ScanRow row;
  std::uint64_t rows = 0;
  for (;;) {
    const detail::ScanStatus status = scanner.next(row);
    if (status == detail::ScanStatus::Row) {
      ++rows;
      if (auto read = read_row(tally, ScanRowView{row})) sink(std::move(*read));
      continue;
    }
    if (status == detail::ScanStatus::End && scanner.position() == content_end)
      return XlsxSheetStream{std::move(outer_result.root), std::nullopt};
    // Something the fast reader does not take: the tree parser reads the part again and goes on
    // after the rows already handed over.
    return stream_rows(text, options, tally, sink, rows);
  }
}

}  // namespace vexil::xlsx

#include "vexil/ods/content.h"

#include <fmt/format.h>

#include <algorithm>

#include "base/saturating.h"
#include "vexil/xml/input.h"

namespace vexil::ods {
namespace {

using Class = OdsElementClass;

constexpr std::uint64_t kMaxContentBytes = 268'435'456;
constexpr std::uint64_t kMaxDepth = 256;
constexpr std::uint64_t kMaxNodes = 2'000'000;
constexpr std::uint64_t kMaxAttributesPerElement = 1'024;
constexpr std::uint64_t kMaxAttributesTotal = 4'000'000;
constexpr std::uint32_t kMaxRepeat = 4'294'967'295u;

OdsError invalid(std::string m) { return {OdsError::Kind::Invalid, std::move(m)}; }
OdsError malformed(std::string_view m) {
  return {OdsError::Kind::Malformed, "ODS: " + std::string(m)};
}
OdsError too_large(std::string m) { return {OdsError::Kind::TooLarge, std::move(m)}; }

std::uint64_t sat_add(std::uint64_t a, std::uint64_t b) { return base::saturating_add(a, b); }
std::uint64_t sat_mul(std::uint64_t a, std::uint64_t b) {
  std::uint64_t r = 0;
  return __builtin_mul_overflow(a, b, &r) ? ~std::uint64_t{0} : r;
}

const xml::XmlPrefixTable& content_prefixes() {
  static const xml::XmlPrefixTable table{
      .entries = {{"office", "urn:oasis:names:tc:opendocument:xmlns:office:1.0"},
                  {"table", "urn:oasis:names:tc:opendocument:xmlns:table:1.0"},
                  {"text", "urn:oasis:names:tc:opendocument:xmlns:text:1.0"},
                  {"calcext",
                   "urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0"}},
      .fallback_prefix = "?",
      .element_hook = {},
      .attribute_hook = {},
  };
  return table;
}

const xml::XmlLimits& content_limits() {
  static const xml::XmlLimits limits{
      .namespace_mode = xml::NamespaceMode::CanonicalPrefixes,
      .prefix_table = &content_prefixes(),
      .max_bytes = kMaxContentBytes,
      .max_depth = kMaxDepth,
      .max_nodes = kMaxNodes,
      .max_elements = xml::kXmlNoLimit,
      .max_attributes_per_element = kMaxAttributesPerElement,
      .max_attributes_total = kMaxAttributesTotal,
      .detach_depth = 0,
      .keep_namespace_declarations = false,
      .strict = true,
      .check_end_tags = true,
      .keep_cdata = false,
      .keep_processing_instructions = false,
      .keep_comments = false,
      .drop_whitespace_text = false,
      .undefined_entities = xml::UndefinedEntities::KeepLiteral,
      .doctype = xml::DocTypePolicy::Accept,
  };
  return limits;
}

struct RowEntry {
  OdsCell cell;
  std::uint32_t col = 0;
  std::uint32_t repeat = 1;
  std::uint32_t col_span = 1;
  std::uint32_t row_span = 1;
  std::uint64_t cost = 0;  // text bytes of one copy
};

struct OpenTable {
  OdsSheet sheet;
  std::size_t depth = 0;
  std::uint32_t next_row = 0;
  bool keep = true;
};

struct OpenRow {
  std::vector<RowEntry> entries;
  std::size_t depth = 0;
  std::uint32_t repeat = 1;
  std::uint32_t next_col = 0;
};

struct OpenCell {
  OdsCell cell;
  std::size_t depth = 0;
  std::uint32_t col_repeat = 1, col_span = 1, row_span = 1;
  bool in_paragraph = false;
  std::size_t paragraph_depth = 0;
  bool content = false;      // something was written in this paragraph
  bool space = false;        // a space is pending
  std::size_t blockers = 0;  // open elements inside the paragraph that are not text containers
};

std::string_view value_attribute_of(OdsValueType t) {
  switch (t) {
    case OdsValueType::Date:
      return "office:date-value";
    case OdsValueType::Time:
      return "office:time-value";
    case OdsValueType::Boolean:
      return "office:boolean-value";
    case OdsValueType::String:
      return "office:string-value";
    default:
      return "office:value";
  }
}

bool is_text_container(Class c) { return c == Class::Paragraph || c == Class::Inline; }

class ContentReader {
 public:
  explicit ContentReader(const OdsOptions& options) : opt_(options) {}

  std::expected<OdsDocument, OdsError> run(std::string_view text) {
    xml::XmlEventReader reader(text, content_limits(), xml::XmlEndNames::Omit);
    xml::XmlEvent event;
    for (;;) {
      auto more = reader.next(event);
      if (!more) return std::unexpected(malformed(xml::format_xml_error(more.error())));
      if (!*more) break;
      std::optional<OdsError> failed;
      switch (event.kind) {
        case xml::XmlEventKind::Start:
          failed = count_node(event.attributes.size());
          if (!failed) failed = start(event);
          break;
        case xml::XmlEventKind::End:
          failed = end();
          break;
        case xml::XmlEventKind::Text:
        case xml::XmlEventKind::CData:
          if (event.text.empty()) break;
          failed = count_node(0);
          if (!failed) failed = text_event(event.text);
          break;
        default:
          break;
      }
      if (failed) return std::unexpected(std::move(*failed));
    }
    if (!root_seen_ || !stack_.empty() || !spreadsheet_seen_)
      return std::unexpected(malformed("incomplete ODS document"));
    if (doc_.sheets.empty()) return std::unexpected(invalid("the spreadsheet has no tables"));
    return std::move(doc_);
  }

 private:
  std::optional<OdsError> count_node(std::size_t attributes) {
    nodes_ = sat_add(nodes_, 1);
    if (nodes_ > kMaxNodes)
      return malformed(
          xml::format_xml_error({xml::XmlErrorKind::TooManyNodes, kMaxNodes, {}, false}));
    attributes_ = sat_add(attributes_, attributes);
    if (attributes_ > kMaxAttributesTotal)
      return malformed(xml::format_xml_error(
          {xml::XmlErrorKind::TooManyAttributes, kMaxAttributesTotal, {}, false}));
    return std::nullopt;
  }

  bool stack_is(std::initializer_list<Class> classes) const {
    return std::equal(stack_.begin(), stack_.end(), classes.begin(), classes.end());
  }

  std::optional<OdsError> start(const xml::XmlEvent& e) {
    const std::size_t d = stack_.size();
    const Class cls = classify_ods_element(e.name);
    if (d == 0) {
      if (root_seen_ || cls != Class::DocumentContent)
        return malformed("expected one office:document-content root");
      root_seen_ = true;
    }
    switch (cls) {
      case Class::Spreadsheet:
        if (d == 2 && stack_is({Class::DocumentContent, Class::Body})) {
          if (spreadsheet_seen_) return malformed("multiple spreadsheets in one document");
          spreadsheet_seen_ = true;
        }
        break;
      case Class::Table:
        if (d == 3 && stack_is({Class::DocumentContent, Class::Body, Class::Spreadsheet})) {
          if (doc_.sheets.size() >= kOdsMaxSheets)
            return too_large(fmt::format("more than {} sheets", kOdsMaxSheets));
          auto name = ods_attr_text(e.attributes, "table:name", opt_);
          if (!name) return name.error();
          const std::size_t index = table_count_++;
          table_ = OpenTable{};
          table_->sheet.name = name->value_or("");
          table_->depth = d;
          table_->keep = !opt_.select_sheet || index == opt_.sheet_index;
        }
        break;
      case Class::Row:
        if (!doc_.truncated && table_ && table_->keep && !row_ && rows_may_open_here(d)) {
          auto repeat =
              ods_attr_count(e.attributes, "table:number-rows-repeated", opt_, kMaxRepeat);
          if (!repeat) return repeat.error();
          row_ = OpenRow{};
          row_->depth = d;
          row_->repeat = *repeat;
        }
        break;
      case Class::Cell:
      case Class::CoveredCell:
        if (!doc_.truncated && row_ && !cell_ && d == row_->depth + 1) {
          if (auto failed = open_cell(e, d, cls == Class::CoveredCell)) return failed;
        }
        break;
      case Class::Paragraph:
        if (cell_ && d == cell_->depth + 1) {
          OdsCell& c = cell_->cell;
          if (c.paragraphs > 0) {
            if (c.text.size() >= opt_.max_cell_text_bytes) return cell_text_too_long();
            c.text.push_back('\n');
            ++c.paragraphs;
          } else {
            c.paragraphs = 1;
          }
          cell_->in_paragraph = true;
          cell_->paragraph_depth = d;
          cell_->content = cell_->space = false;
          cell_->blockers = 0;
        }
        break;
      case Class::Space:
      case Class::Tab:
      case Class::LineBreak:
        if (in_text()) {
          if (auto failed = special_text(e, cls)) return failed;
        }
        break;
      default:
        break;
    }
    if (cell_ && cell_->in_paragraph && d > cell_->paragraph_depth && !is_text_container(cls))
      ++cell_->blockers;
    stack_.push_back(cls);
    return std::nullopt;
  }

  // Every element between the table and depth d is a row container.
  bool rows_may_open_here(std::size_t d) const {
    for (std::size_t i = table_->depth + 1; i < d; ++i)
      if (stack_[i] != Class::RowContainer) return false;
    return true;
  }

  bool in_text() const { return cell_ && cell_->in_paragraph && cell_->blockers == 0; }

  OdsError cell_text_too_long() const {
    return too_large(
        fmt::format("a cell's text is longer than {} bytes", opt_.max_cell_text_bytes));
  }

  std::optional<OdsError> open_cell(const xml::XmlEvent& e, std::size_t d, bool covered) {
    OpenCell c;
    c.depth = d;
    c.cell.covered = covered;
    auto calc_type = ods_attr_text(e.attributes, "calcext:value-type", opt_);
    if (!calc_type) return calc_type.error();
    if (*calc_type == "error") {
      c.cell.value_type = OdsValueType::Error;
    } else {
      auto type = ods_attr_text(e.attributes, "office:value-type", opt_);
      if (!type) return type.error();
      c.cell.value_type = *type ? classify_ods_value_type(**type) : OdsValueType::None;
    }
    auto repeat = ods_attr_count(e.attributes, "table:number-columns-repeated", opt_, kMaxRepeat);
    if (!repeat) return repeat.error();
    auto col_span = ods_attr_count(e.attributes, "table:number-columns-spanned", opt_, kOdsMaxCols);
    if (!col_span) return col_span.error();
    auto row_span = ods_attr_count(e.attributes, "table:number-rows-spanned", opt_, kOdsMaxRows);
    if (!row_span) return row_span.error();
    c.col_repeat = *repeat;
    c.col_span = *col_span;
    c.row_span = *row_span;
    struct Target {
      std::string_view name;
      std::optional<std::string>* field;
    } targets[] = {{value_attribute_of(c.cell.value_type), &c.cell.value},
                   {"office:currency", &c.cell.currency},
                   {"table:formula", &c.cell.formula},
                   {"table:style-name", &c.cell.style_name}};
    for (const Target& t : targets) {
      auto v = ods_attr_text(e.attributes, t.name, opt_);
      if (!v) return v.error();
      *t.field = std::move(*v);
    }
    cell_ = std::move(c);
    return std::nullopt;
  }

  std::optional<OdsError> write_pending_space() {
    if (!cell_->space) return std::nullopt;
    if (cell_->cell.text.size() >= opt_.max_cell_text_bytes) return cell_text_too_long();
    cell_->cell.text.push_back(' ');
    cell_->space = false;
    return std::nullopt;
  }

  std::optional<OdsError> special_text(const xml::XmlEvent& e, Class cls) {
    std::uint64_t count = 1;
    char fill = cls == Class::Tab ? '\t' : cls == Class::LineBreak ? '\n' : ' ';
    if (cls == Class::Space) {
      auto c = ods_attr_text(e.attributes, "text:c", opt_);
      if (!c) return c.error();
      if (*c) {
        auto parsed = parse_space_count(**c);
        if (!parsed) return malformed(parsed.error());
        count = *parsed;
      }
      if (count == 0) return std::nullopt;
    }
    if (auto failed = write_pending_space()) return failed;
    cell_->content = true;
    std::string& text = cell_->cell.text;
    if (sat_add(text.size(), count) > opt_.max_cell_text_bytes) return cell_text_too_long();
    text.append(static_cast<std::size_t>(count), fill);
    return std::nullopt;
  }

  // The integer parse of text:c, with the parser's own messages.
  static std::expected<std::uint64_t, std::string_view> parse_space_count(std::string_view s) {
    if (s.empty()) return std::unexpected("cannot parse integer from empty string");
    if (s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return std::unexpected("invalid digit found in string");
    std::uint64_t n = 0;
    bool overflow = false;
    for (const char ch : s) {
      if (ch < '0' || ch > '9') return std::unexpected("invalid digit found in string");
      if (__builtin_mul_overflow(n, 10u, &n) ||
          __builtin_add_overflow(n, std::uint64_t(ch - '0'), &n))
        overflow = true;
    }
    if (overflow) return std::unexpected("number too large to fit in target type");
    return n;
  }

  std::optional<OdsError> text_event(std::string_view t) {
    if (!in_text()) return std::nullopt;
    std::string& text = cell_->cell.text;
    std::size_t i = 0;
    while (i < t.size()) {
      const char ch = t[i];
      if (ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r') {
        cell_->space = cell_->content;
        ++i;
        continue;
      }
      std::size_t j = i + 1;
      while (j < t.size() && t[j] != ' ' && t[j] != '\t' && t[j] != '\n' && t[j] != '\r') ++j;
      if (auto failed = write_pending_space()) return failed;
      if (text.size() + (j - i) > opt_.max_cell_text_bytes) return cell_text_too_long();
      text.append(t.substr(i, j - i));
      cell_->content = true;
      i = j;
    }
    return std::nullopt;
  }

  std::optional<OdsError> end() {
    if (stack_.empty()) return malformed("unexpected closing element");
    const Class popped = stack_.back();
    stack_.pop_back();
    const std::size_t d = stack_.size();
    if (cell_ && cell_->in_paragraph) {
      if (cell_->paragraph_depth == d) {
        cell_->in_paragraph = false;
      } else if (d > cell_->paragraph_depth && !is_text_container(popped) && cell_->blockers > 0) {
        --cell_->blockers;
      }
    }
    if (cell_ && cell_->depth == d) {
      if (auto failed = close_cell()) return failed;
    }
    if (row_ && row_->depth == d) {
      if (auto failed = close_row()) return failed;
    }
    if (table_ && table_->depth == d) {
      doc_.sheets.push_back(std::move(table_->sheet));
      table_.reset();
    }
    return std::nullopt;
  }

  std::uint64_t text_left() const {
    return opt_.max_text_bytes > text_bytes_ ? opt_.max_text_bytes - text_bytes_ : 0;
  }

  std::optional<OdsError> close_cell() {
    OpenCell c = std::move(*cell_);
    cell_.reset();
    if (c.cell.covered) c.col_span = c.row_span = 1;
    const OdsCell& cell = c.cell;
    const bool typed =
        cell.value_type != OdsValueType::None && cell.value_type != OdsValueType::Void;
    const bool significant = cell.formula || !cell.text.empty() || typed || cell.value ||
                             c.col_span >= 2 || c.row_span >= 2;
    const std::uint32_t col = row_->next_col;
    std::uint64_t n = c.col_repeat;
    if (std::uint64_t{col} + n > kOdsMaxCols) {
      if (significant) return too_large("a row is wider than the grid");
      row_->next_col = kOdsMaxCols;
      return std::nullopt;
    }
    row_->next_col = static_cast<std::uint32_t>(col + n);
    if (!significant) return std::nullopt;
    const std::uint64_t cost = cell.text.size() + (cell.value ? cell.value->size() : 0);
    if (opt_.truncate) {
      if (doc_.truncated) return std::nullopt;
      if (cost != 0 && text_left() / cost < n) {
        doc_.truncated = true;
        n = text_left() / cost;
        if (n == 0) return std::nullopt;
      }
    }
    text_bytes_ = sat_add(text_bytes_, sat_mul(n, cost));
    if (text_bytes_ > opt_.max_text_bytes)
      return too_large(fmt::format("more than {} MiB of text", opt_.max_text_bytes / 1'048'576));
    row_->entries.push_back(RowEntry{std::move(c.cell), col, static_cast<std::uint32_t>(n),
                                     c.col_span, c.row_span, cost});
    return std::nullopt;
  }

  std::optional<OdsError> close_row() {
    OpenRow row = std::move(*row_);
    row_.reset();
    const std::uint32_t r = table_->next_row;
    const std::uint64_t repeat = row.repeat;
    std::uint32_t next = 0;
    if (std::uint64_t{r} + repeat > kOdsMaxRows) {
      if (!row.entries.empty()) return too_large("the sheet is taller than the grid");
      next = kOdsMaxRows;
    } else {
      next = static_cast<std::uint32_t>(r + repeat);
    }
    table_->next_row = next;
    if (row.entries.empty()) return std::nullopt;
    std::uint64_t copies = std::min<std::uint64_t>(std::uint64_t{r} + repeat, next) - r;
    std::vector<RowEntry> partial;
    if (opt_.truncate && copies >= 2) {
      if (doc_.truncated) {
        copies = 1;
      } else {
        std::uint64_t copy_cost = 0;
        for (const RowEntry& e : row.entries)
          copy_cost = sat_add(copy_cost, sat_mul(e.repeat, e.cost));
        const std::uint64_t left = text_left();
        if (copy_cost != 0 && left / copy_cost < copies - 1) {
          doc_.truncated = true;
          const std::uint64_t extra = left / copy_cost;
          copies = 1 + extra;
          std::uint64_t rest = left - extra * copy_cost;
          for (const RowEntry& e : row.entries) {
            std::uint64_t keep = e.repeat;
            if (e.cost != 0) keep = std::min<std::uint64_t>(keep, rest / e.cost);
            if (keep == 0) break;
            RowEntry cut = e;
            cut.repeat = static_cast<std::uint32_t>(keep);
            rest -= keep * e.cost;
            partial.push_back(std::move(cut));
            if (keep < e.repeat) break;
          }
        }
      }
    }
    if (auto failed = place(row.entries, r, copies, row.repeat, next)) return failed;
    if (!partial.empty()) {
      const std::uint32_t pr = static_cast<std::uint32_t>(r + copies);
      // The partial copy's first instance was not charged when its cells closed.
      for (const RowEntry& e : partial)
        text_bytes_ = sat_add(text_bytes_, sat_mul(e.repeat, e.cost));
      if (auto failed = place(partial, pr, 1, row.repeat, pr + 1)) return failed;
    }
    return std::nullopt;
  }

  // Charges the budgets for `copies` copies of the entries, checks the merges, then stores the
  // cells row by row.
  std::optional<OdsError> place(const std::vector<RowEntry>& entries, std::uint32_t r,
                                std::uint64_t copies, std::uint32_t row_repeat,
                                std::uint32_t next) {
    for (const RowEntry& e : entries) {
      const std::uint64_t n = e.repeat;
      const std::uint64_t placed = sat_mul(n, copies);
      const bool spanned = e.col_span >= 2 || e.row_span >= 2;
      cells_ = sat_add(cells_, placed);
      if (spanned) merges_ = sat_add(merges_, placed);
      text_bytes_ = sat_add(text_bytes_, sat_mul(placed - n, e.cost));
      if (cells_ > opt_.max_cells || merges_ > opt_.max_merged_ranges ||
          text_bytes_ > opt_.max_text_bytes)
        return too_large(fmt::format("more than {} cells, {} merged ranges or {} MiB of text",
                                     opt_.max_cells, opt_.max_merged_ranges,
                                     opt_.max_text_bytes / 1'048'576));
      if (std::uint64_t{e.col} + n - 1 + (e.col_span - 1) > kOdsMaxCols - 1 ||
          std::uint64_t{next} - 1 + (e.row_span - 1) > kOdsMaxRows - 1)
        return too_large("a merged cell reaches outside the grid");
      if (spanned && ((n >= 2 && e.col_span >= 2) || (row_repeat >= 2 && e.row_span >= 2)))
        return invalid("repeated cells have overlapping merges");
    }
    OdsSheet& sheet = table_->sheet;
    std::uint64_t total = 0;
    for (const RowEntry& e : entries) total += e.repeat;
    // Geometric growth: an exact reserve per row would copy the whole sheet on every row.
    const std::size_t needed = sheet.cells.size() + static_cast<std::size_t>(total * copies);
    if (needed > sheet.cells.capacity())
      sheet.cells.reserve(std::max(needed, 2 * sheet.cells.capacity()));
    for (std::uint64_t k = 0; k < copies; ++k) {
      const auto y = static_cast<std::uint32_t>(r + k);
      for (const RowEntry& e : entries) {
        for (std::uint32_t i = 0; i < e.repeat; ++i) {
          const std::uint32_t x = e.col + i;
          sheet.cells.push_back(OdsCellEntry{y, x, e.cell});
          if (e.col_span >= 2 || e.row_span >= 2)
            sheet.merges.push_back({y, x, y + e.row_span - 1, x + e.col_span - 1});
        }
      }
    }
    return std::nullopt;
  }

  const OdsOptions& opt_;
  OdsDocument doc_;
  std::vector<Class> stack_;
  bool root_seen_ = false, spreadsheet_seen_ = false;
  std::size_t table_count_ = 0;
  std::optional<OpenTable> table_;
  std::optional<OpenRow> row_;
  std::optional<OpenCell> cell_;
  std::uint64_t cells_ = 0, merges_ = 0, text_bytes_ = 0;
  std::uint64_t nodes_ = 0, attributes_ = 0;
};

}  // namespace

std::expected<std::optional<std::string>, OdsError> ods_attr_text(
    std::span<const xml::XmlAttribute> attributes, std::string_view name,
    const OdsOptions& options) {
  for (const xml::XmlAttribute& a : attributes) {
    if (a.name != name) continue;
    if (a.value.size() > options.max_cell_text_bytes)
      return std::unexpected(too_large(
          fmt::format("an attribute is longer than {} bytes", options.max_cell_text_bytes)));
    return std::optional<std::string>(a.value);
  }
  return std::optional<std::string>();
}

std::expected<std::uint32_t, OdsError> ods_attr_count(std::span<const xml::XmlAttribute> attributes,
                                                      std::string_view name,
                                                      const OdsOptions& options,
                                                      std::uint32_t max) {
  auto text = ods_attr_text(attributes, name, options);
  if (!text) return std::unexpected(text.error());
  if (!*text) return 1u;
  std::string_view s = **text;
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::unexpected(invalid("invalid ODS repeat or span count"));
  std::uint64_t n = 0;
  for (const char c : s) {
    if (c < '0' || c > '9') return std::unexpected(invalid("invalid ODS repeat or span count"));
    n = n * 10 + static_cast<std::uint64_t>(c - '0');
    if (n > 0xFFFF'FFFFu) return std::unexpected(invalid("invalid ODS repeat or span count"));
  }
  if (n == 0 || n > max)
    return std::unexpected(too_large("ODS repeat or span exceeds worksheet bounds"));
  return static_cast<std::uint32_t>(n);
}

OdsElementClass classify_ods_element(std::string_view name) {
  if (name.starts_with("table:")) {
    const std::string_view l = name.substr(6);
    if (l == "table-cell") return Class::Cell;
    if (l == "table-row") return Class::Row;
    if (l == "covered-table-cell") return Class::CoveredCell;
    if (l == "table") return Class::Table;
    if (l == "table-rows" || l == "table-row-group" || l == "table-header-rows")
      return Class::RowContainer;
    return Class::Other;
  }
  if (name.starts_with("text:")) {
    const std::string_view l = name.substr(5);
    if (l == "p" || l == "h") return Class::Paragraph;
    if (l == "span" || l == "a" || l == "meta" || l == "meta-field" || l == "ruby" ||
        l == "ruby-base")
      return Class::Inline;
    if (l == "s") return Class::Space;
    if (l == "tab") return Class::Tab;
    if (l == "line-break") return Class::LineBreak;
    return Class::Other;
  }
  if (name == "office:document-content") return Class::DocumentContent;
  if (name == "office:body") return Class::Body;
  if (name == "office:spreadsheet") return Class::Spreadsheet;
  return Class::Other;
}

OdsValueType classify_ods_value_type(std::string_view t) {
  if (t == "float") return OdsValueType::Float;
  if (t == "percentage") return OdsValueType::Percentage;
  if (t == "currency") return OdsValueType::Currency;
  if (t == "date") return OdsValueType::Date;
  if (t == "time") return OdsValueType::Time;
  if (t == "boolean") return OdsValueType::Boolean;
  if (t == "string") return OdsValueType::String;
  if (t == "void") return OdsValueType::Void;
  if (t == "error") return OdsValueType::Error;
  return OdsValueType::None;
}

OdsError ods_error_from_package(const OdfPackageError& error) {
  const std::string text = format_odf_package_error(error);
  const bool limit = error.kind == OdfPackageError::Kind::MemberTooLarge ||
                     error.kind == OdfPackageError::Kind::PackageTooLarge ||
                     (error.kind == OdfPackageError::Kind::Message &&
                      (error.text.starts_with("the package declares") ||
                       error.text.starts_with("the package has")));
  return limit ? too_large(text) : invalid(text);
}

std::expected<OdsDocument, OdsError> read_ods_content(std::span<const std::uint8_t> content,
                                                      const OdsOptions& options) {
  const std::string_view raw(reinterpret_cast<const char*>(content.data()), content.size());
  if (raw.size() > kMaxContentBytes)
    return std::unexpected(malformed(
        xml::format_xml_error({xml::XmlErrorKind::TooLarge, kMaxContentBytes, {}, false})));
  const xml::XmlDecodedText decoded = xml::xml_decode_input(raw);
  return ContentReader(options).run(decoded.text());
}

std::expected<OdsDocument, OdsError> ods_open(std::span<const std::uint8_t> bytes,
                                              const OdsOptions& options) {
  auto package = odf_open_package(bytes, options.package);
  if (!package) return std::unexpected(ods_error_from_package(package.error()));
  const auto mimetype = odf_read_mimetype(*package);
  if (!mimetype || (*mimetype != kOdsMimetype && *mimetype != kOdsTemplateMimetype))
    return std::unexpected(invalid("missing or invalid ODS mimetype"));
  const OdfManifest manifest = odf_read_manifest(*package);
  for (const OdfFileEntry& entry : manifest.entries)
    if (entry.encryption) return std::unexpected(OdsError{OdsError::Kind::Encrypted, {}});
  auto content = odf_read_member(*package, "content.xml");
  if (!content) return std::unexpected(ods_error_from_package(content.error()));
  if (!*content) return std::unexpected(invalid("content.xml is missing"));
  return read_ods_content(**content, options);
}

}  // namespace vexil::ods

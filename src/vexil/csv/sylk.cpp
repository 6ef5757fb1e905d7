// SYLK records, one per line:
//   line    := type (';' field)*        ";;" inside a field stands for one ';'
//   C       := cell: X col, Y row, K value, E expression, S R C shared expression source
//   F       := formatting: P format number, W first last width, X, Y
//   P       := number format: P code
//   E       := end of file
// Formulas are R1C1 text relative to their cell:
//   ref     := R part [C part] | C part
//   part    := '[' signed integer ']' (relative) | digits (absolute) | nothing (relative 0)
#include "vexil/csv/sylk.h"

#include <fmt/format.h>

#include <algorithm>

#include "base/decimal.h"
#include "base/hash.h"
#include "base/unicode.h"
#include "base/utf8.h"

namespace vexil::csv {
namespace {

constexpr std::uint32_t kMaxCols = 16'384;
constexpr std::uint32_t kMaxRows = 1'048'576;

std::uint64_t key_of(std::uint32_t row, std::uint32_t col) {
  return (std::uint64_t{row} << 32) | col;
}

std::optional<std::uint64_t> parse_u64_plus(std::string_view s) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  std::uint64_t n = 0;
  for (const char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    if (__builtin_mul_overflow(n, 10u, &n) || __builtin_add_overflow(n, std::uint64_t(c - '0'), &n))
      return std::nullopt;
  }
  return n;
}

// Optional sign, digits with an optional fraction, an optional exponent; finite only.
std::optional<double> parse_float(std::string_view s) {
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  if (s.empty() || s.front() == '-' || s.front() == '+') return std::nullopt;
  const auto parsed = base::parse_decimal(s);
  double v = 0;
  if (parsed)
    v = *parsed;
  else if (parsed.error() != base::DecimalError::Underflow)
    return std::nullopt;
  return negative ? -v : v;
}

bool ascii_iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (base::ascii_lower(a[i]) != base::ascii_lower(b[i])) return false;
  return true;
}

SylkValue read_k_value(std::string_view content) {
  if (!content.empty() && content.front() == '"') {
    std::string_view t = content.substr(1);
    if (!t.empty() && t.back() == '"') t.remove_suffix(1);
    return std::string(t);
  }
  if (ascii_iequals(content, "true")) return SylkBool{true};
  if (ascii_iequals(content, "false")) return SylkBool{false};
  if (!content.empty() && content.front() == '#') return SylkErrorValue{std::string(content)};
  if (const auto n = parse_float(base::trim_white_space(content))) return *n;
  return std::string(content);
}

bool is_name_char(char32_t c) {
  if (c < 0x80)
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '$' ||
           c == '.' || c == '?' || c == '\\' || c == '_';
  return base::is_alphanumeric(c);
}

// The cells in file order while positions ascend, with a hash index once they do not; sorted at
// the end.
class CellCollector {
 public:
  explicit CellCollector(std::uint64_t max_cells) : max_cells_(max_cells) {}

  std::expected<SylkCell*, SylkError> find_or_create(std::uint32_t row, std::uint32_t col) {
    const std::uint64_t key = key_of(row, col);
    if (!cells_.empty()) {
      const std::uint64_t last = key_of(cells_.back().row, cells_.back().col);
      if (key == last) return &cells_.back().cell;
      if (key < last && !indexed_) {
        indexed_ = true;
        index_.reserve(cells_.size() + 1);
        for (std::size_t i = 0; i < cells_.size(); ++i)
          index_.emplace(key_of(cells_[i].row, cells_[i].col), i);
      }
    }
    if (indexed_) {
      if (auto it = index_.find(key); it != index_.end()) return &cells_[it->second].cell;
    }
    if (cells_.size() >= max_cells_)
      return std::unexpected(
          SylkError{SylkError::Kind::TooLarge, SylkError::Limit::Cells, max_cells_});
    if (indexed_) index_.emplace(key, cells_.size());
    cells_.push_back(SylkCellEntry{row, col, {}});
    return &cells_.back().cell;
  }

  std::vector<SylkCellEntry> take() {
    if (indexed_) {
      std::sort(cells_.begin(), cells_.end(), [](const SylkCellEntry& a, const SylkCellEntry& b) {
        return key_of(a.row, a.col) < key_of(b.row, b.col);
      });
    }
    return std::move(cells_);
  }

 private:
  std::vector<SylkCellEntry> cells_;
  base::FlatMap<std::uint64_t, std::size_t> index_;
  bool indexed_ = false;
  std::uint64_t max_cells_;
};

struct FormatAssignment {
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  std::uint64_t format = 0;
};

// One line's fields with ";;" undone; empty fields dropped except the record type.
void split_fields(std::string_view line, std::vector<std::string>& fields) {
  fields.clear();
  fields.emplace_back();
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == ';') {
      if (i + 1 < line.size() && line[i + 1] == ';') {
        fields.back().push_back(';');
        ++i;
      } else {
        fields.emplace_back();
      }
    } else {
      fields.back().push_back(line[i]);
    }
  }
}

struct Reader {
  explicit Reader(const SylkLimits& l) : limits(l), cells(l.max_cells) {}
  SylkLimits limits;
  CellCollector cells;
  std::vector<std::string> formats;
  std::vector<FormatAssignment> assignments;
  base::FlatMap<std::uint64_t, std::string> shared;
  SylkSheet sheet;
  std::uint32_t x = 0, y = 0;

  std::optional<SylkError> cell_record(const std::vector<std::string>& fields) {
    std::optional<SylkValue> value;
    std::optional<std::string_view> expression;
    bool shared_begun = false, bad = false;
    // The source cell of a shared expression; valid only when both were read well.
    std::uint32_t src_row = 0, src_col = 0;
    bool src_row_ok = false, src_col_ok = false;
    for (std::size_t f = 1; f < fields.size(); ++f) {
      const std::string_view field = fields[f];
      if (field.empty() || static_cast<unsigned char>(field[0]) >= 0x80) continue;
      const std::string_view content = field.substr(1);
      switch (field[0]) {
        case 'X':
          if (auto c = parse_sylk_index(content, kMaxCols))
            x = *c;
          else
            bad = true;
          break;
        case 'Y':
          if (auto r = parse_sylk_index(content, kMaxRows))
            y = *r;
          else
            bad = true;
          break;
        case 'K':
          value = read_k_value(content);
          break;
        case 'E':
          expression = content;
          break;
        case 'S':
          shared_begun = true;
          src_row_ok = src_col_ok = false;
          break;
        case 'R':
          if (shared_begun) {
            const auto r = parse_sylk_index(content, kMaxRows);
            src_row_ok = r.has_value();
            src_row = r.value_or(0);
          }
          break;
        case 'C':
          if (shared_begun) {
            const auto c = parse_sylk_index(content, kMaxCols);
            src_col_ok = c.has_value();
            src_col = c.value_or(0);
          }
          break;
        default:
          break;
      }
    }
    if (bad) {
      ++sheet.skipped;
      return std::nullopt;
    }
    std::optional<std::string> raw;
    if (expression) raw = std::string(*expression);
    if (shared_begun && src_row_ok && src_col_ok) {
      raw.reset();
      if (auto it = shared.find(key_of(src_row, src_col)); it != shared.end()) raw = it->second;
    }
    auto cell = cells.find_or_create(y, x);
    if (!cell) return cell.error();
    if (value) (*cell)->value = std::move(*value);
    if (raw) {
      (*cell)->formula = sylk_formula_to_a1(*raw, y, x);
      shared.insert_or_assign(key_of(y, x), std::move(*raw));
    }
    return std::nullopt;
  }

  std::optional<SylkError> format_record(const std::vector<std::string>& fields) {
    std::optional<std::uint64_t> format_number;
    for (std::size_t f = 1; f < fields.size(); ++f) {
      const std::string_view field = fields[f];
      if (field.empty() || static_cast<unsigned char>(field[0]) >= 0x80) continue;
      const std::string_view content = field.substr(1);
      switch (field[0]) {
        case 'P':
          format_number = parse_u64_plus(content);
          break;
        case 'W':
          width_entry(content);
          break;
        case 'X':
          if (auto c = parse_sylk_index(content, kMaxCols)) x = *c;
          break;
        case 'Y':
          if (auto r = parse_sylk_index(content, kMaxRows)) y = *r;
          break;
        default:
          break;
      }
    }
    if (format_number) {
      if (assignments.size() >= limits.max_format_assignments)
        return SylkError{SylkError::Kind::TooLarge, SylkError::Limit::FormatAssignments,
                         limits.max_format_assignments};
      assignments.push_back({y, x, *format_number});
    }
    return std::nullopt;
  }

  void width_entry(std::string_view content) {
    std::string_view tokens[3];
    std::size_t found = 0, i = 0;
    auto is_space = [](char c) {
      return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    };
    while (found < 3 && i < content.size()) {
      while (i < content.size() && is_space(content[i])) ++i;
      const std::size_t start = i;
      while (i < content.size() && !is_space(content[i])) ++i;
      if (i > start) tokens[found++] = content.substr(start, i - start);
    }
    if (found < 3 || sheet.col_widths.size() >= kSylkMaxWidths) return;
    const auto first = parse_sylk_index(tokens[0], kMaxCols);
    const auto last = parse_sylk_index(tokens[1], kMaxCols);
    const auto width = parse_float(tokens[2]);
    if (!first || !last || *last < *first || !width || *width < 0 || *width > 255) return;
    sheet.col_widths.push_back({*width, *first, *last});
  }

  std::optional<SylkError> format_list_record(const std::vector<std::string>& fields) {
    if (fields.size() < 2 || fields[1].empty() || fields[1][0] != 'P') return std::nullopt;
    if (formats.size() >= limits.max_formats)
      return SylkError{SylkError::Kind::TooLarge, SylkError::Limit::Formats, limits.max_formats};
    formats.push_back(fields[1].substr(1));
    return std::nullopt;
  }

  std::optional<SylkError> finish() {
    for (const FormatAssignment& a : assignments) {
      if (a.format >= formats.size()) continue;
      const std::string& code = formats[a.format];
      if (code.empty() || code == "General") continue;
      auto cell = cells.find_or_create(a.row, a.col);
      if (!cell) return cell.error();
      (*cell)->format = code;
    }
    sheet.cells = cells.take();
    return std::nullopt;
  }
};

struct RefPart {
  enum class Kind : std::uint8_t { Relative, Absolute, Invalid };
  Kind kind = Kind::Relative;
  std::int64_t value = 0;  // offset, or the 1-based number (-1 when out of 32-bit range)
};

bool is_digit(char32_t c) { return c >= '0' && c <= '9'; }

RefPart sylk_ref_part(const std::u32string& s, std::size_t& i) {
  if (i < s.size() && s[i] == '[') {
    std::size_t j = i + 1;
    bool negative = false;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) negative = s[j++] == '-';
    const std::size_t digits = j;
    std::int64_t v = 0;
    bool overflow = false;
    while (j < s.size() && is_digit(s[j])) {
      if (__builtin_mul_overflow(v, 10, &v) ||
          __builtin_add_overflow(v, std::int64_t(s[j] - '0'), &v))
        overflow = true;
      ++j;
    }
    if (j == digits || overflow || j >= s.size() || s[j] != ']') return {RefPart::Kind::Invalid, 0};
    i = j + 1;
    return {RefPart::Kind::Relative, negative ? -v : v};
  }
  if (i < s.size() && is_digit(s[i])) {
    std::uint64_t v = 0;
    bool overflow = false;
    while (i < s.size() && is_digit(s[i])) {
      v = v * 10 + (s[i] - '0');
      if (v > 0xFFFF'FFFFu) overflow = true, v = 0xFFFF'FFFFu + 1;
      ++i;
    }
    return {RefPart::Kind::Absolute, overflow ? -1 : static_cast<std::int64_t>(v)};
  }
  return {RefPart::Kind::Relative, 0};
}

// The 0-based index a part names, or none when outside 0..count-1.
std::optional<std::uint32_t> resolve_part(const RefPart& p, std::uint32_t base,
                                          std::uint32_t count) {
  if (p.kind == RefPart::Kind::Absolute) {
    if (p.value < 1 || p.value > static_cast<std::int64_t>(count)) return std::nullopt;
    return static_cast<std::uint32_t>(p.value - 1);
  }
  if (p.value < -std::int64_t{count} || p.value > std::int64_t{count}) return std::nullopt;
  const std::int64_t v = std::int64_t{base} + p.value;
  if (v < 0 || v >= static_cast<std::int64_t>(count)) return std::nullopt;
  return static_cast<std::uint32_t>(v);
}

bool is_space32(char32_t c) {
  return c < 0x80 ? (c == ' ' || (c >= 9 && c <= 13)) : base::is_white_space(c);
}

}  // namespace

std::string format_sylk_error(const SylkError& error) {
  if (error.kind == SylkError::Kind::NotSylk)
    return "it isn't a SYLK file (it doesn't start with an ID record)";
  switch (error.limit) {
    case SylkError::Limit::Bytes:
      return fmt::format("the SYLK file is larger than {} MB", kSylkMaxBytes / 1'048'576);
    case SylkError::Limit::Cells:
      return fmt::format("the SYLK file holds more than {} cells", error.count);
    case SylkError::Limit::Formats:
      return fmt::format("the SYLK file holds more than {} number formats", error.count);
    case SylkError::Limit::FormatAssignments:
      return fmt::format("the SYLK file holds more than {} format records", error.count);
  }
  return "the SYLK file is too large";
}

std::optional<std::uint32_t> parse_sylk_index(std::string_view text, std::uint32_t count) {
  text = base::trim_white_space(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t n = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<std::uint64_t>(c - '0');
    if (n > 0xFFFF'FFFFu) return std::nullopt;
  }
  if (n < 1 || n > count) return std::nullopt;
  return static_cast<std::uint32_t>(n - 1);
}

std::string column_ref_letters(std::uint32_t col, bool absolute) {
  char buf[8];
  std::size_t n = 0;
  std::uint64_t c = std::uint64_t{col} + 1;
  while (c > 0) {
    buf[n++] = static_cast<char>('A' + (c - 1) % 26);
    c = (c - 1) / 26;
  }
  std::string out = absolute ? "$" : "";
  for (std::size_t k = n; k > 0; --k) out.push_back(buf[k - 1]);
  return out;
}

std::string sylk_formula_to_a1(std::string_view expression, std::uint32_t row, std::uint32_t col) {
  std::u32string s;
  s.reserve(expression.size());
  for (std::size_t k = 0; k < expression.size();) s.push_back(base::utf8_next(expression, k));
  std::string out;
  out.reserve(expression.size() + 8);
  const std::size_t n = s.size();
  std::size_t i = 0;
  for (;;) {
    while (i < n && (s[i] == '"' || s[i] == '\'')) {
      const char32_t q = s[i];
      base::utf8_append(out, s[i++]);
      while (i < n) {
        if (s[i] == q) {
          if (i + 1 < n && s[i + 1] == q) {
            base::utf8_append(out, q);
            base::utf8_append(out, q);
            i += 2;
            continue;
          }
          base::utf8_append(out, s[i++]);
          break;
        }
        base::utf8_append(out, s[i++]);
      }
    }
    if (i >= n) break;
    const bool after_name = i > 0 && is_name_char(s[i - 1]);
    const char32_t c = s[i];
    if (!after_name && (c == 'R' || c == 'r' || c == 'C' || c == 'c')) {
      std::size_t j = i + 1;
      std::optional<RefPart> row_part, col_part;
      bool invalid = false;
      if (c == 'R' || c == 'r') {
        row_part = sylk_ref_part(s, j);
        if (j < n && (s[j] == 'C' || s[j] == 'c')) {
          ++j;
          col_part = sylk_ref_part(s, j);
        }
      } else {
        col_part = sylk_ref_part(s, j);
      }
      if ((row_part && row_part->kind == RefPart::Kind::Invalid) ||
          (col_part && col_part->kind == RefPart::Kind::Invalid))
        invalid = true;
      static constexpr std::u32string_view kStoppers = U"!$(.?[\\_";
      if (!invalid && j < n &&
          (is_name_char(s[j]) || kStoppers.find(s[j]) != std::u32string_view::npos))
        invalid = true;
      if (!invalid) {
        bool in_range = false;
        std::size_t b = i;
        while (b > 0 && is_space32(s[b - 1])) --b;
        if (b > 0 && s[b - 1] == ':') {
          in_range = true;
        } else {
          std::size_t a = j;
          while (a < n && is_space32(s[a])) ++a;
          in_range = a < n && s[a] == ':';
        }
        std::optional<std::uint32_t> r, cc;
        bool out_of_range = false;
        if (row_part) out_of_range |= !(r = resolve_part(*row_part, row, kMaxRows));
        if (col_part) out_of_range |= !(cc = resolve_part(*col_part, col, kMaxCols));
        if (out_of_range) {
          out += "#REF!";
        } else {
          std::string row_text, col_text;
          if (r)
            row_text =
                (row_part->kind == RefPart::Kind::Absolute ? "$" : "") + std::to_string(*r + 1);
          if (cc) col_text = column_ref_letters(*cc, col_part->kind == RefPart::Kind::Absolute);
          if (r && cc)
            out += col_text + row_text;
          else if (r)
            out += in_range ? row_text : row_text + ":" + row_text;
          else
            out += in_range ? col_text : col_text + ":" + col_text;
        }
        i = j;
        continue;
      }
    }
    if (!is_name_char(c)) {
      base::utf8_append(out, c);
      ++i;
    } else {
      while (i < n && is_name_char(s[i])) base::utf8_append(out, s[i++]);
    }
  }
  return out;
}

std::expected<SylkSheet, SylkError> sylk_read(std::span<const std::uint8_t> bytes,
                                              const SylkLimits& limits) {
  if (bytes.size() > kSylkMaxBytes)
    return std::unexpected(
        SylkError{SylkError::Kind::TooLarge, SylkError::Limit::Bytes, kSylkMaxBytes});
  const std::string_view raw(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  std::string latin1;
  std::string_view text = raw;
  if (!base::utf8_is_valid(raw)) {
    latin1.reserve(raw.size() * 2);
    for (const char ch : raw) base::utf8_append(latin1, static_cast<unsigned char>(ch));
    text = latin1;
  }
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  if (!text.starts_with("ID")) return std::unexpected(SylkError{SylkError::Kind::NotSylk, {}});

  Reader reader(limits);
  std::vector<std::string> fields;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    split_fields(line, fields);
    if (fields[0].size() != 1) continue;
    std::optional<SylkError> failed;
    switch (fields[0][0]) {
      case 'C':
        failed = reader.cell_record(fields);
        break;
      case 'F':
        failed = reader.format_record(fields);
        break;
      case 'P':
        failed = reader.format_list_record(fields);
        break;
      case 'E':
        pos = text.size();
        break;
      default:
        break;
    }
    if (failed) return std::unexpected(*failed);
  }
  if (auto failed = reader.finish()) return std::unexpected(*failed);
  return std::move(reader.sheet);
}

}  // namespace vexil::csv

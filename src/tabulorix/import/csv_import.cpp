// Records of delimited text, split character by character (RFC 4180 with lenient quotes):
//   record := field (delimiter field)* (LF | CR LF? | end)
//   field  := quote (char | quote quote)* quote char* | char*
// A quote opens a quoted field only at the start of an empty field that was never quoted; after
// the closing quote the field goes on unquoted. An unclosed quote runs to the end of the text.
#include "tabulorix/import/csv_import.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <string>
#include <vector>

#include "base/calendar.h"
#include "base/decimal.h"
#include "base/hash.h"
#include "base/shared_text.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "tabulorix/core/input.h"
#include "tabulorix/core/references.h"
#include "tabulorix/model/cell_store.h"
#include "tabulorix/model/sheet.h"
#include "vexil/csv/decode.h"
#include "vexil/csv/delimited.h"

namespace tabulorix::import {
namespace {

constexpr std::size_t kMaxFields = 16'384;
constexpr std::uint64_t kMaxRows = 1'048'576;
constexpr std::size_t kSampleBytes = 1'048'576;
constexpr std::size_t kSampleRecords = 200;
constexpr std::size_t kSampleChars = 40;
constexpr std::size_t kMaxTimeBytes = 40;
constexpr std::string_view kDateFormat = "m/d/yyyy";
constexpr std::string_view kDateTimeFormat = "m/d/yyyy h:mm";

// Splits text into records and hands each to `emit(fields)`; `emit` returns false to stop.
// Fields are views into the text, or into buffers of the splitter when a field is not one
// contiguous run (doubled quotes, text after a closing quote).
class Splitter {
 public:
  Splitter(std::string_view text, char32_t delimiter, char32_t quote) : text_(text) {
    base::utf8_append(delimiter_, delimiter);
    base::utf8_append(quote_, quote);
    special_[static_cast<unsigned char>(delimiter_[0])] = true;
    special_[static_cast<unsigned char>(quote_[0])] = true;
    special_['\n'] = special_['\r'] = true;
  }

  template <class Emit>
  void run(Emit&& emit) {
    const std::size_t n = text_.size();
    std::size_t i = 0;
    begin_field();
    while (i < n) {
      // Plain run up to the next byte that may matter.
      std::size_t j = i;
      while (j < n && !special_[static_cast<unsigned char>(text_[j])]) ++j;
      if (j > i) {
        append(i, j);
        i = j;
        if (i >= n) break;
      }
      if (matches(i, quote_)) {
        if (field_empty() && !quoted_) {
          quoted_ = true;
          i += quote_.size();
          i = read_quoted(i);
        } else {
          append(i, i + quote_.size());
          i += quote_.size();
        }
      } else if (matches(i, delimiter_)) {
        end_field();
        i += delimiter_.size();
      } else if (text_[i] == '\n' || text_[i] == '\r') {
        const bool cr = text_[i] == '\r';
        ++i;
        if (cr && i < n && text_[i] == '\n') ++i;
        end_field();
        if (!emit(std::span<const std::string_view>(fields_))) return;
        clear_record();
      } else {
        // The lead byte of a multi-byte delimiter or quote that did not match.
        append(i, i + 1);
        ++i;
      }
    }
    if (!field_empty() || !fields_.empty() || quoted_) {
      end_field();
      emit(std::span<const std::string_view>(fields_));
    }
  }

 private:
  bool matches(std::size_t i, const std::string& token) const {
    if (token.size() == 1) return i < text_.size() && text_[i] == token[0];
    return text_.compare(i, token.size(), token) == 0;
  }

  // Inside quotes from i; returns the position after the closing quote (or the end).
  std::size_t read_quoted(std::size_t i) {
    const std::size_t n = text_.size();
    for (;;) {
      const std::size_t q = text_.find(quote_, i);
      if (q == std::string_view::npos) {
        append(i, n);
        return n;
      }
      append(i, q);
      i = q + quote_.size();
      if (matches(i, quote_)) {
        append(q, i);  // one quote kept
        i += quote_.size();
        continue;
      }
      return i;
    }
  }

  void begin_field() {
    start_ = end_ = 0;
    owned_ = false;
    quoted_ = false;
  }
  bool field_empty() const { return owned_ ? own().empty() : start_ == end_; }
  std::string& own() { return buffers_[used_buffers_ - 1]; }
  const std::string& own() const { return buffers_[used_buffers_ - 1]; }

  void append(std::size_t from, std::size_t to) {
    if (from == to) return;
    if (!owned_) {
      if (start_ == end_) {
        start_ = from;
        end_ = to;
        return;
      }
      if (end_ == from) {
        end_ = to;
        return;
      }
      if (used_buffers_ == buffers_.size()) buffers_.emplace_back();
      ++used_buffers_;
      owned_ = true;
      own().assign(text_.substr(start_, end_ - start_));
    }
    own().append(text_.substr(from, to - from));
  }

  void end_field() {
    if (fields_.size() < kMaxFields) {
      if (owned_)
        fields_.push_back(own());
      else
        fields_.push_back(text_.substr(start_, end_ - start_));
    }
    begin_field();
  }

  void clear_record() {
    fields_.clear();
    used_buffers_ = 0;
  }

  std::string_view text_;
  std::string delimiter_, quote_;
  bool special_[256] = {};
  std::vector<std::string_view> fields_;
  // Buffers of non-contiguous fields, reused record after record; a deque keeps the views of the
  // record's earlier fields valid while it grows.
  std::deque<std::string> buffers_;
  std::size_t used_buffers_ = 0;
  std::size_t start_ = 0, end_ = 0;
  bool owned_ = false, quoted_ = false;
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string first_chars(std::string_view s, std::size_t n) {
  return std::string(s.substr(0, base::utf8_offset_of_char(s, n)));
}

struct ColumnDateStats {
  std::uint64_t day_first_only = 0, month_first_only = 0, both = 0;
  std::string day_first_sample, month_first_sample, both_sample;
};

ColumnDateOrder decide(const ColumnDateStats& s) {
  if (s.day_first_only > 0 && s.month_first_only > 0) return ColumnDateOrder::Mixed;
  if (s.day_first_only > 0) return ColumnDateOrder::DayFirst;
  if (s.month_first_only > 0) return ColumnDateOrder::MonthFirst;
  if (s.both > 0) return ColumnDateOrder::AmbiguousMonthFirst;
  return ColumnDateOrder::None;
}

// Plain numbers ("-12", "3.25"), which typed input reads as themselves with no format; plain
// text and booleans are the other one-scan cases.
std::optional<double> plain_number(std::string_view f) {
  std::size_t i = f.size() > 0 && f[0] == '-' ? 1 : 0;
  const std::size_t int_start = i;
  while (i < f.size() && is_digit(f[i])) ++i;
  const std::size_t int_digits = i - int_start;
  if (int_digits == 0 || int_digits > 15) return std::nullopt;
  if (int_digits > 1 && f[int_start] == '0') return std::nullopt;
  std::size_t frac_digits = 0;
  if (i < f.size() && f[i] == '.') {
    const std::size_t frac_start = ++i;
    while (i < f.size() && is_digit(f[i])) ++i;
    frac_digits = i - frac_start;
    if (frac_digits == 0) return std::nullopt;
  }
  if (i != f.size() || int_digits + frac_digits > 15) return std::nullopt;
  const auto v = base::parse_decimal(f);
  if (!v) return std::nullopt;
  return *v;
}

// Text that typed input can only take as text: no ASCII digit (numbers, dates and times all need
// one), no error literal or leading apostrophe, no surrounding white space, and not a boolean.
bool plain_text(std::string_view f) {
  if (f.empty() || f[0] == '\'' || f[0] == '#' || f[0] == '=' ||
      static_cast<unsigned char>(f[0]) <= 0x20 || static_cast<unsigned char>(f.back()) <= 0x20)
    return false;
  for (const char c : f)
    if (is_digit(c)) return false;
  if (static_cast<unsigned char>(f[0]) >= 0x80 || static_cast<unsigned char>(f.back()) >= 0x80) {
    // Other white space (no-break space, ideographic space) is trimmed by typed input.
    if (base::trim_white_space(f).size() != f.size()) return false;
  }
  if (f.size() == 4 || f.size() == 5) {
    const std::string lower = base::ascii_to_lower(f);
    if (lower == "true" || lower == "false") return false;
  }
  return true;
}

// Short texts that repeat (categories, codes, names) share one text: a hit saves the allocation
// and the memory of a copy. Bounded, so a file of unique texts only pays the lookups.
class TextInterner {
 public:
  core::Value text(std::string_view s) {
    if (s.size() > kMaxBytes) return core::Value::text(s);
    const absl::string_view key(s.data(), s.size());
    if (auto it = texts_.find(key); it != texts_.end()) return core::Value::text(it->second);
    base::SharedText shared = base::SharedText::from(s);
    if (texts_.size() < kMaxEntries) texts_.emplace(std::string(s), shared);
    return core::Value::text(std::move(shared));
  }

 private:
  static constexpr std::size_t kMaxBytes = 32;
  static constexpr std::size_t kMaxEntries = 65'536;
  base::FlatMap<std::string, base::SharedText> texts_;
};

struct ImportState {
  explicit ImportState(const CsvImportOptions& o)
      : options(o), sheet(model::new_sheet("Sheet1")), styles(model::default_style_table()) {}

  const CsvImportOptions& options;
  std::vector<ColumnDateOrder> orders;
  model::Sheet sheet;
  model::StyleTable styles;
  base::FlatMap<std::string, std::uint32_t> style_of_format;
  std::uint64_t row = 0;
  bool used = false;
  std::uint32_t first_row = 0, last_row = 0, min_col = 0, max_col = 0;
  bool over_limit = false;
  TextInterner texts;

  std::uint32_t style_for(std::optional<std::string_view> format) {
    if (!format) return 0;
    if (auto it = style_of_format.find(absl::string_view(format->data(), format->size()));
        it != style_of_format.end())
      return it->second;
    const std::uint32_t index = model::style_with_number_format(styles, 0, *format);
    style_of_format.emplace(std::string(*format), index);
    return index;
  }
};

// Stores one record as a row; false stops the reading.
bool store_csv_record(ImportState& state, std::span<const std::string_view> record) {
  if (state.row >= kMaxRows) return false;
  const auto row = static_cast<std::uint32_t>(state.row);
  for (std::size_t c = 0; c < record.size(); ++c) {
    const std::string_view field = record[c];
    if (field.empty()) continue;
    const auto col = static_cast<std::uint32_t>(c);
    if (!state.used) {
      state.used = true;
      state.first_row = state.last_row = row;
      state.min_col = state.max_col = col;
    } else {
      state.last_row = row;
      state.min_col = std::min(state.min_col, col);
      state.max_col = std::max(state.max_col, col);
    }
    model::Cell cell;
    if (!state.options.typed_values || plain_text(field)) {
      cell.value = state.texts.text(field);
    } else {
      const ColumnDateOrder order =
          c < state.orders.size() ? state.orders[c] : ColumnDateOrder::None;
      TypedField typed = type_csv_field(field, order, state.options.date_1904);
      cell.value = std::move(typed.value);
      cell.style = state.style_for(typed.format);
    }
    model::cell_store_set(state.sheet.cells, row, col, std::move(cell));
  }
  if (state.options.cell_limit && state.used) {
    const std::uint64_t rows = std::uint64_t{state.last_row} - state.first_row + 1;
    const std::uint64_t cols = std::uint64_t{state.max_col} - state.min_col + 1;
    if (rows * cols > *state.options.cell_limit) {
      state.over_limit = true;
      return false;
    }
  }
  ++state.row;
  return true;
}

std::vector<ColumnDateOrder> sample_columns(std::string_view text, char32_t delimiter,
                                            char32_t quote, bool date_1904,
                                            ReaderNotices& notices) {
  std::size_t cut = std::min(text.size(), kSampleBytes);
  while (cut > 0 && !base::utf8_is_boundary(text, cut)) --cut;
  const bool partial = cut < text.size();
  std::vector<std::vector<std::string>> records;
  Splitter(text.substr(0, cut), delimiter, quote).run([&](std::span<const std::string_view> r) {
    records.emplace_back(r.begin(), r.end());
    return records.size() < kSampleRecords + (partial ? 1 : 0);
  });
  if (partial && !records.empty()) records.pop_back();
  if (records.size() > kSampleRecords) records.resize(kSampleRecords);
  std::size_t columns = 0;
  for (const auto& r : records) columns = std::max(columns, r.size());
  columns = std::min(columns, kMaxFields);
  std::vector<ColumnDateStats> stats(columns);
  for (const auto& r : records) {
    for (std::size_t c = 0; c < r.size() && c < columns; ++c) {
      const DateFieldReading d = analyse_date_field(r[c], date_1904);
      if (!d.is_date) continue;
      ColumnDateStats& s = stats[c];
      const std::string sample = first_chars(base::trim_white_space(r[c]), kSampleChars);
      if (d.day_first && d.month_first) {
        if (s.both++ == 0) s.both_sample = sample;
      } else if (d.day_first) {
        if (s.day_first_only++ == 0) s.day_first_sample = sample;
      } else {
        if (s.month_first_only++ == 0) s.month_first_sample = sample;
      }
    }
  }
  std::vector<ColumnDateOrder> orders(columns);
  for (std::size_t c = 0; c < columns; ++c) {
    orders[c] = decide(stats[c]);
    const std::string letters = core::column_letters(static_cast<std::uint32_t>(c));
    if (orders[c] == ColumnDateOrder::AmbiguousMonthFirst)
      notices.push_warning(
          fmt::format("column {}: every date is ambiguous, so it was read month first ({})",
                      letters, stats[c].both_sample));
    else if (orders[c] == ColumnDateOrder::Mixed)
      notices.push_warning(fmt::format(
          "column {}: it holds both day-first and month-first dates ({} and {}), so its dates "
          "stay text",
          letters, stats[c].day_first_sample, stats[c].month_first_sample));
  }
  return orders;
}

// The code point a delimiter or quote byte stands for.
char32_t char_of(std::uint8_t byte) { return static_cast<char32_t>(byte); }

}  // namespace

std::optional<std::int64_t> parse_digits(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::int64_t n = 0;
  for (const char c : text) {
    if (!is_digit(c)) return std::nullopt;
    if (__builtin_mul_overflow(n, 10, &n) || __builtin_add_overflow(n, c - '0', &n))
      return std::nullopt;
  }
  return n;
}

std::optional<double> valid_date_serial(bool date_1904, std::int64_t year, std::int64_t month,
                                        std::int64_t day) {
  if (month < 1 || month > 12 || year < 1900 || year > 9999 || day < 1) return std::nullopt;
  const bool fictitious = !date_1904 && year == 1900 && month == 2 && day == 29;
  if (!fictitious && day > base::days_in_month(year, month)) return std::nullopt;
  if (date_1904) {
    if (year < 1904) return std::nullopt;
    const std::int64_t serial =
        base::days_from_civil(year, month, day) - base::days_from_civil(1904, 1, 1);
    if (serial < 1) return std::nullopt;
    return static_cast<double>(serial);
  }
  if (year == 1900 && month <= 2) return static_cast<double>((month - 1) * 31 + day);
  return static_cast<double>(base::days_from_civil(year, month, day) -
                             base::days_from_civil(1899, 12, 30));
}

DateFieldReading analyse_date_field(std::string_view field, bool date_1904) {
  DateFieldReading out;
  // A day-month date needs two separators; most fields have none and stop here.
  if (field.find_first_of("/-") == std::string_view::npos) return out;
  std::string_view text = base::trim_white_space(field);
  std::string_view date = text;
  const std::size_t first_space = text.find(' ');
  if (first_space != std::string_view::npos) {
    const std::size_t last_space = text.rfind(' ');
    for (const std::size_t at : {first_space, last_space}) {
      const std::string_view candidate = base::trim_white_space(text.substr(at));
      if (candidate.size() > kMaxTimeBytes) continue;
      const core::TypedInput typed = core::value_from_input_text(candidate, date_1904);
      if (typed.value.is_number() && typed.format &&
          typed.format->find('h') != std::string_view::npos) {
        out.time = typed.value.as_number();
        date = base::trim_white_space(text.substr(0, at));
        break;
      }
    }
  }
  while (!date.empty() && date.back() == ',') date.remove_suffix(1);
  std::size_t seps[2];
  std::size_t count = 0;
  for (std::size_t i = 0; i < date.size(); ++i) {
    if (date[i] == '/' || date[i] == '-') {
      if (count == 2) return DateFieldReading{};
      seps[count++] = i;
    }
  }
  if (count != 2) return DateFieldReading{};
  const std::string_view a = base::trim_white_space(date.substr(0, seps[0]));
  const std::string_view b =
      base::trim_white_space(date.substr(seps[0] + 1, seps[1] - seps[0] - 1));
  const std::string_view c = base::trim_white_space(date.substr(seps[1] + 1));
  if (a.size() == 4 || c.size() == 3) return DateFieldReading{};
  const auto first = parse_digits(a), second = parse_digits(b), third = parse_digits(c);
  if (!first || !second || !third) return DateFieldReading{};
  std::int64_t year = *third;
  if (c.size() < 3) year += year < 30 ? 2000 : 1900;
  out.day_first = valid_date_serial(date_1904, year, *second, *first);
  out.month_first = valid_date_serial(date_1904, year, *first, *second);
  if (!out.day_first && !out.month_first) return DateFieldReading{};
  out.is_date = true;
  return out;
}

TypedField type_csv_field(std::string_view field, ColumnDateOrder order, bool date_1904,
                          bool fast) {
  if (fast) {
    if (const auto n = plain_number(field)) return {core::Value::number(*n), std::nullopt};
    if (plain_text(field)) return {core::Value::text(field), std::nullopt};
    if (field.size() == 4 || field.size() == 5) {
      const std::string lower = base::ascii_to_lower(field);
      if (lower == "true" || lower == "false")
        return {core::Value::boolean(lower == "true"), std::nullopt};
    }
  }
  if (order != ColumnDateOrder::None) {
    const DateFieldReading r = analyse_date_field(field, date_1904);
    if (r.is_date) {
      std::optional<double> serial;
      if (order == ColumnDateOrder::DayFirst)
        serial = r.day_first;
      else if (order == ColumnDateOrder::MonthFirst ||
               order == ColumnDateOrder::AmbiguousMonthFirst)
        serial = r.month_first;
      if (!serial) return {core::Value::text(field), std::nullopt};
      if (r.time) return {core::Value::number(*serial + *r.time), kDateTimeFormat};
      return {core::Value::number(*serial), kDateFormat};
    }
  }
  core::TypedInput typed = core::value_from_input_text(field, date_1904);
  return {std::move(typed.value), typed.format};
}

std::expected<WorkbookRead, XlsxError> import_csv(std::span<const std::uint8_t> bytes,
                                                  const CsvImportOptions& options) {
  // Valid UTF-8 without a byte-order mark decodes to itself: read it in place, without a copy.
  const std::string_view raw(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  std::string decoded;
  std::string_view text = raw;
  if (raw.starts_with("\xEF\xBB\xBF") || !base::utf8_is_valid(raw)) {
    decoded = vexil::csv::decode_text_bytes(bytes);
    text = decoded;
  }
  const char32_t quote = options.quote == 0 ? U'"' : char_of(options.quote);
  const char32_t delimiter =
      options.delimiter == 0 ? static_cast<char32_t>(vexil::csv::csv_sniff_delimiter(text, quote))
                             : char_of(options.delimiter);
  if (delimiter == quote)
    return std::unexpected(
        XlsxError{XlsxError::Kind::Invalid, "the delimiter and quote character must differ"});

  ReaderNotices notices;
  ImportState state(options);
  if (options.typed_values)
    state.orders = sample_columns(text, delimiter, quote, options.date_1904, notices);
  Splitter(text, delimiter, quote).run([&](std::span<const std::string_view> record) {
    return store_csv_record(state, record);
  });
  if (state.over_limit)
    return std::unexpected(XlsxError{
        XlsxError::Kind::TooLarge,
        fmt::format("the CSV's used range is over the limit of {} cells", *options.cell_limit)});

  WorkbookRead read{model::new_workbook(), {}};
  model::Workbook& wb = read.workbook;
  wb.date_system = options.date_1904 ? model::DateSystem::D1904 : model::DateSystem::D1900;
  wb.csv_delimiter = static_cast<std::uint8_t>(delimiter);
  wb.sheets.clear();
  wb.sheets.push_back(base::Arc<model::Sheet>::make(std::move(state.sheet)));
  wb.styles = std::move(state.styles);
  read.notices = notices.items();
  return read;
}

std::expected<model::Workbook, XlsxError> import_csv_data(std::span<const std::uint8_t> bytes,
                                                          const CsvImportOptions& options) {
  auto read = import_csv(bytes, options);
  if (!read) return std::unexpected(std::move(read.error()));
  return std::move(read->workbook);
}

}  // namespace tabulorix::import

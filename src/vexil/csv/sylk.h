#pragma once
// SYLK (.slk) files read into a neutral one-sheet result: cells with values, R1C1 formulas turned
// into A1 text, number formats and column widths. Rows and columns are 0-based.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vexil::csv {

// Hostile files must not exhaust memory: ~9-byte cell records would make 60 million cells of
// 512 MiB; the format list and the format assignments are bounded alike.
inline constexpr std::uint64_t kSylkMaxBytes = 536'870'912;
inline constexpr std::uint64_t kSylkMaxCells = 16'000'000;
inline constexpr std::uint64_t kSylkMaxFormats = 16'000'000;
inline constexpr std::uint64_t kSylkMaxFormatAssignments = 16'000'000;
inline constexpr std::size_t kSylkMaxWidths = 1024;

// The counts a read may reach; tests lower them.
struct SylkLimits {
  std::uint64_t max_cells = kSylkMaxCells;
  std::uint64_t max_formats = kSylkMaxFormats;
  std::uint64_t max_format_assignments = kSylkMaxFormatAssignments;
};

struct SylkError {
  enum class Kind : std::uint8_t { TooLarge, NotSylk };
  enum class Limit : std::uint8_t { Bytes, Cells, Formats, FormatAssignments };
  Kind kind = Kind::NotSylk;
  Limit limit = Limit::Bytes;  // TooLarge only
  std::uint64_t count = 0;     // TooLarge only: the limit passed
  friend bool operator==(const SylkError&, const SylkError&) = default;
};
// "the SYLK file is larger than 512 MB", "the SYLK file holds more than 16000000 cells", …
std::string format_sylk_error(const SylkError& error);

struct SylkBool {
  bool value = false;
  friend bool operator==(const SylkBool&, const SylkBool&) = default;
};
struct SylkErrorValue {
  std::string text;  // as written, beginning with "#"
  friend bool operator==(const SylkErrorValue&, const SylkErrorValue&) = default;
};
// Number, Text, Bool or Error.
using SylkValue = std::variant<double, std::string, SylkBool, SylkErrorValue>;

struct SylkCell {
  std::optional<std::string> formula;  // A1 form, no leading "="
  std::optional<std::string> format;   // number-format code
  std::optional<SylkValue> value;
};

struct SylkCellEntry {
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  SylkCell cell;
};

struct SylkColWidth {
  double width = 0;
  std::uint32_t first = 0;
  std::uint32_t last = 0;
};

struct SylkSheet {
  std::vector<SylkColWidth> col_widths;  // file order, at most 1,024
  std::vector<SylkCellEntry> cells;      // by row, then column; one entry per position
  std::uint64_t skipped = 0;             // cell records dropped for a bad coordinate
};

std::expected<SylkSheet, SylkError> sylk_read(std::span<const std::uint8_t> bytes,
                                              const SylkLimits& limits = {});

// The A1 form of an R1C1 expression written in the cell at (row, column); references outside the
// grid become "#REF!".
std::string sylk_formula_to_a1(std::string_view expression, std::uint32_t row, std::uint32_t col);

// Trimmed, optional "+", decimal n with 1 <= n <= count: n - 1.
std::optional<std::uint32_t> parse_sylk_index(std::string_view text, std::uint32_t count);

// "$" when absolute, then the letters of the 0-based column.
std::string column_ref_letters(std::uint32_t col, bool absolute);

}  // namespace vexil::csv

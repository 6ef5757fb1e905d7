#include "tabulorix/import/csv_import.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "tabulorix/core/value.h"
#include "tabulorix/model/sheet_access.h"

namespace tabulorix::import {
namespace {

bool same_value(const core::Value& a, const core::Value& b) {
  if (a.kind() != b.kind() || core::value_display_text(a) != core::value_display_text(b))
    return false;
  return !a.is_number() || std::signbit(a.as_number()) == std::signbit(b.as_number());
}

std::span<const std::uint8_t> bytes_of(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

WorkbookRead open(std::string_view text, CsvImportOptions options = {}) {
  auto read = import_csv(bytes_of(text), options);
  EXPECT_TRUE(read) << (read ? "" : read.error().text);
  return read ? std::move(*read) : WorkbookRead{model::new_workbook(), {}};
}

// Every stored cell as "A1=text" lines (display text of the value; "@fmt" when styled).
std::string dump(const WorkbookRead& read) {
  std::string out;
  const model::Workbook& wb = read.workbook;
  const model::Sheet& sheet = *wb.sheets.at(0);
  model::walk_cells_in(
      sheet.cells, model::kWholeStore,
      [&](std::uint32_t r, std::uint32_t c, const model::Cell& cell) {
        out += core::cell_to_a1({r, c}) + "=" + core::value_display_text(cell.value);
        if (cell.style != 0)
          out += "@" + std::string(model::style_at(wb.styles, cell.style).num_fmt.view());
        out += ";";
        return true;
      });
  return out;
}

TEST(CsvImport, SplitsRecords) {
  struct Case {
    std::string text;
    std::string cells;
    std::uint32_t rows;  // rows the records took
  } cases[] = {
      {"a,b\r\nc,d", "A1=a;B1=b;A2=c;B2=d;", 2},
      {"a,b\rc,d", "A1=a;B1=b;A2=c;B2=d;", 2},
      {"a,b\nc,d\n", "A1=a;B1=b;A2=c;B2=d;", 2},
      {"\"abc\"def", "A1=abcdef;", 1},
      {"\"x,\"\"y\"\"\nz\",w", "A1=x,\"y\"\nz;B1=w;", 1},
      {"a\n\"\"", "A1=a;", 2},
      {"a\n\nb", "A1=a;A3=b;", 3},
      {"a\"b,  \"c\"", "A1=a\"b;B1=  \"c\";", 1},
  };
  for (const Case& c : cases) {
    CsvImportOptions options;
    options.typed_values = false;
    options.delimiter = ',';
    // A trailing record at the given row shows where the rows ended.
    const std::string probe = c.text + (c.text.ends_with('\n') ? "" : "\n") + "end";
    const WorkbookRead read = open(probe, options);
    EXPECT_EQ(dump(read), c.cells + core::cell_to_a1({c.rows, 0}) + "=end;") << c.text;
  }
  // A closing quote as the last byte of a buffer that ends there (no terminator after it).
  const std::vector<std::uint8_t> exact = {'"', 'a', '"'};
  auto quoted_end = import_csv(exact, {});
  ASSERT_TRUE(quoted_end);
  EXPECT_EQ(dump(*quoted_end), "A1=a;");
  // An unclosed quote runs to the end of the text.
  EXPECT_EQ(dump(open("a,\"open\nx\n")), "A1=a;B1=open\nx\n;");
  CsvImportOptions same_options;
  same_options.delimiter = ';';
  same_options.quote = ';';
  auto same = import_csv(bytes_of("a;b"), same_options);
  ASSERT_FALSE(same);
  EXPECT_EQ(same.error(),
            (XlsxError{XlsxError::Kind::Invalid, "the delimiter and quote character must differ"}));
}

TEST(CsvImport, TypesFieldsAndSniffs) {
  const WorkbookRead read = open("1;2,5;TRUE;12%;#N/A;x y\n;'7;$1,000.50;1e3;;\n");
  EXPECT_EQ(read.workbook.csv_delimiter, ';');
  EXPECT_EQ(dump(read),
            "A1=1;B1=2,5;C1=TRUE;D1=0.12@0%;E1=#N/A;F1=x "
            "y;B2=7;C2=1000.5@\"$\"#,##0.00;D2=1000@0.00E+00;");
  CsvImportOptions text;
  text.typed_values = false;
  EXPECT_EQ(dump(open("1/2/2024,12%,TRUE", text)), "A1=1/2/2024;B1=12%;C1=TRUE;");
}

TEST(CsvImport, DayMonthOrderPerColumn) {
  struct Case {
    std::string text;
    std::string cells;
    std::vector<std::string> notices;
  } cases[] = {
      {"13/01/2024\n01/02/2024", "A1=45304@m/d/yyyy;A2=45323@m/d/yyyy;", {}},
      {"01/02/2024\n03/04/2024",
       "A1=45293@m/d/yyyy;A2=45355@m/d/yyyy;",
       {"column A: every date is ambiguous, so it was read month first (01/02/2024)"}},
      {"x,13/01/2024\ny,01/13/2024",
       "A1=x;B1=13/01/2024;A2=y;B2=01/13/2024;",
       {"column B: it holds both day-first and month-first dates (13/01/2024 and 01/13/2024), so "
        "its dates stay text"}},
      {"1/2/29\n1/2/30\n13/1/2000", "A1=47150@m/d/yyyy;A2=10990@m/d/yyyy;A3=36538@m/d/yyyy;", {}},
      {"\"1/2/2024 10:30\"\n\"1/13/2024\"\n\"1/2/2024, 10:30\"",
       "A1=45293.4375@m/d/yyyy h:mm;A2=45304@m/d/yyyy;A3=45293.4375@m/d/yyyy h:mm;",
       {}},
      {"29/02/1900\n13/01/2000", "A1=60@m/d/yyyy;A2=36538@m/d/yyyy;", {}},
  };
  for (const Case& c : cases) {
    const WorkbookRead read = open(c.text);
    EXPECT_EQ(dump(read), c.cells) << c.text;
    EXPECT_EQ(read.notices, c.notices) << c.text;
  }
  CsvImportOptions d1904;
  d1904.date_1904 = true;
  EXPECT_EQ(dump(open("29/02/1900\n13/01/2000", d1904)), "A1=29/02/1900;A2=35076@m/d/yyyy;");
  // The same workbook without the notice.
  auto data = import_csv_data(bytes_of("01/02/2024\n03/04/2024"), {});
  ASSERT_TRUE(data);
  EXPECT_EQ(dump(WorkbookRead{std::move(*data), {}}), "A1=45293@m/d/yyyy;A2=45355@m/d/yyyy;");
}

TEST(CsvImport, DateFieldsAndSerials) {
  EXPECT_FALSE(analyse_date_field("1/2/123", false).is_date);
  EXPECT_FALSE(analyse_date_field("2024/01/02", false).is_date);
  EXPECT_FALSE(analyse_date_field("1/2/3/4", false).is_date);
  EXPECT_FALSE(analyse_date_field("13/13/2024", false).is_date);
  const DateFieldReading both = analyse_date_field(" 1-2/2024 ", false);
  EXPECT_TRUE(both.is_date);
  EXPECT_EQ(both.day_first, 45323.0);
  EXPECT_EQ(both.month_first, 45293.0);
  EXPECT_EQ(valid_date_serial(false, 1900, 1, 1), 1.0);
  EXPECT_EQ(valid_date_serial(false, 1900, 2, 29), 60.0);
  EXPECT_EQ(valid_date_serial(false, 1900, 3, 1), 61.0);
  EXPECT_EQ(valid_date_serial(false, 9999, 12, 31), 2'958'465.0);
  EXPECT_EQ(valid_date_serial(false, 10000, 1, 1), std::nullopt);
  EXPECT_EQ(valid_date_serial(true, 1904, 1, 1), std::nullopt);
  EXPECT_EQ(valid_date_serial(true, 1904, 1, 2), 1.0);
  EXPECT_EQ(valid_date_serial(true, 9999, 12, 31), 2'957'003.0);
  EXPECT_EQ(parse_digits("9223372036854775808"), std::nullopt);
  EXPECT_EQ(parse_digits("+1"), std::nullopt);
}

TEST(CsvImport, CellLimitAndGridRows) {
  std::string wide = "a";
  for (int i = 1; i < 3000; ++i) wide += ",";
  wide += "b\n";
  std::string text;
  for (int r = 0; r < 4000; ++r) text += r == 0 || r == 3999 ? wide : "\n";
  CsvImportOptions limited;
  limited.cell_limit = 10'000'000;
  auto read = import_csv(bytes_of(text), limited);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error(), (XlsxError{XlsxError::Kind::TooLarge,
                                     "the CSV's used range is over the limit of 10000000 cells"}));
  limited.cell_limit = 12'000'000;
  EXPECT_TRUE(import_csv(bytes_of(text), limited));
}

// The one-scan path for plain numbers and plain text gives what the typed-input parser gives.
TEST(CsvImport, FastFieldTypingMatchesTheParser) {
  std::mt19937 rng(42);
  const std::vector<std::string> alphabet = {"0",
                                             "1",
                                             "2",
                                             "9",
                                             "-",
                                             ".",
                                             ",",
                                             "/",
                                             " ",
                                             ":",
                                             "e",
                                             "E",
                                             "+",
                                             "$",
                                             "%",
                                             "#",
                                             "'",
                                             "a",
                                             "A",
                                             "m",
                                             "M",
                                             "p",
                                             "P",
                                             "t",
                                             "T",
                                             "r",
                                             "R",
                                             "u",
                                             "U",
                                             "f",
                                             "F",
                                             "l",
                                             "L",
                                             "s",
                                             "S",
                                             "x",
                                             "X",
                                             "(",
                                             ")",
                                             "=",
                                             "\"",
                                             "\t",
                                             "\xC3\xA9",
                                             "\xE2\x82\xAC",
                                             "\xC2\xA0",
                                             "\xE3\x80\x80",
                                             "\xEF\xBC\x91",
                                             "N",
                                             "n",
                                             "o",
                                             "O",
                                             "J",
                                             "j",
                                             "D",
                                             "d",
                                             "/",
                                             "!",
                                             "?"};
  std::vector<std::string> fields = {"0",
                                     "-0",
                                     "00",
                                     "0.0",
                                     "-0.50",
                                     "123456789012345",
                                     "1234567890123456",
                                     "1.",
                                     ".5",
                                     "TRUE",
                                     "false",
                                     "Truex",
                                     "e",
                                     "inf",
                                     "nan",
                                     "Mar",
                                     "March",
                                     "pm",
                                     "a",
                                     "Zz_x"};
  for (int i = 0; i < 60'000; ++i) {
    std::string f;
    const int len = 1 + static_cast<int>(rng() % 8);
    for (int k = 0; k < len; ++k) f += alphabet[rng() % alphabet.size()];
    if (i % 3 == 0) f = "Item " + f;
    fields.push_back(f);
  }
  for (const std::string& f : fields) {
    for (const ColumnDateOrder order : {ColumnDateOrder::None, ColumnDateOrder::DayFirst}) {
      const TypedField fast = type_csv_field(f, order, false, true);
      const TypedField slow = type_csv_field(f, order, false, false);
      ASSERT_TRUE(same_value(fast.value, slow.value)) << f;
      ASSERT_EQ(fast.format, slow.format) << f;
    }
  }
}

}  // namespace
}  // namespace tabulorix::import

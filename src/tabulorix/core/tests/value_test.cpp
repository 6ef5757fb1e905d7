#include "tabulorix/core/value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <expected>
#include <string>
#include <vector>

namespace tabulorix::core {
namespace {

Value txt(std::string_view s) { return Value::text(s); }

TEST(ErrorKindTest, TableOfLiteralsNamesAndOrderNumbers) {
  struct Row {
    ErrorKind kind;
    std::string_view literal, name;
    int order;
  };
  const Row rows[] = {
      {ErrorKind::Null, "#NULL!", "Null", 1},
      {ErrorKind::Div0, "#DIV/0!", "Div0", 2},
      {ErrorKind::Value, "#VALUE!", "Value", 3},
      {ErrorKind::Ref, "#REF!", "Ref", 4},
      {ErrorKind::Name, "#NAME?", "Name", 5},
      {ErrorKind::Num, "#NUM!", "Num", 6},
      {ErrorKind::NA, "#N/A", "NA", 7},
      {ErrorKind::GettingData, "#GETTING_DATA", "GettingData", 8},
      {ErrorKind::Spill, "#SPILL!", "Spill", 9},
      {ErrorKind::Calc, "#CALC!", "Calc", 14},
      {ErrorKind::Circ, "#CIRC!", "Circ", 15},
      {ErrorKind::Python, "#PYTHON!", "Python", 19},
      {ErrorKind::Busy, "#BUSY!", "Busy", 20},
      {ErrorKind::Timeout, "#TIMEOUT!", "Timeout", 21},
      {ErrorKind::Blocked, "#BLOCKED!", "Blocked", 11},
  };
  ASSERT_EQ(std::size(rows), kErrorKindCount);
  for (std::size_t code = 0; code < std::size(rows); ++code) {
    const Row& r = rows[code];
    SCOPED_TRACE(r.literal);
    EXPECT_EQ(static_cast<std::size_t>(r.kind), code);
    EXPECT_EQ(error_literal(r.kind), r.literal);
    EXPECT_EQ(error_kind_name(r.kind), r.name);
    EXPECT_EQ(error_order_number(r.kind), r.order);
    EXPECT_EQ(error_kind_from_code(static_cast<std::uint8_t>(code)), r.kind);
    EXPECT_EQ(parse_error_literal(r.literal), r.kind);
  }
  EXPECT_EQ(error_kind_from_code(15), std::nullopt);
}

TEST(ErrorKindTest, ParseErrorLiteralFoldsAsciiCaseOnly) {
  EXPECT_EQ(parse_error_literal("#CIRC!"), ErrorKind::Circ);
  EXPECT_EQ(parse_error_literal("#bLoCkEd!"), ErrorKind::Blocked);
  EXPECT_EQ(parse_error_literal("#n/a"), ErrorKind::NA);
  for (std::string_view bad : {"#NULL", "#N/A!", " #N/A", "#N/A ", "", "#getting data"}) {
    EXPECT_EQ(parse_error_literal(bad), std::nullopt) << bad;
  }
}

TEST(ValueTest, LayoutAndSharing) {
  static_assert(sizeof(Value) == 16);
  Value a = txt("shared text");
  const base::SharedText st = a.shared_text();
  EXPECT_EQ(st.use_count(), 2u);
  {
    Value b = a;  // one more reference, same bytes
    EXPECT_EQ(b.as_text().data(), a.as_text().data());
    EXPECT_EQ(st.use_count(), 3u);
    Value c = std::move(b);
    EXPECT_TRUE(b.is_empty());
    EXPECT_EQ(st.use_count(), 3u);
    c = Value::number(1);
    EXPECT_EQ(st.use_count(), 2u);
  }
  Value arr = array_value(array_single(a));
  Value arr2 = arr;
  EXPECT_EQ(&arr.as_array(), &arr2.as_array());
  EXPECT_EQ(arr.shared_array().use_count(), 3u);  // arr, arr2 and the temporary
  EXPECT_EQ(st.use_count(), 3u);                  // the element holds one

  std::string owned = "owned";
  Value t = text_value_from_string(std::move(owned));
  EXPECT_EQ(t.as_text(), "owned");
  EXPECT_TRUE(owned.empty());
  EXPECT_EQ(text_value_from_str("").as_text(), "");
  EXPECT_TRUE(Value::boolean(true).as_bool());
  EXPECT_EQ(Value::error(ErrorKind::Spill).as_error(), ErrorKind::Spill);
}

TEST(ArrayTest, Constructors) {
  std::vector<Value> five(5, Value::number(1));
  EXPECT_FALSE(array_from_values(2, 3, five));
  EXPECT_FALSE(array_from_values(0, 0, {}));
  EXPECT_FALSE(array_from_values(SIZE_MAX, 2, {}));  // rows * cols overflows
  auto a = array_from_values(1, 5, five);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->rows, 1u);
  EXPECT_EQ(a->cols, 5u);

  for (const Array& empty : {array_row({}), array_column({})}) {
    EXPECT_EQ(empty.rows, 1u);
    EXPECT_EQ(empty.cols, 1u);
    ASSERT_EQ(empty.data.size(), 1u);
    EXPECT_EQ(empty.data[0].as_error(), ErrorKind::Calc);
  }
  const Array row = array_row({Value::number(1), Value::number(2)});
  const Array col = array_column({Value::number(1), Value::number(2)});
  EXPECT_EQ(row.rows * 10 + row.cols, 12u);
  EXPECT_EQ(col.rows * 10 + col.cols, 21u);
}

TEST(ArrayTest, TransposeMovesElementAndFillsShortData) {
  std::vector<Value> vals;
  for (int i = 0; i < 6; ++i) vals.push_back(Value::number(i));  // 2 x 3: 0 1 2 / 3 4 5
  const Array t = array_transpose(*array_from_values(2, 3, vals));
  ASSERT_EQ(t.rows, 3u);
  ASSERT_EQ(t.cols, 2u);
  for (std::size_t r = 0; r < 2; ++r)
    for (std::size_t c = 0; c < 3; ++c) EXPECT_EQ(t.at(c, r)->as_number(), double(r * 3 + c));

  Array short_data{2, 2, {Value::number(7)}};  // data shorter than rows * cols
  const Array ts = array_transpose(short_data);
  ASSERT_EQ(ts.data.size(), 4u);
  EXPECT_EQ(ts.data[0].as_number(), 7);
  EXPECT_TRUE(ts.data[3].is_empty());
}

TEST(ArrayTest, DeepNestingFreesWithoutRecursion) {
  Value v = Value::number(1);
  for (int i = 0; i < 1'000'000; ++i) v = array_value(array_single(std::move(v)));
  const Value shared_inner = v.as_array().data[0];  // a second owner part-way down survives
  v = Value();
  ASSERT_TRUE(shared_inner.is_array());
  EXPECT_TRUE(value_to_scalar(shared_inner).is_array());
}

TEST(ValueConversionTest, ToBool) {
  struct Case {
    Value v;
    std::expected<bool, ErrorKind> want;
  };
  const Case cases[] = {
      {Value(), false},
      {Value::number(-0.0), false},
      {Value::number(2), true},
      {Value::number(std::nan("")), true},
      {txt("TRUE"), true},
      {txt("True"), true},
      {txt("false"), false},
      {txt(" true"), std::unexpected(ErrorKind::Value)},
      {txt("1"), std::unexpected(ErrorKind::Value)},
      {Value::boolean(true), true},
      {Value::error(ErrorKind::Ref), std::unexpected(ErrorKind::Ref)},
      {array_value(array_single(txt("false"))), false},
      {array_value(Array{}), false},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(value_to_bool(cases[i].v), cases[i].want) << "case " << i;
  }
}

TEST(ValueConversionTest, ToNumber) {
  struct Case {
    Value v;
    std::expected<double, ErrorKind> want;
  };
  const Case cases[] = {
      {Value(), 0.0},
      {Value::number(-2.5), -2.5},
      {txt(" 12 "), 12.0},
      {txt("\u00A012%\u2003"), 0.12},  // Unicode white space is trimmed too
      {txt("($1,234.50)"), -1234.5},
      {txt(""), std::unexpected(ErrorKind::Value)},
      {txt("abc"), std::unexpected(ErrorKind::Value)},
      {Value::boolean(true), 1.0},
      {Value::error(ErrorKind::Name), std::unexpected(ErrorKind::Name)},
      {array_value(array_single(array_value(array_row({txt("7"), txt("x")})))), 7.0},
      {array_value(Array{}), 0.0},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(value_to_number(cases[i].v, false), cases[i].want) << "case " << i;
    EXPECT_EQ(value_to_number_1900(cases[i].v), cases[i].want) << "case " << i;
  }
  // The date system reaches the text reader: 1/1/1904 is day 0 in 1904 and 1462 in 1900.
  EXPECT_EQ(value_to_number(txt("1/1/1904"), true), 0.0);
  EXPECT_EQ(value_to_number(txt("1/1/1904"), false), 1462.0);
}

TEST(ValueConversionTest, ToTextAndDisplayText) {
  const Value div0_first = array_value(
      *array_from_values(2, 2, {Value::error(ErrorKind::Div0), txt("b"), txt("c"), txt("d")}));
  struct Case {
    Value v;
    std::expected<std::string, ErrorKind> text;
    std::string display;
  };
  const Case cases[] = {
      {Value(), "", ""},
      {Value::number(0.1 + 0.2), "0.3", "0.3"},
      {txt("abc"), "abc", "abc"},
      {Value::boolean(false), "FALSE", "FALSE"},
      {Value::error(ErrorKind::NA), std::unexpected(ErrorKind::NA), "#N/A"},
      {div0_first, std::unexpected(ErrorKind::Div0), ""},
      {array_value(array_single(array_value(array_single(Value::boolean(true))))), "TRUE", "TRUE"},
      {array_value(Array{}), "", ""},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(value_to_text(cases[i].v), cases[i].text) << "case " << i;
    EXPECT_EQ(value_display_text(cases[i].v), cases[i].display) << "case " << i;
  }
}

TEST(ValueConversionTest, ToScalar) {
  EXPECT_TRUE(value_to_scalar(array_value(Array{})).is_empty());
  const Value x = txt("x");
  const Value s = value_to_scalar(array_value(array_single(x)));
  ASSERT_TRUE(s.is_text());
  EXPECT_EQ(s.as_text().data(), x.as_text().data());  // shares the storage
  const Value nested = array_value(array_single(array_value(array_single(x))));
  EXPECT_TRUE(value_to_scalar(nested).is_array());  // one level only
  EXPECT_EQ(value_to_scalar(Value::number(3)).as_number(), 3);
}

}  // namespace
}  // namespace tabulorix::core

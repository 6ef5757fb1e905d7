// The information catalogue: 38 records in their fixed order — the information functions, the
// logical functions and CHOOSE, then the hyperlink, web and cube functions.
#include "tabulorix/functions/catalogues.h"
#include "tabulorix/functions/info/info_functions.h"
#include "tabulorix/functions/logical/logical_functions.h"

namespace tabulorix::functions {

namespace {

using Category = FunctionCategory;

FunctionDef record(std::string_view name, std::string_view letters, std::string_view syntax,
                    std::string_view description, std::uint32_t min_args, std::uint32_t max_args,
                    FunctionImpl impl, Category category) {
  std::vector<std::uint8_t> arg_kinds;
  for (char c : letters) arg_kinds.push_back(c == 's' ? kScalar : kWhole);
  return FunctionDef{
      name, std::move(arg_kinds), {}, syntax, description, min_args, max_args, impl, category,
      false};
}

}  // namespace

std::vector<FunctionDef> information_function_specs() {
  constexpr std::uint32_t kAny = kUnboundedArgs;
  constexpr Category kInfo = Category::Information;
  constexpr Category kLogical = Category::Logical;
  constexpr Category kCube = Category::Cube;
  std::vector<FunctionDef> s;
  s.reserve(38);
  s.push_back(record("ISBLANK", "s", "ISBLANK(value)",
                     "TRUE when the value refers to an empty cell.", 1, 1, fn_isblank, kInfo));
  s.push_back(record("ISERR", "s", "ISERR(value)",
                     "TRUE when the value is any error other than #N/A.", 1, 1, fn_iserr, kInfo));
  s.push_back(record("ISERROR", "s", "ISERROR(value)", "TRUE when the value is any error.", 1, 1,
                     fn_iserror, kInfo));
  s.push_back(record("ISNA", "s", "ISNA(value)", "TRUE when the value is the #N/A error.", 1, 1,
                     fn_isna, kInfo));
  s.push_back(record("ISNUMBER", "s", "ISNUMBER(value)", "TRUE when the value is a number.", 1, 1,
                     fn_isnumber, kInfo));
  s.push_back(record("ISTEXT", "s", "ISTEXT(value)", "TRUE when the value is text.", 1, 1,
                     fn_istext, kInfo));
  s.push_back(record("ISNONTEXT", "s", "ISNONTEXT(value)",
                     "TRUE when the value is anything other than text.", 1, 1, fn_isnontext,
                     kInfo));
  s.push_back(record("ISLOGICAL", "s", "ISLOGICAL(value)", "TRUE when the value is TRUE or FALSE.",
                     1, 1, fn_islogical, kInfo));
  s.push_back(record("ISEVEN", "s", "ISEVEN(number)",
                     "TRUE when the integer part of a number is even.", 1, 1, fn_iseven, kInfo));
  s.push_back(record("ISODD", "s", "ISODD(number)",
                     "TRUE when the integer part of a number is odd.", 1, 1, fn_isodd, kInfo));
  s.push_back(record("TYPE", "a", "TYPE(value)",
                     "Returns a code for the kind of value: 1 number, 2 text, 4 logical, 16 error, "
                     "64 array.",
                     1, 1, fn_type, kInfo));
  s.push_back(record("ERROR.TYPE", "s", "ERROR.TYPE(error_val)",
                     "Returns the number identifying an error value, or #N/A if it is not an "
                     "error.",
                     1, 1, fn_error_type, kInfo));
  s.push_back(record("NA", "s", "NA()", "Returns the #N/A error value.", 0, 0, fn_na, kInfo));
  s.push_back(record("N", "a", "N(value)",
                     "Converts a value to a number: numbers stay, TRUE is 1, everything else is 0.",
                     1, 1, fn_n, kInfo));
  s.push_back(record("INFO", "s", "INFO(type_text)",
                     "Returns information about the operating environment.", 1, 1, fn_info, kInfo));
  s.push_back(record("AND", "a", "AND(logical1, [logical2], ...)",
                     "TRUE when every argument is TRUE.", 1, kAny, fn_and, kLogical));
  s.push_back(record("OR", "a", "OR(logical1, [logical2], ...)",
                     "TRUE when at least one argument is TRUE.", 1, kAny, fn_or, kLogical));
  s.push_back(record("XOR", "a", "XOR(logical1, [logical2], ...)",
                     "TRUE when an odd number of arguments are TRUE.", 1, kAny, fn_xor, kLogical));
  s.push_back(
      record("NOT", "s", "NOT(logical)", "Reverses a logical value.", 1, 1, fn_not, kLogical));
  s.push_back(
      record("TRUE", "s", "TRUE()", "Returns the logical value TRUE.", 0, 0, fn_true, kLogical));
  s.push_back(record("FALSE", "s", "FALSE()", "Returns the logical value FALSE.", 0, 0, fn_false,
                     kLogical));
  s.push_back(record("IF", "a", "IF(logical_test, [value_if_true], [value_if_false])",
                     "Returns one value when a condition is TRUE and another when it is FALSE.", 2,
                     3, fn_if, kLogical));
  s.push_back(record("IFS", "a", "IFS(logical_test1, value_if_true1, ...)",
                     "Returns the value paired with the first condition that is TRUE.", 2, kAny,
                     fn_ifs, kLogical));
  s.push_back(record("IFERROR", "a", "IFERROR(value, value_if_error)",
                     "Returns a fallback when the value is an error, otherwise the value.", 2, 2,
                     fn_iferror, kLogical));
  s.push_back(record("IFNA", "a", "IFNA(value, value_if_na)",
                     "Returns a fallback when the value is #N/A, otherwise the value.", 2, 2,
                     fn_ifna, kLogical));
  s.push_back(record("SWITCH", "a",
                     "SWITCH(expression, value1, result1, [default_or_value2, result2], ...)",
                     "Compares an expression with a list of values and returns the result paired "
                     "with the first match.",
                     3, kAny, fn_switch, kLogical));
  s.push_back(record("CHOOSE", "a", "CHOOSE(index_num, value1, [value2], ...)",
                     "Picks a value from the list by its position.", 2, kAny, fn_choose,
                     Category::Lookup));
  s.push_back(record("HYPERLINK", "s", "HYPERLINK(link_location, [friendly_name])",
                     "Creates a link; the cell shows the friendly name, or the link itself.", 1, 2,
                     fn_hyperlink, kInfo));
  s.push_back(record("ENCODEURL", "s", "ENCODEURL(text)", "Percent-encodes text for use in a URL.",
                     1, 1, fn_encodeurl, Category::Web));
  s.push_back(record("WEBSERVICE", "s", "WEBSERVICE(url)",
                     "Fetches data from a web service (not available; returns #VALUE!).", 1, 1,
                     fn_webservice, Category::Web));
  s.push_back(record("FILTERXML", "s", "FILTERXML(xml, xpath)",
                     "Extracts data from XML with an XPath (not available; returns #VALUE!).", 2, 2,
                     fn_webservice, Category::Web));
  s.push_back(record("CUBEKPIMEMBER", "a",
                     "CUBEKPIMEMBER(connection, kpi_name, kpi_property, [caption])",
                     "Returns a key performance indicator property from a cube (no cube "
                     "connections; #N/A).",
                     3, 4, fn_na, kCube));
  s.push_back(record("CUBEMEMBER", "a", "CUBEMEMBER(connection, member_expression, [caption])",
                     "Returns a member or tuple from a cube (no cube connections; #N/A).", 2, 3,
                     fn_na, kCube));
  s.push_back(record(
      "CUBEMEMBERPROPERTY", "a", "CUBEMEMBERPROPERTY(connection, member_expression, property)",
      "Returns a property of a cube member (no cube connections; #N/A).", 3, 3, fn_na, kCube));
  s.push_back(record(
      "CUBERANKEDMEMBER", "a", "CUBERANKEDMEMBER(connection, set_expression, rank, [caption])",
      "Returns the nth member of a cube set (no cube connections; #N/A).", 3, 4, fn_na, kCube));
  s.push_back(record(
      "CUBESET", "a", "CUBESET(connection, set_expression, [caption], [sort_order], [sort_by])",
      "Defines a set of cube members (no cube connections; #N/A).", 2, 5, fn_na, kCube));
  s.push_back(record("CUBESETCOUNT", "a", "CUBESETCOUNT(set)",
                     "Counts the items in a cube set (no cube connections; #N/A).", 1, 1, fn_na,
                     kCube));
  s.push_back(record("CUBEVALUE", "a", "CUBEVALUE(connection, [member_expression1], ...)",
                     "Returns an aggregated value from a cube (no cube connections; #N/A).", 1,
                     kAny, fn_na, kCube));
  return s;
}

}  // namespace tabulorix::functions

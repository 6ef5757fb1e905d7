// The binary formula decoder alone: the first byte picks the origin, the next two give the token
// length; the rest are tokens, then extra data. The context holds sheets, names, links, an
// external book and a table so that every reference token can resolve.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "vexil/xlsx/xlsb/formula/decoder.h"

namespace {

const vexil::xlsx::XlsbFormulaContext& context() {
  using namespace vexil::xlsx;
  static const XlsbFormulaContext c = [] {
    XlsbFormulaContext x;
    x.sheets = {std::string("Data"), std::string("It's"), std::nullopt};
    x.names = {{"Rate", std::nullopt, true, false},
               {"Local", 1, true, false},
               {"_xlpm.x", std::nullopt, false, false},
               {"_xlfn._xlws.PY", std::nullopt, false, true}};
    x.supporting_links = {{XlsbSupportingLink::Kind::Self, 0},
                          {XlsbSupportingLink::Kind::External, 0},
                          {XlsbSupportingLink::Kind::Same, 0}};
    x.sheet_links = {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, -1, -1}, {2, 0, 0}, {1, -2, -2}};
    XlsbExternalBook book;
    book.readable = true;
    book.sheet_names = {"2024"};
    book.names = {{false, 0, "Ext"}, {true, 0, "Scoped"}};
    x.external_books.push_back(book);
    x.tables[1] = XlsbTableInfo{std::string("Sales"), {"Region", "Qty#", "Amount"}};
    return x;
  }();
  return c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vexil::xlsx;
  if (size < 3) return 0;
  const XlsbFormulaOrigin origin{static_cast<std::uint32_t>(data[0] % 3),
                                 static_cast<std::uint32_t>(data[0]) * 4099u,
                                 static_cast<std::uint16_t>(data[0] * 61u)};
  std::size_t len = static_cast<std::size_t>(data[1] | (data[2] << 8));
  const std::span<const std::uint8_t> rest(data + 3, size - 3);
  if (len > rest.size()) len = rest.size();
  std::vector<std::uint32_t> used;
  auto tree = xlsb_decode_formula(rest.first(len), rest.subspan(len), context(), origin, used);
  if (tree) (void)xlsb_expr_to_text(*tree);
  return 0;
}

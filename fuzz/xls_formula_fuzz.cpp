// The formula decoder alone, in each mode, against a context with sheets, names and links; every
// decoded tree is written as text. Layout: token length (2 bytes), tokens, extra bytes.
#include <cstddef>
#include <cstdint>
#include <span>

#include "vexil/xls/formula.h"
#include "vexil/xls/formula_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vexil::xls;
  static const XlsFormulaContext context = [] {
    XlsFormulaContext c;
    c.sheet_names = {"Sheet1", "My Sheet", "2019"};
    c.defined_names = {"Total", "", "Skipped"};
    c.skipped_names = {false, false, true};
    XlsSupBook self;
    self.is_self = true;
    XlsSupBook addin;
    addin.is_add_in = true;
    addin.extern_names = {"_xlfn.iferror", "A!B"};
    c.supbooks = {self, addin, XlsSupBook{}};
    c.xti = {{0, 0, 0}, {0, 0, 2}, {1, 0, 0}, {2, 0, 0}, {0, 0xFFFF, 0}, {7, 0, 0}};
    return c;
  }();
  if (size < 2) return 0;
  const std::size_t n = std::size_t(data[0] | data[1] << 8);
  const std::span<const std::uint8_t> rest(data + 2, size - 2);
  const auto tokens = rest.first(n < rest.size() ? n : rest.size());
  const auto extra = rest.subspan(tokens.size());
  XlsExpr scratch;
  for (XlsFormulaMode mode : {XlsFormulaMode::Cell, XlsFormulaMode::Shared, XlsFormulaMode::Name}) {
    if (!xls_decode_formula_into(scratch, tokens, extra, 70000, 300, mode, context))
      (void)xls_formula_text(scratch);
  }
  return 0;
}

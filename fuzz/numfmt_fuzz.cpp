// Number-format codes from files on arbitrary bytes: parsing never fails, and formatting a spread
// of values through the result never crashes, hangs or leaves the fill offset outside the text.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string_view>

#include "tabulorix/numfmt/format_value.h"

using namespace tabulorix;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view code(reinterpret_cast<const char*>(data), size);
  const auto format = numfmt::parse_number_format(code);
  if (format->invalid && !format->general) std::abort();
  if (format->sections.size() > 4) std::abort();
  static const double kValues[] = {0,           -0.0,
                                   1,           -1,
                                   0.5,         1234.5678,
                                   -9.96,       60,
                                   45361,       2958465.9999999,
                                   1e15,        -1e300,
                                   5e-324,      std::numeric_limits<double>::max(),
                                   std::nan("")};
  for (double x : kValues) {
    for (bool date1904 : {false, true}) {
      const auto f = numfmt::format_cell_value(core::Value::number(x), *format, date1904);
      if (f.fill_at > f.text.size()) std::abort();
      (void)numfmt::format_value(core::Value::number(x), code, date1904);
    }
    for (const auto& s : format->sections) (void)numfmt::section_rounded_value(s, x);
    (void)numfmt::number_format_datetime_parts(*format, x);
  }
  (void)numfmt::format_cell_value(core::Value::text(code), *format, false);
  (void)numfmt::number_format_category(*format);
  return 0;
}

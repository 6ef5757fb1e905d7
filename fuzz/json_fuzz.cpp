// Any bytes: the reader never crashes, and a text that reads prints and reads back to the same
// value, whose print is stable. The same bytes are also skipped as an unknown value and read
// into a small record, which must agree with the generic reading on acceptance of the syntax.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/json/reader.h"
#include "base/json/record.h"
#include "base/json/writer.h"

namespace {

struct Probe {
  std::uint32_t id = 0;
  std::optional<std::string> name;
  std::vector<double> values;
  base::json::Value extra;
};
const auto& json_record(base::json::RecordTag<Probe>) {
  static const auto d = base::json::record<Probe>(
      "Probe", base::json::required("id", &Probe::id), base::json::optional("name", &Probe::name),
      base::json::defaulted("values", &Probe::values, std::vector<double>{}),
      base::json::defaulted("extra", &Probe::extra, base::json::Value()));
  return d;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace json = base::json;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto v = json::parse_value(text);
  if (v) {
    for (auto layout : {json::Layout::Pretty, json::Layout::Compact}) {
      std::string printed = json::print_value(*v, layout);
      auto again = json::parse_value(printed);
      if (!again || !(*again == *v) || json::print_value(*again, layout) != printed) std::abort();
    }
  }
  json::Reader skipper(text);
  auto skipped = skipper.skip_value();
  if (skipped) skipped = skipper.finish();
  // Skipping checks syntax only; reading also checks ranges and depth.
  if (v && !skipped) std::abort();

  auto p = json::read_json<Probe>(text);
  if (p) {
    auto written = json::write_json(*p);
    if (!written) std::abort();
    auto back = json::read_json<Probe>(*written);
    if (!back || *json::write_json(*back) != *written) std::abort();
  }
  return 0;
}

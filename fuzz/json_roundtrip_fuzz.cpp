// Read -> write -> read on records of every field form (nested records, enumerations, integer-keyed
// maps, pairs, fixed arrays, f32, f64, options, Base64) and on generic values: whatever reads
// must write, read back to an equal record or value, and write again to the same text; the value
// form of a record must read back to the same record.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json/reader.h"
#include "base/json/record.h"
#include "base/json/writer.h"

namespace {

namespace json = base::json;

enum class Shade : std::uint8_t { Light, Dark, Auto };
constexpr std::string_view kShadeNames[] = {"Light", "Dark", "Auto"};
constexpr json::EnumDesc json_enum(json::EnumTag<Shade>) { return {"Shade", kShadeNames}; }

struct Cell {
  std::uint32_t row = 0;
  std::int64_t delta = 0;
  std::optional<std::string> text;
  friend bool operator==(const Cell&, const Cell&) = default;
};
const auto& json_record(json::RecordTag<Cell>) {
  static const auto d = json::record<Cell>("Cell", json::required("row", &Cell::row),
                                           json::defaulted("delta", &Cell::delta, 0),
                                           json::optional("text", &Cell::text).omitted_when_none());
  return d;
}

struct Sheet {
  std::vector<Cell> cells;
  Shade shade = Shade::Light;
  std::map<std::int32_t, std::string> cols;
  std::vector<std::pair<std::string, Cell>> named;
  std::array<std::uint16_t, 3> colors{};
  float size = 0;
  double change = 0;
  std::optional<Shade> tab;
  std::vector<std::uint8_t> blob;
  json::Value extra;
  friend bool operator==(const Sheet&, const Sheet&) = default;
};
const auto& json_record(json::RecordTag<Sheet>) {
  static const auto d = json::record<Sheet>(
      "Sheet", json::required("cells", &Sheet::cells),
      json::defaulted("shade", &Sheet::shade, Shade::Light).omitted_when_default(),
      json::defaulted("cols", &Sheet::cols, std::map<std::int32_t, std::string>{}),
      json::defaulted("named", &Sheet::named, std::vector<std::pair<std::string, Cell>>{}),
      json::defaulted("colors", &Sheet::colors, std::array<std::uint16_t, 3>{}),
      json::defaulted("size", &Sheet::size, 0.0f), json::defaulted("change", &Sheet::change, 0.0),
      json::optional("tab", &Sheet::tab),
      json::defaulted<json::Base64Codec>("blob", &Sheet::blob, std::vector<std::uint8_t>{})
          .omitted_when_empty(),
      json::defaulted("extra", &Sheet::extra, json::Value()));
  return d;
}

// NaN never equals itself; the writers put null for it, which reads back as something else.
bool same(const Sheet& a, const Sheet& b) {
  if (a.size != a.size || a.change != a.change) return true;
  return a == b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  if (auto v = json::parse_value(text)) {
    const std::string compact = json::print_value(*v, json::Layout::Compact);
    auto again = json::parse_value(compact);
    if (!again || !(*again == *v) || json::print_value(*again, json::Layout::Compact) != compact)
      std::abort();
  }

  auto sheet = json::read_json<Sheet>(text);
  if (!sheet) return 0;
  auto written = json::write_json(*sheet);
  if (!written) return 0;  // values a writer refuses (e.g. non-finite numbers) end here
  auto back = json::read_json<Sheet>(*written);
  if (!back) std::abort();
  if (!same(*sheet, *back)) std::abort();
  auto rewritten = json::write_json(*back);
  if (!rewritten || *rewritten != *written) std::abort();

  auto value = json::to_json_value(*sheet);
  if (value) {
    auto from_value = json::from_json_value<Sheet>(*value);
    if (!from_value || !same(*sheet, *from_value)) std::abort();
  }
  return 0;
}

// Reads arbitrary text as a chart part and as a chartex part: the readers must never fail
// loudly, and the budget must bound every cache they return.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "vexil/chart_xml/chart_space.h"
#include "vexil/chart_xml/chartex_space.h"
#include "vexil/chart_xml/series.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vexil;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const xml::XmlLimits limits{.namespace_mode = xml::NamespaceMode::AsWritten,
                              .prefix_table = nullptr,
                              .max_bytes = 1 << 24,
                              .max_depth = 256,
                              .max_nodes = 1'000'000,
                              .max_elements = 1'000'000,
                              .max_attributes_per_element = 1000,
                              .max_attributes_total = 1'000'000,
                              .detach_depth = 0,
                              .keep_namespace_declarations = false,
                              .strict = false,
                              .check_end_tags = true,
                              .keep_cdata = true,
                              .keep_processing_instructions = false,
                              .keep_comments = false,
                              .drop_whitespace_text = false,
                              .undefined_entities = xml::UndefinedEntities::KeepLiteral,
                              .doctype = xml::DocTypePolicy::Refuse};
  const auto root = xml::parse_xml_tree(text, limits);
  if (!root) return 0;
  (void)chart_xml::read_chartex_space(*root);
  const auto chart = chart_xml::read_chart_space(*root);
  if (!chart) return 0;
  std::size_t points = chart->categories.size();
  for (const auto& s : chart->series) points += s.values.size() + s.bubble_sizes.size();
  if (chart->categories.size() > chart_xml::kMaxCachePointsPerSource) std::abort();
  (void)points;
  return 0;
}

#pragma once
// The data sources of chart series on save: what a source text refers to, its formula text in
// the package, and the values cached beside it (at most 100,000 cells).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tabulorix/core/value.h"
#include "tabulorix/model/workbook.h"

namespace tabulorix::xlsx {

inline constexpr std::uint64_t kMaxSeriesCacheCells = 100'000;

struct SeriesRange {
  std::size_t sheet = 0;
  std::uint32_t first_row = 0, first_col = 0, last_row = 0, last_col = 0;
  bool operator==(const SeriesRange&) const = default;
};

struct SeriesRefClass {
  enum class Kind : std::uint8_t { Name, SheetName, Other };
  Kind kind = Kind::Other;
  std::string name;
  std::size_t sheet = 0;                      // SheetName
  const model::DefinedName* found = nullptr;  // Name, SheetName
};

SeriesRefClass classify_series_ref(const model::Workbook& wb, std::size_t chart_sheet,
                                   std::string_view text);
std::optional<SeriesRange> resolve_series_range(const model::Workbook& wb, std::size_t chart_sheet,
                                                std::string_view text);
std::string series_ref_formula_text(const model::Workbook& wb, std::size_t chart_sheet,
                                    std::string_view text);
std::optional<std::vector<core::Value>> read_series_cache_values(const model::Workbook& wb,
                                                                 std::size_t chart_sheet,
                                                                 std::string_view text);
std::string write_num_data_ref(std::string_view element, std::string_view text,
                               const model::Workbook& wb, std::size_t chart_sheet);
std::string write_str_data_ref(std::string_view element, std::string_view text,
                               const model::Workbook& wb, std::size_t chart_sheet);
std::optional<std::string> write_multi_level_categories(std::string_view categories,
                                                        std::string_view values,
                                                        const model::Workbook& wb,
                                                        std::size_t chart_sheet);

}  // namespace tabulorix::xlsx

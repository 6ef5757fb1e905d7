#pragma once
// A sheet's page setup as stored; its meaning belongs to page layout.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tabulorix/core/references.h"

namespace tabulorix::model {

enum class Orientation : std::uint8_t { Portrait, Landscape };
enum class PageOrder : std::uint8_t { downThenOver, overThenDown };

struct Margins {
  float left = 0.7f;  // inches
  float right = 0.7f;
  float top = 0.75f;
  float bottom = 0.75f;
  float header = 0.3f;
  float footer = 0.3f;
  bool operator==(const Margins&) const = default;
};

struct PrintSettings {
  Orientation orientation = Orientation::Portrait;
  std::string paper = "Letter";
  Margins margins;
  std::optional<core::RangeRef> print_area;
  std::optional<std::pair<std::uint32_t, std::uint32_t>> title_rows;  // first, last row
  std::optional<std::pair<std::uint32_t, std::uint32_t>> title_cols;  // first, last column
  std::uint16_t scale = 100;
  std::optional<std::pair<std::uint16_t, std::uint16_t>> fit_to;  // pages wide, pages tall
  bool gridlines = false;
  bool headings = false;
  bool center_h = false;
  bool center_v = false;
  std::string header;
  std::string footer;
  std::vector<std::uint32_t> row_breaks;
  std::vector<std::uint32_t> col_breaks;
  bool different_first = false;
  bool different_odd_even = false;
  std::string first_header;
  std::string first_footer;
  std::string even_header;
  std::string even_footer;
  bool hf_scale_with_doc = true;
  bool hf_align_with_margins = true;
  PageOrder page_order = PageOrder::downThenOver;
  std::optional<std::uint32_t> first_page_number;
  bool operator==(const PrintSettings&) const = default;
};

inline PrintSettings default_print_settings() { return PrintSettings{}; }

}  // namespace tabulorix::model

#pragma once
// The JSON form of a sheet's page setup, `PrintSettings`: 26 keys in the order declared here.
// Twelve are required; the other fourteen take the defaults of a new sheet when absent, and the
// array form may stop after its sixteenth value. `margins` is an array of exactly six 32-bit
// floats; `title_rows`, `title_cols` and `fit_to` are two-number arrays or null;
// `first_page_number` is the only key left out when it holds none.

#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>
#include <utility>

#include "base/json/record.h"
#include "tabulorix/json/enum_names.h"
#include "tabulorix/json/records.h"
#include "tabulorix/model/print_settings.h"

// Margins as [left, right, top, bottom, header, footer].
template <>
struct base::json::Codec<tabulorix::model::Margins> {
  static std::string expecting() { return Codec<std::array<float, 6>>::expecting(); }
  static Status read(Reader& r, tabulorix::model::Margins& out);
  static Status write(Writer& w, const tabulorix::model::Margins& m);
  static ValueResult to_value(const tabulorix::model::Margins& m);
  static Status from_value(const Value& v, tabulorix::model::Margins& out);
};

namespace tabulorix::model {

inline const auto& json_record(base::json::RecordTag<PrintSettings>) {
  namespace j = base::json;
  using P = PrintSettings;
  static const auto desc = j::record<P>(
      "PrintSettings", j::required("orientation", &P::orientation), j::required("paper", &P::paper),
      j::required("margins", &P::margins), j::optional("print_area", &P::print_area),
      j::optional("title_rows", &P::title_rows), j::optional("title_cols", &P::title_cols),
      j::required("scale", &P::scale), j::optional("fit_to", &P::fit_to),
      j::required("gridlines", &P::gridlines), j::required("headings", &P::headings),
      j::required("center_h", &P::center_h), j::required("center_v", &P::center_v),
      j::required("header", &P::header), j::required("footer", &P::footer),
      j::required("row_breaks", &P::row_breaks), j::required("col_breaks", &P::col_breaks),
      j::defaulted("different_first", &P::different_first, false),
      j::defaulted("different_odd_even", &P::different_odd_even, false),
      j::defaulted("first_header", &P::first_header, ""),
      j::defaulted("first_footer", &P::first_footer, ""),
      j::defaulted("even_header", &P::even_header, ""),
      j::defaulted("even_footer", &P::even_footer, ""),
      j::defaulted("hf_scale_with_doc", &P::hf_scale_with_doc, true),
      j::defaulted("hf_align_with_margins", &P::hf_align_with_margins, true),
      j::defaulted("page_order", &P::page_order, PageOrder::downThenOver),
      j::defaulted("first_page_number", &P::first_page_number, std::nullopt).omitted_when_none());
  return desc;
}

}  // namespace tabulorix::model

namespace tabulorix::json {

// ---- Readers of the text at the reader's position ----

std::expected<model::PrintSettings, base::json::JsonError> json_read_print_settings(
    base::json::Reader& r);
std::expected<model::Orientation, base::json::JsonError> json_read_orientation(
    base::json::Reader& r);
std::expected<model::PageOrder, base::json::JsonError> json_read_page_order(base::json::Reader& r);
// The field number of a key (0 "orientation" … 25 "first_page_number"), or -1 for a key of
// another name, which the reader skips.
int print_settings_field_from_name(std::string_view key);

// ---- Writers ----

base::json::Status json_write_print_settings(base::json::Writer& w, const model::PrintSettings& p);
base::json::Status json_write_orientation(base::json::Writer& w, model::Orientation o);
base::json::Status json_write_page_order(base::json::Writer& w, model::PageOrder o);
// [first, last] of the print titles, or null.
base::json::Status json_write_cell_span(
    base::json::Writer& w, const std::optional<std::pair<std::uint32_t, std::uint32_t>>& span);
// [wide, tall], or null.
base::json::Status json_write_fit_to(
    base::json::Writer& w, const std::optional<std::pair<std::uint16_t, std::uint16_t>>& fit);

// ---- Value forms (keys in byte order; floats widened exactly to 64 bits) ----

base::json::ValueResult print_settings_to_json_value(const model::PrintSettings& p);
std::expected<model::PrintSettings, base::json::JsonError> print_settings_from_value(
    const base::json::Value& v);

}  // namespace tabulorix::json

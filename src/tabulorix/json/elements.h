#pragma once
// Element readers and writers shared by the workbook-level records: lists, records in shared
// boxes, the workbook's `macros` value and the sheet's maps keyed by A1 cell address.

#include <expected>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include "base/arc.h"
#include "base/json/record.h"
#include "tabulorix/core/references.h"
#include "tabulorix/model/cell_store.h"
#include "tabulorix/model/print_settings.h"
#include "tabulorix/model/sheet.h"

namespace tabulorix::json {

// One JSON array read element by element with `read_element(reader) -> expected<X, JsonError>`;
// the first error ends the read and releases what was read. The array takes one nesting level.
template <class ReadElement,
          class X = typename std::invoke_result_t<ReadElement&, base::json::Reader&>::value_type>
std::expected<std::vector<X>, base::json::JsonError> json_read_list(base::json::Reader& r,
                                                                    ReadElement&& read_element) {
  std::vector<X> out;
  if (auto s = r.begin_array(); !s) return std::unexpected(std::move(s.error()));
  bool first = true;
  while (true) {
    auto more = r.next_element(first);
    if (!more) return std::unexpected(std::move(more.error()));
    if (!*more) return out;
    auto e = read_element(r);
    if (!e) return std::unexpected(std::move(e.error()));
    out.push_back(std::move(*e));
  }
}

// The same with the element's declared reader.
template <class X>
std::expected<std::vector<X>, base::json::JsonError> json_read_list(base::json::Reader& r) {
  std::vector<X> out;
  if (auto s = base::json::Codec<std::vector<X>>::read(r, out); !s)
    return std::unexpected(std::move(s.error()));
  return out;
}

// Reads one record and only then puts it in a new shared box with one owner.
template <class T>
std::expected<base::Arc<T>, base::json::JsonError> json_read_shared(base::json::Reader& r) {
  base::Arc<T> out;
  if (auto s = base::json::Codec<base::Arc<T>>::read(r, out); !s)
    return std::unexpected(std::move(s.error()));
  return out;
}

// The box of a cell store's band. A template only so that it compiles before the Band record is
// declared; call it without arguments. (Sheets have their own in sheet.h.)
template <class T = model::Band>
std::expected<base::Arc<T>, base::json::JsonError> json_read_shared_band(base::json::Reader& r) {
  return json_read_shared<T>(r);
}

// The workbook's `macros` value: null gives no values, an array its elements in order, any other
// value a list of that one value. Nothing inside is checked here.
std::expected<std::vector<base::json::Value>, base::json::JsonError> json_read_macro_values(
    base::json::Reader& r);

// An object keyed by A1 cell addresses ("B3"), in ascending cell order, values through the
// record's writer; an empty map gives {}.
template <class V>
base::json::Status json_write_cell_map(base::json::Writer& w,
                                       const std::map<core::CellRef, V>& map) {
  w.begin_object();
  for (const auto& [cell, v] : map) {
    w.key(core::cell_to_a1(cell));
    if (auto s = base::json::Codec<V>::write(w, v); !s) return s;
  }
  w.end_object();
  return {};
}

// The six margins of the page setup as a list of six floats: left, right, top, bottom, header,
// footer (0.7 is written 0.7, 1 as 1.0).
base::json::Status json_write_margins(base::json::Writer& w, const model::Margins& m);
base::json::ValueResult margins_to_json_value(const model::Margins& m);

}  // namespace tabulorix::json

#pragma once
// The JSON forms of the cell value and of what sits in a cell: `Value` as {t, v} (or the array
// [kind, payload]), `Array`, `Cell` with its `SavedFormula` and Python records, `CellPicture`, the
// sheet's cell store in bands of 64 rows, and the reply of the selection statistics. Records are
// declared once here; where the format has a rule the record framework cannot express (the
// tagged value, a formula parsed on reading, a shared box that may be null, a store re-filed into
// its bands) a hand-written codec stands in for the member.

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/arc.h"
#include "base/json/record.h"
#include "tabulorix/core/references.h"
#include "tabulorix/core/value.h"
#include "tabulorix/json/enum_names.h"
#include "tabulorix/json/records.h"
#include "tabulorix/model/cell.h"
#include "tabulorix/model/cell_formula.h"
#include "tabulorix/model/cell_store.h"
#include "tabulorix/model/objects.h"
#include "tabulorix/model/sheet.h"

template <>
struct base::json::Codec<tabulorix::core::Value> {
  static std::string_view expecting() { return "adjacently tagged enum Value"; }
  static Status read(Reader& r, tabulorix::core::Value& out);
  static Status write(Writer& w, const tabulorix::core::Value& v);
  static ValueResult to_value(const tabulorix::core::Value& v);
  static Status from_value(const Value& v, tabulorix::core::Value& out);
};

namespace tabulorix::json::detail {

// `Array` as it stands in the file: rows, cols and the elements row by row.
struct ArrayRecord {
  std::uint64_t rows = 0;
  std::uint64_t cols = 0;
  std::vector<core::Value> data;
};

inline const auto& json_record(base::json::RecordTag<ArrayRecord>) {
  namespace j = base::json;
  static const auto desc = j::record<ArrayRecord>("Array", j::required("rows", &ArrayRecord::rows),
                                                  j::required("cols", &ArrayRecord::cols),
                                                  j::required("data", &ArrayRecord::data));
  return desc;
}

// A cell's "formula": null or a `SavedFormula`, held as the model's parsed formula.
struct FormulaCodec {
  static std::string_view expecting() { return "struct SavedFormula"; }
  static base::json::Status read(base::json::Reader& r, base::Arc<model::CellFormula>& out);
  static base::json::Status write(base::json::Writer& w, const base::Arc<model::CellFormula>& f);
  static base::json::ValueResult to_value(const base::Arc<model::CellFormula>& f);
  static base::json::Status from_value(const base::json::Value& v,
                                       base::Arc<model::CellFormula>& out);
};

// A record in a shared box that the file may give as null (none).
template <class X>
struct NullableArcCodec {
  using Inner = base::json::Codec<base::Arc<X>>;
  static auto expecting() { return Inner::expecting(); }
  static base::json::Status read(base::json::Reader& r, base::Arc<X>& out) {
    auto is_null = r.take_null();
    if (!is_null) return std::unexpected(std::move(is_null.error()));
    if (*is_null) {
      out = {};
      return {};
    }
    return Inner::read(r, out);
  }
  static base::json::Status write(base::json::Writer& w, const base::Arc<X>& v) {
    if (!v) {
      w.null();
      return {};
    }
    return Inner::write(w, v);
  }
  static base::json::ValueResult to_value(const base::Arc<X>& v) {
    if (!v) return base::json::Value();
    return Inner::to_value(v);
  }
  static base::json::Status from_value(const base::json::Value& v, base::Arc<X>& out) {
    if (v.is_null()) {
      out = {};
      return {};
    }
    return Inner::from_value(v, out);
  }
};

// The cell store as it stands in the file, before its cells are filed into the model's bands:
// bands keyed by number, rows by absolute row, cells by column. Repeated keys keep the later entry.
struct BandRecord {
  std::map<std::uint32_t, std::map<std::uint32_t, model::Cell>> rows;
};

inline const auto& json_record(base::json::RecordTag<BandRecord>) {
  namespace j = base::json;
  static const auto desc = j::record<BandRecord>("Band", j::required("rows", &BandRecord::rows));
  return desc;
}

struct CellStoreRecord {
  std::map<std::uint32_t, BandRecord> bands;
  std::uint64_t len = 0;
};

inline const auto& json_record(base::json::RecordTag<CellStoreRecord>) {
  namespace j = base::json;
  static const auto desc =
      j::record<CellStoreRecord>("CellStore", j::required("bands", &CellStoreRecord::bands),
                                 j::required("len", &CellStoreRecord::len));
  return desc;
}

}  // namespace tabulorix::json::detail

namespace tabulorix::model {

inline const auto& json_record(base::json::RecordTag<SavedFormula>) {
  namespace j = base::json;
  static const auto desc = j::record<SavedFormula>(
      "SavedFormula", j::required("text", &SavedFormula::text),
      j::optional("array", &SavedFormula::array),
      j::defaulted("dynamic", &SavedFormula::dynamic, false).omitted_when_default());
  return desc;
}

// Every key has a default, in both forms.
inline const auto& json_record(base::json::RecordTag<PyOutput>) {
  namespace j = base::json;
  static const auto desc =
      j::record<PyOutput>("PyOutput", j::defaulted("value", &PyOutput::value, core::Value()),
                          j::defaulted("typeName", &PyOutput::typeName, std::string()),
                          j::defaulted("preview", &PyOutput::preview, std::string()),
                          j::defaulted("convertible", &PyOutput::convertible, false));
  return desc;
}

inline const auto& json_record(base::json::RecordTag<PyCode>) {
  namespace j = base::json;
  static const auto desc =
      j::record<PyCode>("PyCode", j::defaulted("code", &PyCode::code, std::string()),
                        j::defaulted("object", &PyCode::object, false),
                        j::defaulted("output", &PyCode::output, std::nullopt),
                        j::defaulted("stale", &PyCode::stale, false));
  return desc;
}

// `formula` is always written (null for none) and must stand in the array form; `py` is written
// only for a Python cell and may be left off the end of the array form.
inline const auto& json_record(base::json::RecordTag<Cell>) {
  namespace j = base::json;
  using json::detail::FormulaCodec;
  using json::detail::NullableArcCodec;
  static const auto desc = j::record<Cell>(
      "Cell", j::required("value", &Cell::value),
      j::optional<FormulaCodec>("formula", &Cell::formula), j::required("style", &Cell::style),
      j::defaulted<NullableArcCodec<PyCode>>("py", &Cell::py, base::Arc<PyCode>())
          .omitted_if([](const Cell& c) { return !c.py; }));
  return desc;
}

inline const auto& json_record(base::json::RecordTag<CellPicture>) {
  namespace j = base::json;
  static const auto desc = j::record<CellPicture>(
      "CellPicture", j::required<j::Base64Codec>("data", &CellPicture::data),
      j::required("mime", &CellPicture::mime), j::required("alt", &CellPicture::alt));
  return desc;
}

}  // namespace tabulorix::model

namespace tabulorix::json {

// ---- Readers at the reader's position; each returns the record or the first error ----

std::expected<core::Value, base::json::JsonError> json_read_cell_value(base::json::Reader& r);
// The object form after its "{" was seen (the reader stands before it); the array form likewise.
std::expected<core::Value, base::json::JsonError> cell_value_from_tagged_object(
    base::json::Reader& r);
std::expected<core::Value, base::json::JsonError> cell_value_from_tagged_array(
    base::json::Reader& r);
// Kind 0-5 by its exact name, or the unknown-variant message.
std::expected<core::ValueKind, std::string> value_kind_from_name(std::string_view name);
std::expected<core::ErrorKind, std::string> error_kind_from_name(std::string_view name);
std::expected<model::Cell, base::json::JsonError> json_read_cell(base::json::Reader& r);
std::expected<model::SavedFormula, base::json::JsonError> json_read_saved_formula(
    base::json::Reader& r);
// null gives none; a `SavedFormula` gives the parsed formula (a text that does not parse keeps
// its text without a tree) in a new box.
std::expected<base::Arc<model::CellFormula>, base::json::JsonError> read_cell_formula(
    base::json::Reader& r);
std::expected<base::Arc<model::PyCode>, base::json::JsonError> read_cell_py_code(
    base::json::Reader& r);
std::expected<model::PyCode, base::json::JsonError> json_read_py_code(base::json::Reader& r);
std::expected<model::PyOutput, base::json::JsonError> json_read_py_output(base::json::Reader& r);
std::expected<model::CellPicture, base::json::JsonError> json_read_cell_picture(
    base::json::Reader& r);
std::expected<detail::BandRecord, base::json::JsonError> json_read_band(base::json::Reader& r);
// The sheet's `cells`: every cell is filed under band row ÷ 64 whatever band lists it (bands in
// ascending key order, so a later band's cell replaces an earlier one at the same place); cells
// outside the grid are kept for the open command to drop and count; the file's `len` is not kept,
// the count follows the cells stored.
std::expected<model::CellStore, base::json::JsonError> json_read_cell_store(base::json::Reader& r);
// Standard Base64, ignoring white space and "=" anywhere; anything else is "invalid base64".
std::expected<std::vector<std::uint8_t>, std::string> deserialize_base64_bytes(
    std::string_view text);

// What the open command does once per sheet: drops the cells outside the grid (returning how
// many), drops blank records and recounts. And the notice that reports the drops.
std::uint64_t cell_store_insert_all(model::CellStore& store);
std::string outside_grid_notice(std::string_view file_name, std::uint64_t dropped);

// ---- Writers (pretty or compact by the writer) ----

base::json::Status json_write_cell_value(base::json::Writer& w, const core::Value& v);
base::json::Status json_write_error_kind(base::json::Writer& w, core::ErrorKind e);
base::json::Status json_write_array(base::json::Writer& w, const core::Array& a);
base::json::Status json_write_cell(base::json::Writer& w, const model::Cell& c);
base::json::Status json_write_saved_formula(base::json::Writer& w, const model::CellFormula& f);
base::json::Status json_write_cell_picture(base::json::Writer& w, const model::CellPicture& p);
// [[cell, picture], …] in ascending cell order; [] when there are none.
base::json::Status json_write_cell_pictures(base::json::Writer& w, const model::CellMap& pictures);
base::json::Status json_write_py_code(base::json::Writer& w, const model::PyCode& py);
base::json::Status json_write_py_output(base::json::Writer& w, const model::PyOutput& out);
// {"bands": {band: {"rows": {row: {col: cell}}}}, "len": n}.
base::json::Status json_write_cell_store(base::json::Writer& w, const model::CellStore& store);

// ---- Value forms (objects with sorted keys) ----

base::json::ValueResult cell_value_to_json_value(const core::Value& v);
base::json::ValueResult array_to_json_value(const core::Array& a);
base::json::ValueResult cell_to_json_value(const model::Cell& c);
base::json::ValueResult saved_formula_to_json_value(const model::CellFormula& f);
base::json::ValueResult cell_picture_to_json_value(const model::CellPicture& p);
base::json::ValueResult py_code_to_json_value(const model::PyCode& py);
base::json::ValueResult py_output_to_json_value(const model::PyOutput& out);

// Cell-value equality: kinds equal; numbers by IEEE (NaN ≠ NaN, 0 = -0); texts by identity, then
// byte for byte; arrays by shape and then element by element.
bool value_eq(const core::Value& a, const core::Value& b);

}  // namespace tabulorix::json

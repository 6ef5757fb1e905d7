#include "tabulorix/json/cells.h"

#include <fmt/format.h>

#include "base/base64.h"

namespace j = base::json;
using tabulorix::core::ErrorKind;
using tabulorix::core::ValueKind;

namespace tabulorix::json {
namespace {

constexpr std::string_view kValueKindNames[] = {"Empty", "Number", "Text",
                                                "Bool",  "Error",  "Array"};
constexpr std::string_view kValueExpecting = "adjacently tagged enum Value";

// The model's array from the record; a record whose data does not hold rows × cols values (or
// that has no row or column) is refused, since code indexing an array trusts its shape.
std::expected<core::Value, std::string> array_from_record(detail::ArrayRecord&& rec) {
  const std::uint64_t n = rec.data.size();
  auto a = core::array_from_values(rec.rows, rec.cols, std::move(rec.data));
  if (!a)
    return std::unexpected(fmt::format(
        "invalid value: array of {} × {} with {} values, expected rows × cols values with at "
        "least one row and column",
        rec.rows, rec.cols, n));
  return core::array_value(std::move(*a));
}

// The payload "v" read for a known kind from the text.
j::Status read_payload(j::Reader& r, ValueKind kind, core::Value& out) {
  switch (kind) {
    case ValueKind::Empty: {
      auto is_null = r.take_null();
      if (!is_null) return std::unexpected(std::move(is_null.error()));
      if (!*is_null) return std::unexpected(r.invalid_type("unit"));
      out = core::Value();
      return {};
    }
    case ValueKind::Number: {
      double x = 0;
      if (auto s = j::Codec<double>::read(r, x); !s) return s;
      out = core::Value::number(x);
      return {};
    }
    case ValueKind::Text: {
      if (r.peek() != '"') return std::unexpected(r.invalid_type("a string"));
      auto s = r.read_string();
      if (!s) return std::unexpected(std::move(s.error()));
      out = core::Value::text(*s);
      return {};
    }
    case ValueKind::Bool: {
      bool b = false;
      if (auto s = j::Codec<bool>::read(r, b); !s) return s;
      out = core::Value::boolean(b);
      return {};
    }
    case ValueKind::Error: {
      ErrorKind e{};
      if (auto s = j::Codec<ErrorKind>::read(r, e); !s) return s;
      out = core::Value::error(e);
      return {};
    }
    case ValueKind::Array: {
      detail::ArrayRecord rec;
      if (auto s = j::Codec<detail::ArrayRecord>::read(r, rec); !s) return s;
      auto v = array_from_record(std::move(rec));
      if (!v) return std::unexpected(r.error(std::move(v.error())));
      out = std::move(*v);
      return {};
    }
  }
  return {};
}

// The same from a payload held as a generic value (a "v" that came before "t").
j::Status payload_from_value(const j::Value& v, ValueKind kind, core::Value& out) {
  switch (kind) {
    case ValueKind::Empty:
      if (!v.is_null()) return j::fail(j::invalid_type_message(j::describe_value(v), "unit"));
      out = core::Value();
      return {};
    case ValueKind::Number: {
      double x = 0;
      if (auto s = j::Codec<double>::from_value(v, x); !s) return s;
      out = core::Value::number(x);
      return {};
    }
    case ValueKind::Text: {
      const std::string* s = v.as_string();
      if (!s) return j::fail(j::invalid_type_message(j::describe_value(v), "a string"));
      out = core::Value::text(*s);
      return {};
    }
    case ValueKind::Bool: {
      bool b = false;
      if (auto s = j::Codec<bool>::from_value(v, b); !s) return s;
      out = core::Value::boolean(b);
      return {};
    }
    case ValueKind::Error: {
      ErrorKind e{};
      if (auto s = j::Codec<ErrorKind>::from_value(v, e); !s) return s;
      out = core::Value::error(e);
      return {};
    }
    case ValueKind::Array: {
      detail::ArrayRecord rec;
      if (auto s = j::Codec<detail::ArrayRecord>::from_value(v, rec); !s) return s;
      auto a = array_from_record(std::move(rec));
      if (!a) return j::fail(std::move(a.error()));
      out = std::move(*a);
      return {};
    }
  }
  return {};
}

// A kind name at the reader: a string naming one of the six kinds.
std::expected<ValueKind, j::JsonError> read_kind(j::Reader& r) {
  if (r.peek() != '"') return std::unexpected(r.invalid_type("variant identifier"));
  auto name = r.read_string();
  if (!name) return std::unexpected(std::move(name.error()));
  auto kind = value_kind_from_name(*name);
  if (!kind) return std::unexpected(r.error(std::move(kind.error())));
  return *kind;
}

}  // namespace

std::expected<ValueKind, std::string> value_kind_from_name(std::string_view name) {
  for (std::size_t i = 0; i < std::size(kValueKindNames); ++i)
    if (kValueKindNames[i] == name) return static_cast<ValueKind>(i);
  return std::unexpected(
      j::unknown_variant_message(name, kValueKindNames, std::size(kValueKindNames)));
}

std::expected<ErrorKind, std::string> error_kind_from_name(std::string_view name) {
  const j::EnumDesc d = json_enum(j::EnumTag<ErrorKind>{});
  const int i = d.find(name);
  if (i < 0) return std::unexpected(d.unknown_variant(name));
  return static_cast<ErrorKind>(i);
}

std::expected<core::Value, j::JsonError> cell_value_from_tagged_object(j::Reader& r) {
  if (auto s = r.begin_object(kValueExpecting); !s) return std::unexpected(std::move(s.error()));
  std::optional<ValueKind> kind;
  std::optional<core::Value> payload;  // read once the kind was known
  std::optional<j::Value> early;       // a "v" met before "t"
  bool first = true;
  std::string_view key;
  while (true) {
    auto more = r.next_key(first, key);
    if (!more) return std::unexpected(std::move(more.error()));
    if (!*more) break;
    const bool is_t = key == "t";
    const bool is_v = key == "v";
    if (is_t && kind) return std::unexpected(r.error(j::duplicate_field_message("t")));
    if (is_v && (payload || early))
      return std::unexpected(r.error(j::duplicate_field_message("v")));
    if (auto s = r.colon(); !s) return std::unexpected(std::move(s.error()));
    if (is_t) {
      auto k = read_kind(r);
      if (!k) return std::unexpected(std::move(k.error()));
      kind = *k;
    } else if (is_v) {
      if (kind) {
        core::Value v;
        if (auto s = read_payload(r, *kind, v); !s) return std::unexpected(std::move(s.error()));
        payload = std::move(v);
      } else {
        auto v = r.read_value();
        if (!v) return std::unexpected(std::move(v.error()));
        early = std::move(*v);
      }
    } else if (auto s = r.skip_value(); !s) {
      return std::unexpected(std::move(s.error()));
    }
  }
  if (!kind) return std::unexpected(r.error(j::missing_field_message("t")));
  if (payload) return std::move(*payload);
  if (early) {
    core::Value v;
    if (auto s = payload_from_value(*early, *kind, v); !s)
      return std::unexpected(r.error(std::move(s.error().message)));
    return v;
  }
  if (*kind == ValueKind::Empty) return core::Value();
  return std::unexpected(r.error(j::missing_field_message("v")));
}

std::expected<core::Value, j::JsonError> cell_value_from_tagged_array(j::Reader& r) {
  if (auto s = r.begin_array(kValueExpecting); !s) return std::unexpected(std::move(s.error()));
  bool first = true;
  auto more = r.next_element(first);
  if (!more) return std::unexpected(std::move(more.error()));
  if (!*more) return std::unexpected(r.error(j::invalid_length_message(0, kValueExpecting)));
  auto kind = read_kind(r);
  if (!kind) return std::unexpected(std::move(kind.error()));
  more = r.next_element(first);
  if (!more) return std::unexpected(std::move(more.error()));
  if (!*more) return std::unexpected(r.error(j::invalid_length_message(1, kValueExpecting)));
  core::Value v;
  if (auto s = read_payload(r, *kind, v); !s) return std::unexpected(std::move(s.error()));
  if (auto s = r.end_fixed_array(); !s) return std::unexpected(std::move(s.error()));
  return v;
}

std::expected<core::Value, j::JsonError> json_read_cell_value(j::Reader& r) {
  const int c = r.peek();
  if (c == '{') return cell_value_from_tagged_object(r);
  if (c == '[') return cell_value_from_tagged_array(r);
  return std::unexpected(r.invalid_type(kValueExpecting));
}

namespace {

template <class T, class C = j::Codec<T>>
std::expected<T, j::JsonError> read_record(j::Reader& r) {
  T out{};
  if (auto s = C::read(r, out); !s) return std::unexpected(std::move(s.error()));
  return out;
}

}  // namespace

std::expected<model::Cell, j::JsonError> json_read_cell(j::Reader& r) {
  return read_record<model::Cell>(r);
}
std::expected<model::SavedFormula, j::JsonError> json_read_saved_formula(j::Reader& r) {
  return read_record<model::SavedFormula>(r);
}
std::expected<base::Arc<model::CellFormula>, j::JsonError> read_cell_formula(j::Reader& r) {
  return read_record<base::Arc<model::CellFormula>, detail::FormulaCodec>(r);
}
std::expected<base::Arc<model::PyCode>, j::JsonError> read_cell_py_code(j::Reader& r) {
  base::Arc<model::PyCode> out;
  if (auto s = detail::NullableArcCodec<model::PyCode>::read(r, out); !s)
    return std::unexpected(std::move(s.error()));
  return out;
}
std::expected<model::PyCode, j::JsonError> json_read_py_code(j::Reader& r) {
  return read_record<model::PyCode>(r);
}
std::expected<model::PyOutput, j::JsonError> json_read_py_output(j::Reader& r) {
  return read_record<model::PyOutput>(r);
}
std::expected<model::CellPicture, j::JsonError> json_read_cell_picture(j::Reader& r) {
  return read_record<model::CellPicture>(r);
}
std::expected<detail::BandRecord, j::JsonError> json_read_band(j::Reader& r) {
  return read_record<detail::BandRecord>(r);
}

std::expected<model::CellStore, j::JsonError> json_read_cell_store(j::Reader& r) {
  auto rec = read_record<detail::CellStoreRecord>(r);
  if (!rec) return std::unexpected(std::move(rec.error()));
  // Bands the model holds have only their own 64 rows: each cell goes to its row's band.
  model::CellStore store;
  for (auto& [band, b] : rec->bands)
    for (auto& [row, cells] : b.rows)
      for (auto& [col, cell] : cells) model::cell_store_set(store, row, col, std::move(cell));
  return store;
}

std::expected<std::vector<std::uint8_t>, std::string> deserialize_base64_bytes(
    std::string_view text) {
  auto bytes = base::decode_base64(text);
  if (!bytes) return std::unexpected(std::string("invalid base64"));
  return std::move(*bytes);
}

std::uint64_t cell_store_insert_all(model::CellStore& store) {
  return model::cell_store_drop_outside_grid(store);
}

std::string outside_grid_notice(std::string_view file_name, std::uint64_t dropped) {
  return fmt::format("{}: {} cells outside the 1,048,576 × 16,384 grid were dropped", file_name,
                     dropped);
}

// ---- Writers ----

base::json::Status json_write_cell_value(j::Writer& w, const core::Value& v) {
  return j::Codec<core::Value>::write(w, v);
}
base::json::Status json_write_error_kind(j::Writer& w, ErrorKind e) {
  return j::Codec<ErrorKind>::write(w, e);
}
base::json::Status json_write_array(j::Writer& w, const core::Array& a) {
  w.begin_object();
  w.key("rows");
  w.u64(a.rows);
  w.key("cols");
  w.u64(a.cols);
  w.key("data");
  if (auto s = j::Codec<std::vector<core::Value>>::write(w, a.data); !s) return s;
  w.end_object();
  return {};
}
base::json::Status json_write_cell(j::Writer& w, const model::Cell& c) {
  return j::Codec<model::Cell>::write(w, c);
}
namespace {
model::SavedFormula saved_of(const model::CellFormula& f) { return {f.text, f.array, f.dynamic}; }
}  // namespace
base::json::Status json_write_saved_formula(j::Writer& w, const model::CellFormula& f) {
  return j::Codec<model::SavedFormula>::write(w, saved_of(f));
}
base::json::Status json_write_cell_picture(j::Writer& w, const model::CellPicture& p) {
  return j::Codec<model::CellPicture>::write(w, p);
}
base::json::Status json_write_cell_pictures(j::Writer& w, const model::CellMap& pictures) {
  w.begin_array();
  for (const auto& [cell, picture] : pictures) {
    w.begin_array();
    if (auto s = json_write_cell_ref(w, cell); !s) return s;
    if (auto s = j::Codec<base::Arc<model::CellPicture>>::write(w, picture); !s) return s;
    w.end_array();
  }
  w.end_array();
  return {};
}
base::json::Status json_write_py_code(j::Writer& w, const model::PyCode& py) {
  return j::Codec<model::PyCode>::write(w, py);
}
base::json::Status json_write_py_output(j::Writer& w, const model::PyOutput& out) {
  return j::Codec<model::PyOutput>::write(w, out);
}

base::json::Status json_write_cell_store(j::Writer& w, const model::CellStore& store) {
  w.begin_object();
  w.key("bands");
  w.begin_object();
  for (const auto& entry : store.bands) {
    w.key_u64(entry.index);
    w.begin_object();
    w.key("rows");
    w.begin_object();
    for (const auto& row : entry.band->rows) {
      w.key_u64(row.row);
      w.begin_object();
      for (const auto& cc : row.cells) {
        w.key_u64(cc.col);
        if (auto s = json_write_cell(w, cc.cell); !s) return s;
      }
      w.end_object();
    }
    w.end_object();
    w.end_object();
  }
  w.end_object();
  w.key("len");
  w.u64(store.len);
  w.end_object();
  return {};
}

// ---- Value forms ----

j::ValueResult cell_value_to_json_value(const core::Value& v) {
  return j::Codec<core::Value>::to_value(v);
}
j::ValueResult array_to_json_value(const core::Array& a) {
  auto data = j::Codec<std::vector<core::Value>>::to_value(a.data);
  if (!data) return data;
  j::Object obj;
  obj.set("rows", j::Value::u64(a.rows));
  obj.set("cols", j::Value::u64(a.cols));
  obj.set("data", std::move(*data));
  return j::Value(std::move(obj));
}
j::ValueResult cell_to_json_value(const model::Cell& c) {
  return j::Codec<model::Cell>::to_value(c);
}
j::ValueResult saved_formula_to_json_value(const model::CellFormula& f) {
  return j::Codec<model::SavedFormula>::to_value(saved_of(f));
}
j::ValueResult cell_picture_to_json_value(const model::CellPicture& p) {
  return j::Codec<model::CellPicture>::to_value(p);
}
j::ValueResult py_code_to_json_value(const model::PyCode& py) {
  return j::Codec<model::PyCode>::to_value(py);
}
j::ValueResult py_output_to_json_value(const model::PyOutput& out) {
  return j::Codec<model::PyOutput>::to_value(out);
}
bool value_eq(const core::Value& a, const core::Value& b) { return model::values_identical(a, b); }

// ---- Codecs ----

namespace detail {

j::Status FormulaCodec::read(j::Reader& r, base::Arc<model::CellFormula>& out) {
  auto is_null = r.take_null();
  if (!is_null) return std::unexpected(std::move(is_null.error()));
  if (*is_null) {
    out = {};
    return {};
  }
  model::SavedFormula saved;
  if (auto s = j::Codec<model::SavedFormula>::read(r, saved); !s) return s;
  out = model::share_formula(model::formula_from_saved(std::move(saved)));
  return {};
}

j::Status FormulaCodec::write(j::Writer& w, const base::Arc<model::CellFormula>& f) {
  if (!f) {
    w.null();
    return {};
  }
  return json_write_saved_formula(w, *f);
}

j::ValueResult FormulaCodec::to_value(const base::Arc<model::CellFormula>& f) {
  if (!f) return j::Value();
  return saved_formula_to_json_value(*f);
}

j::Status FormulaCodec::from_value(const j::Value& v, base::Arc<model::CellFormula>& out) {
  if (v.is_null()) {
    out = {};
    return {};
  }
  model::SavedFormula saved;
  if (auto s = j::Codec<model::SavedFormula>::from_value(v, saved); !s) return s;
  out = model::share_formula(model::formula_from_saved(std::move(saved)));
  return {};
}

}  // namespace detail
}  // namespace tabulorix::json

namespace base::json {

using tabulorix::json::kValueKindNames;

Status Codec<tabulorix::core::Value>::read(Reader& r, tabulorix::core::Value& out) {
  auto v = tabulorix::json::json_read_cell_value(r);
  if (!v) return std::unexpected(std::move(v.error()));
  out = std::move(*v);
  return {};
}

Status Codec<tabulorix::core::Value>::write(Writer& w, const tabulorix::core::Value& v) {
  w.begin_object();
  w.key("t");
  w.string(kValueKindNames[static_cast<std::size_t>(v.kind())]);
  switch (v.kind()) {
    case ValueKind::Empty:
      break;
    case ValueKind::Number:
      w.key("v");
      w.f64(v.as_number());
      break;
    case ValueKind::Text:
      w.key("v");
      w.string(v.as_text());
      break;
    case ValueKind::Bool:
      w.key("v");
      w.boolean(v.as_bool());
      break;
    case ValueKind::Error:
      w.key("v");
      if (auto s = Codec<ErrorKind>::write(w, v.as_error()); !s) return s;
      break;
    case ValueKind::Array:
      w.key("v");
      if (auto s = tabulorix::json::json_write_array(w, v.as_array()); !s) return s;
      break;
  }
  w.end_object();
  return {};
}

ValueResult Codec<tabulorix::core::Value>::to_value(const tabulorix::core::Value& v) {
  Object obj;
  obj.set("t", Value(kValueKindNames[static_cast<std::size_t>(v.kind())]));
  switch (v.kind()) {
    case ValueKind::Empty:
      break;
    case ValueKind::Number: {
      auto n = Codec<double>::to_value(v.as_number());
      if (!n) return n;
      obj.set("v", std::move(*n));
      break;
    }
    case ValueKind::Text:
      obj.set("v", Value(v.as_text()));
      break;
    case ValueKind::Bool:
      obj.set("v", Value(v.as_bool()));
      break;
    case ValueKind::Error: {
      auto e = Codec<ErrorKind>::to_value(v.as_error());
      if (!e) return e;
      obj.set("v", std::move(*e));
      break;
    }
    case ValueKind::Array: {
      auto a = tabulorix::json::array_to_json_value(v.as_array());
      if (!a) return a;
      obj.set("v", std::move(*a));
      break;
    }
  }
  return Value(std::move(obj));
}

Status Codec<tabulorix::core::Value>::from_value(const Value& v, tabulorix::core::Value& out) {
  using tabulorix::core::ValueKind;
  const Object* obj = v.as_object();
  if (!obj) {
    const Array* arr = v.as_array();
    if (!arr) return fail(invalid_type_message(describe_value(v), expecting()));
    if (arr->size() < 2) return fail(invalid_length_message(arr->size(), expecting()));
    if (arr->size() > 2)
      return fail(invalid_length_message(arr->size(), "fewer elements in array"));
    const std::string* name = (*arr)[0].as_string();
    if (!name) return fail(invalid_type_message(describe_value((*arr)[0]), "variant identifier"));
    auto kind = tabulorix::json::value_kind_from_name(*name);
    if (!kind) return fail(std::move(kind.error()));
    return tabulorix::json::payload_from_value((*arr)[1], *kind, out);
  }
  const Value* t = obj->find("t");
  if (!t) return fail(missing_field_message("t"));
  const std::string* name = t->as_string();
  if (!name) return fail(invalid_type_message(describe_value(*t), "variant identifier"));
  auto kind = tabulorix::json::value_kind_from_name(*name);
  if (!kind) return fail(std::move(kind.error()));
  const Value* payload = obj->find("v");
  if (!payload) {
    if (*kind == ValueKind::Empty) {
      out = tabulorix::core::Value();
      return {};
    }
    return fail(missing_field_message("v"));
  }
  return tabulorix::json::payload_from_value(*payload, *kind, out);
}

}  // namespace base::json

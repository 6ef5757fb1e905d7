#include "tabulorix/json/sheet.h"

#include <utility>

#include "base/json/reader.h"

namespace j = base::json;

namespace tabulorix::json {

namespace {

template <class T>
std::expected<T, j::JsonError> expected_of(j::Status s, T&& value) {
  if (!s) return std::unexpected(std::move(s.error()));
  return std::forward<T>(value);
}

j::Object::Member member(std::uint64_t key, j::Value v) {
  return {base::format_unsigned(key), std::move(v)};
}

// The cells of one band as {row: {col: cell}}.
j::ValueResult band_rows_to_value(const model::Band& band) {
  std::vector<j::Object::Member> rows;
  rows.reserve(band.rows.size());
  for (const auto& row : band.rows) {
    std::vector<j::Object::Member> cells;
    cells.reserve(row.cells.size());
    for (const auto& cc : row.cells) {
      auto v = cell_to_json_value(cc.cell);
      if (!v) return v;
      cells.push_back(member(cc.col, std::move(*v)));
    }
    rows.push_back(member(row.row, j::Value(j::Object::from_members(std::move(cells)))));
  }
  return j::Value(j::Object::from_members(std::move(rows)));
}

model::CellStore file_cells(detail::CellStoreRecord&& rec) {
  // Each cell goes to its own row's band, whatever band listed it (as the text reader does).
  model::CellStore store;
  for (auto& [band, b] : rec.bands)
    for (auto& [row, cells] : b.rows)
      for (auto& [col, cell] : cells) model::cell_store_set(store, row, col, std::move(cell));
  return store;
}

}  // namespace

// ---- Codecs ----

namespace detail {

j::Status CellStoreCodec::read(j::Reader& r, model::CellStore& out) {
  auto store = json_read_cell_store(r);
  if (!store) return std::unexpected(std::move(store.error()));
  out = std::move(*store);
  return {};
}
j::Status CellStoreCodec::write(j::Writer& w, const model::CellStore& store) {
  return json_write_cell_store(w, store);
}
j::ValueResult CellStoreCodec::to_value(const model::CellStore& store) {
  return cell_store_to_json_value(store);
}
j::Status CellStoreCodec::from_value(const j::Value& v, model::CellStore& out) {
  CellStoreRecord rec;
  if (auto s = j::Codec<CellStoreRecord>::from_value(v, rec); !s) return s;
  out = file_cells(std::move(rec));
  return {};
}

j::Status LineMapCodec::read(j::Reader& r, model::LineMap& out) {
  std::vector<model::LineMap::Entry> entries;
  auto s = j::read_integer_keyed<std::uint32_t>(r, [&](std::uint32_t k) -> j::Status {
    model::LineInfo info;
    if (auto st = j::Codec<model::LineInfo>::read(r, info); !st) return st;
    entries.emplace_back(k, std::move(info));
    return {};
  });
  if (!s) return s;
  out = model::LineMap::from_entries(std::move(entries));
  return {};
}
j::Status LineMapCodec::write(j::Writer& w, const model::LineMap& lines) {
  w.begin_object();
  for (const auto& [index, info] : lines) {
    w.key_u64(index);
    if (auto s = json_write_line_info(w, info); !s) return s;
  }
  w.end_object();
  return {};
}
j::ValueResult LineMapCodec::to_value(const model::LineMap& lines) {
  std::vector<j::Object::Member> members;
  members.reserve(lines.size());
  for (const auto& [index, info] : lines) {
    auto v = line_info_to_json_value(info);
    if (!v) return v;
    members.push_back(member(index, std::move(*v)));
  }
  return j::Value(j::Object::from_members(std::move(members)));
}
j::Status LineMapCodec::from_value(const j::Value& v, model::LineMap& out) {
  std::map<std::uint32_t, model::LineInfo> map;
  if (auto s = j::Codec<std::map<std::uint32_t, model::LineInfo>>::from_value(v, map); !s) return s;
  out = model::LineMap::from_entries({map.begin(), map.end()});
  return {};
}

namespace {
using PicturePairs = std::vector<std::pair<core::CellRef, base::Arc<model::CellPicture>>>;

// Pairs in file order into the map ordered by cell: a later pair for a cell replaces the earlier.
model::CellMap picture_map(PicturePairs&& pairs) {
  model::CellMap out;
  for (auto& [cell, picture] : pairs) out.insert_or_assign(cell, std::move(picture));
  return out;
}
}  // namespace

j::Status CellPicturesCodec::read(j::Reader& r, model::CellMap& out) {
  PicturePairs pairs;
  if (auto s = j::Codec<PicturePairs>::read(r, pairs); !s) return s;
  out = picture_map(std::move(pairs));
  return {};
}
j::Status CellPicturesCodec::write(j::Writer& w, const model::CellMap& pictures) {
  return json_write_cell_pictures(w, pictures);
}
j::ValueResult CellPicturesCodec::to_value(const model::CellMap& pictures) {
  j::Array arr;
  arr.reserve(pictures.size());
  for (const auto& [cell, picture] : pictures) {
    auto pair = j::Codec<std::pair<core::CellRef, base::Arc<model::CellPicture>>>::to_value(
        {cell, picture});
    if (!pair) return pair;
    arr.push_back(std::move(*pair));
  }
  return j::Value(std::move(arr));
}
j::Status CellPicturesCodec::from_value(const j::Value& v, model::CellMap& out) {
  PicturePairs pairs;
  if (auto s = j::Codec<PicturePairs>::from_value(v, pairs); !s) return s;
  out = picture_map(std::move(pairs));
  return {};
}

template <class V>
j::Status CellKeyedCodec<V>::read(j::Reader& r, std::map<core::CellRef, V>& out) {
  std::expected<std::map<core::CellRef, V>, j::JsonError> map;
  if constexpr (std::is_same_v<V, model::Comment>)
    map = json_read_sheet_comments(r);
  else
    map = json_read_sheet_hyperlinks(r);
  if (!map) return std::unexpected(std::move(map.error()));
  out = std::move(*map);
  return {};
}

template <class V>
j::ValueResult CellKeyedCodec<V>::to_value(const std::map<core::CellRef, V>& map) {
  std::vector<j::Object::Member> members;
  members.reserve(map.size());
  for (const auto& [cell, rec] : map) {
    auto v = j::Codec<V>::to_value(rec);
    if (!v) return v;
    members.emplace_back(core::cell_to_a1(cell), std::move(*v));
  }
  return j::Value(j::Object::from_members(std::move(members)));
}

template <class V>
j::Status CellKeyedCodec<V>::from_value(const j::Value& v, std::map<core::CellRef, V>& out) {
  const j::Object* obj = v.as_object();
  if (!obj) return j::fail(j::invalid_type_message(j::describe_value(v), expecting()));
  out.clear();
  // Members come in byte order, so of several texts naming one cell the last by bytes wins, as
  // in the text reader.
  for (const auto& [key, ev] : *obj) {
    auto cell = core::parse_cell_a1(key);
    if (!cell) return j::fail("invalid cell reference `" + key + "`");
    V rec{};
    if (auto s = j::Codec<V>::from_value(ev, rec); !s) return s;
    out.insert_or_assign(*cell, std::move(rec));
  }
  return {};
}

template struct CellKeyedCodec<model::Comment>;
template struct CellKeyedCodec<model::Hyperlink>;

}  // namespace detail

// ---- Readers ----

std::expected<model::Sheet, j::JsonError> json_read_sheet(j::Reader& r) {
  model::Sheet sheet;
  auto s = j::Codec<model::Sheet>::read(r, sheet);
  return expected_of(std::move(s), std::move(sheet));
}

j::Status json_read_sheet_fields(j::Reader& r, model::Sheet& out) {
  return j::Codec<model::Sheet>::read_object(r, j::Codec<model::Sheet>::desc(), out);
}

std::expected<base::Arc<model::Sheet>, j::JsonError> json_read_shared_sheet(j::Reader& r) {
  auto sheet = json_read_sheet(r);
  if (!sheet) return std::unexpected(std::move(sheet.error()));
  return base::Arc<model::Sheet>::make(std::move(*sheet));
}

std::expected<std::vector<base::Arc<model::Sheet>>, j::JsonError> json_read_sheet_list(
    j::Reader& r) {
  return json_read_list(r, json_read_shared_sheet);
}

std::expected<model::LineMap, j::JsonError> json_read_line_info_map(j::Reader& r) {
  model::LineMap lines;
  auto s = detail::LineMapCodec::read(r, lines);
  return expected_of(std::move(s), std::move(lines));
}

std::expected<model::CellMap, j::JsonError> json_read_cell_pictures(j::Reader& r) {
  model::CellMap pictures;
  auto s = detail::CellPicturesCodec::read(r, pictures);
  return expected_of(std::move(s), std::move(pictures));
}

// ---- Writers ----

j::Status json_write_sheet(j::Writer& w, const model::Sheet& sheet) {
  return j::Codec<model::Sheet>::write(w, sheet);
}

j::Status json_write_line_info_map(j::Writer& w, const model::LineMap& lines) {
  return detail::LineMapCodec::write(w, lines);
}

// ---- Value forms ----

j::ValueResult sheet_to_json_value(const model::Sheet& sheet) { return j::to_json_value(sheet); }

j::ValueResult cell_store_to_json_value(const model::CellStore& store) {
  std::vector<j::Object::Member> bands;
  bands.reserve(store.bands.size());
  for (const auto& entry : store.bands) {
    auto band = band_to_json_value(*entry.band);
    if (!band) return band;
    bands.push_back(member(entry.index, std::move(*band)));
  }
  j::Object obj;
  obj.set("bands", j::Value(j::Object::from_members(std::move(bands))));
  obj.set("len", j::Value::u64(store.len));
  return j::Value(std::move(obj));
}

j::ValueResult band_to_json_value(const model::Band& band) {
  auto rows = band_rows_to_value(band);
  if (!rows) return rows;
  j::Object obj;
  obj.set("rows", std::move(*rows));
  return j::Value(std::move(obj));
}

j::ValueResult line_info_map_to_json_value(const model::LineMap& lines) {
  return detail::LineMapCodec::to_value(lines);
}

j::ValueResult cell_pictures_to_json_value(const model::CellMap& pictures) {
  return detail::CellPicturesCodec::to_value(pictures);
}

j::Value sheet_visibility_to_json_value(model::SheetVisibility v) {
  auto value = j::to_json_value(v);
  return value ? std::move(*value) : j::Value();
}

j::Value sheet_view_mode_to_json_value(model::SheetViewMode v) {
  auto value = j::to_json_value(v);
  return value ? std::move(*value) : j::Value();
}

std::expected<model::Sheet, j::JsonError> sheet_from_value(const j::Value& v) {
  return j::from_json_value<model::Sheet>(v);
}

// ---- Comparison ----

namespace {

bool stores_equal(const model::CellStore& a, const model::CellStore& b) {
  return a.len == b.len && model::diff_cell_stores(a, b).empty();
}

bool pictures_equal(const model::CellMap& a, const model::CellMap& b) {
  if (a.size() != b.size()) return false;
  for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib) {
    if (ia->first != ib->first) return false;
    if (bool(ia->second) != bool(ib->second)) return false;
    if (ia->second && !(*ia->second == *ib->second)) return false;
  }
  return true;
}

}  // namespace

bool sheet_content_equal(const model::Sheet& a, const model::Sheet& b) {
  return a.name == b.name && stores_equal(a.cells, b.cells) &&
         pictures_equal(a.cell_pictures, b.cell_pictures) && a.cols == b.cols && a.rows == b.rows &&
         a.default_col_width == b.default_col_width &&
         a.default_row_height == b.default_row_height && a.merges == b.merges &&
         a.freeze == b.freeze && a.tab_color == b.tab_color && a.visibility == b.visibility &&
         a.show_gridlines == b.show_gridlines && a.show_headings == b.show_headings &&
         a.show_formulas == b.show_formulas && a.show_zeros == b.show_zeros &&
         a.show_outline_symbols == b.show_outline_symbols && a.summary_below == b.summary_below &&
         a.summary_right == b.summary_right && a.right_to_left == b.right_to_left &&
         a.zoom == b.zoom && a.cond_formats == b.cond_formats && a.validations == b.validations &&
         a.tables == b.tables && a.autofilter == b.autofilter && a.comments == b.comments &&
         a.hyperlinks == b.hyperlinks && a.charts == b.charts && a.images == b.images &&
         a.shapes == b.shapes && a.sparklines == b.sparklines && a.slicers == b.slicers &&
         a.controls == b.controls && a.pivots == b.pivots && a.protection == b.protection &&
         a.edit_ranges == b.edit_ranges && a.print == b.print && a.view_active == b.view_active &&
         a.view_top_left == b.view_top_left && a.view == b.view;
}

}  // namespace tabulorix::json

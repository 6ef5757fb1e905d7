#include "tabulorix/json/comments.h"

#include "base/json/reader.h"

namespace j = base::json;

namespace tabulorix::json {

namespace {

using j::read_one;

// An object keyed by texts; a repeated text keeps the later record.
template <class V>
std::expected<std::map<std::string, V>, j::JsonError> read_text_map(j::Reader& r) {
  std::map<std::string, V> out;
  if (auto s = r.begin_object(); !s) return std::unexpected(std::move(s.error()));
  bool first = true;
  while (true) {
    std::string_view key;
    auto more = r.next_key(first, key);
    if (!more) return std::unexpected(std::move(more.error()));
    if (!*more) return out;
    // The key lives in the reader's buffer only until the next string is read.
    std::string text(key);
    if (auto s = r.colon(); !s) return std::unexpected(std::move(s.error()));
    auto v = read_one<V>(r);
    if (!v) return std::unexpected(std::move(v.error()));
    out.insert_or_assign(std::move(text), std::move(*v));
  }
}

// Keys converted in byte order, so of several texts naming one cell the last by bytes wins.
template <class V>
std::expected<std::map<core::CellRef, V>, j::JsonError> read_cell_map(j::Reader& r) {
  auto texts = read_text_map<V>(r);
  if (!texts) return std::unexpected(std::move(texts.error()));
  std::map<core::CellRef, V> out;
  for (auto& [text, v] : *texts) {
    auto cell = core::parse_cell_a1(text);
    if (!cell) return std::unexpected(r.error("invalid cell reference `" + text + "`"));
    out.insert_or_assign(*cell, std::move(v));
  }
  return out;
}

}  // namespace

std::expected<CommentMap, j::JsonError> json_read_sheet_comments(j::Reader& r) {
  return read_cell_map<model::Comment>(r);
}
std::expected<HyperlinkMap, j::JsonError> json_read_sheet_hyperlinks(j::Reader& r) {
  return read_cell_map<model::Hyperlink>(r);
}
std::expected<std::map<std::string, model::Comment>, j::JsonError> json_read_comment_map(
    j::Reader& r) {
  return read_text_map<model::Comment>(r);
}
std::expected<std::map<std::string, model::Hyperlink>, j::JsonError> json_read_hyperlink_map(
    j::Reader& r) {
  return read_text_map<model::Hyperlink>(r);
}

std::expected<model::Comment, j::JsonError> json_read_comment(j::Reader& r) {
  return read_one<model::Comment>(r);
}
std::expected<model::NoteBox, j::JsonError> json_read_note_box(j::Reader& r) {
  return read_one<model::NoteBox>(r);
}
std::expected<model::NoteCorner, j::JsonError> json_read_note_corner(j::Reader& r) {
  return read_one<model::NoteCorner>(r);
}
std::expected<model::Hyperlink, j::JsonError> json_read_hyperlink(j::Reader& r) {
  return read_one<model::Hyperlink>(r);
}
std::expected<std::pair<double, double>, j::JsonError> json_read_note_size(j::Reader& r) {
  return read_one<std::pair<double, double>>(r);
}

std::optional<std::size_t> comment_field_from_name(std::string_view name) {
  const int i = json_record(j::RecordTag<model::Comment>{}).find(name);
  if (i < 0) return std::nullopt;
  return static_cast<std::size_t>(i);
}

j::Status json_write_comment(j::Writer& w, const model::Comment& c) {
  return j::Codec<model::Comment>::write(w, c);
}
j::Status json_write_note_box(j::Writer& w, const model::NoteBox& b) {
  return j::Codec<model::NoteBox>::write(w, b);
}
j::Status json_write_note_corner(j::Writer& w, const model::NoteCorner& c) {
  return j::Codec<model::NoteCorner>::write(w, c);
}
j::Status json_write_hyperlink(j::Writer& w, const model::Hyperlink& h) {
  return j::Codec<model::Hyperlink>::write(w, h);
}

j::ValueResult comment_to_json_value(const model::Comment& c) { return j::to_json_value(c); }
j::ValueResult note_box_to_json_value(const model::NoteBox& b) { return j::to_json_value(b); }
j::ValueResult note_corner_to_json_value(const model::NoteCorner& c) { return j::to_json_value(c); }
j::ValueResult hyperlink_to_json_value(const model::Hyperlink& h) { return j::to_json_value(h); }

}  // namespace tabulorix::json

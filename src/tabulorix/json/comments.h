#pragma once
// The JSON forms of a cell's remarks and links: `Comment` (6–8 values; `dates` left out when
// empty, `note_box` when none), `NoteBox` (2–3 values; `size_pt` left out when none), `NoteCorner`
// and `Hyperlink` (2–3 values; `tooltip` written as null when none), and the sheet's `comments`
// and `hyperlinks` objects keyed by A1 cell texts.

#include <expected>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "base/json/record.h"
#include "tabulorix/core/references.h"
#include "tabulorix/model/records/comments.h"

namespace tabulorix::model {

inline const auto& json_record(base::json::RecordTag<NoteCorner>) {
  namespace j = base::json;
  static const auto desc = j::record<NoteCorner>("NoteCorner", j::required("col", &NoteCorner::col),
                                                 j::required("col_px", &NoteCorner::col_px),
                                                 j::required("row", &NoteCorner::row),
                                                 j::required("row_px", &NoteCorner::row_px));
  return desc;
}

inline const auto& json_record(base::json::RecordTag<NoteBox>) {
  namespace j = base::json;
  static const auto desc = j::record<NoteBox>(
      "NoteBox", j::required("from", &NoteBox::from), j::required("to", &NoteBox::to),
      j::defaulted("size_pt", &NoteBox::size_pt, std::nullopt).omitted_when_none());
  return desc;
}

inline const auto& json_record(base::json::RecordTag<Comment>) {
  namespace j = base::json;
  static const auto desc = j::record<Comment>(
      "Comment", j::required("author", &Comment::author), j::required("text", &Comment::text),
      j::required("replies", &Comment::replies), j::required("threaded", &Comment::threaded),
      j::required("resolved", &Comment::resolved), j::required("visible", &Comment::visible),
      j::defaulted("dates", &Comment::dates, std::vector<std::string>{}).omitted_when_empty(),
      j::defaulted("note_box", &Comment::note_box, std::nullopt).omitted_when_none());
  return desc;
}

inline const auto& json_record(base::json::RecordTag<Hyperlink>) {
  namespace j = base::json;
  static const auto desc =
      j::record<Hyperlink>("Hyperlink", j::required("target", &Hyperlink::target),
                           j::optional("tooltip", &Hyperlink::tooltip),
                           j::defaulted("external", &Hyperlink::external, false));
  return desc;
}

}  // namespace tabulorix::model

namespace tabulorix::json {

using CommentMap = std::map<core::CellRef, model::Comment>;
using HyperlinkMap = std::map<core::CellRef, model::Hyperlink>;

// ---- Readers of the text at the reader's position ----

// The sheet's `comments` / `hyperlinks` object: every key a whole A1 cell text ("$" allowed,
// letters of either case); keys naming one cell keep the record whose text sorts last by bytes.
std::expected<CommentMap, base::json::JsonError> json_read_sheet_comments(base::json::Reader& r);
std::expected<HyperlinkMap, base::json::JsonError> json_read_sheet_hyperlinks(
    base::json::Reader& r);
// The same objects keyed by their texts as read (a repeated text keeps the later record).
std::expected<std::map<std::string, model::Comment>, base::json::JsonError> json_read_comment_map(
    base::json::Reader& r);
std::expected<std::map<std::string, model::Hyperlink>, base::json::JsonError>
json_read_hyperlink_map(base::json::Reader& r);

std::expected<model::Comment, base::json::JsonError> json_read_comment(base::json::Reader& r);
std::expected<model::NoteBox, base::json::JsonError> json_read_note_box(base::json::Reader& r);
std::expected<model::NoteCorner, base::json::JsonError> json_read_note_corner(
    base::json::Reader& r);
std::expected<model::Hyperlink, base::json::JsonError> json_read_hyperlink(base::json::Reader& r);
std::expected<std::pair<double, double>, base::json::JsonError> json_read_note_size(
    base::json::Reader& r);
// Position of the key among the `Comment` keys in declaration order; exact, case-sensitive.
std::optional<std::size_t> comment_field_from_name(std::string_view name);

// ---- Writers ----

base::json::Status json_write_comment(base::json::Writer& w, const model::Comment& c);
base::json::Status json_write_note_box(base::json::Writer& w, const model::NoteBox& b);
base::json::Status json_write_note_corner(base::json::Writer& w, const model::NoteCorner& c);
base::json::Status json_write_hyperlink(base::json::Writer& w, const model::Hyperlink& h);

// ---- Value forms ----

base::json::ValueResult comment_to_json_value(const model::Comment& c);
base::json::ValueResult note_box_to_json_value(const model::NoteBox& b);
base::json::ValueResult note_corner_to_json_value(const model::NoteCorner& c);
base::json::ValueResult hyperlink_to_json_value(const model::Hyperlink& h);

}  // namespace tabulorix::json

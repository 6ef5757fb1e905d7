#pragma once
// The JSON forms of sheet protection: `PasswordHash` ({"Legacy": n} or {"Iterated": {algorithm,
// hash, salt, spin_count}}), `SheetProtection` (13 keys; `password` and `password_hash` left out
// when none, the eleven permissions required) and `EditRange` (title, ranges, password or null,
// `security_descriptor` left out when none). Hash texts are carried as read: making and checking
// them is the model's business.

#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>
#include <vector>

#include "base/json/record.h"
#include "tabulorix/json/records.h"
#include "tabulorix/model/password_hash.h"
#include "tabulorix/model/records/protection.h"

template <>
struct base::json::Codec<tabulorix::model::PasswordHash> {
  static std::string_view expecting() { return "enum PasswordHash"; }
  static Status read(Reader& r, tabulorix::model::PasswordHash& out);
  static Status write(Writer& w, const tabulorix::model::PasswordHash& h);
  static ValueResult to_value(const tabulorix::model::PasswordHash& h);
  static Status from_value(const Value& v, tabulorix::model::PasswordHash& out);
};

namespace tabulorix::model {

inline const auto& json_record(base::json::RecordTag<PasswordHashIterated>) {
  namespace j = base::json;
  using H = PasswordHashIterated;
  static const auto desc =
      j::record<H>("variant PasswordHash::Iterated", j::required("algorithm", &H::algorithm),
                   j::required("hash", &H::hash), j::required("salt", &H::salt),
                   j::required("spin_count", &H::spin_count));
  return desc;
}

// The two password keys default in the array form too, so a short array names length 2.
inline const auto& json_record(base::json::RecordTag<SheetProtection>) {
  namespace j = base::json;
  using S = SheetProtection;
  static const auto desc = j::record<S>(
      "SheetProtection", j::defaulted("password", &S::password, std::nullopt).omitted_when_none(),
      j::defaulted("password_hash", &S::password_hash, std::nullopt).omitted_when_none(),
      j::required("select_locked", &S::select_locked),
      j::required("select_unlocked", &S::select_unlocked),
      j::required("format_cells", &S::format_cells),
      j::required("format_columns", &S::format_columns),
      j::required("format_rows", &S::format_rows),
      j::required("insert_columns", &S::insert_columns),
      j::required("insert_rows", &S::insert_rows),
      j::required("delete_columns", &S::delete_columns),
      j::required("delete_rows", &S::delete_rows), j::required("sort", &S::sort),
      j::required("autofilter", &S::autofilter));
  return desc;
}

inline const auto& json_record(base::json::RecordTag<EditRange>) {
  namespace j = base::json;
  using E = EditRange;
  static const auto desc =
      j::record<E>("EditRange", j::required("title", &E::title), j::required("ranges", &E::ranges),
                   j::optional("password", &E::password),
                   j::defaulted("security_descriptor", &E::security_descriptor, std::nullopt)
                       .omitted_when_none());
  return desc;
}

}  // namespace tabulorix::model

namespace tabulorix::json {

// ---- Readers of the text at the reader's position ----

std::expected<model::PasswordHash, base::json::JsonError> json_read_password_hash(
    base::json::Reader& r);
// The value under "Iterated": an object or an array of the four fields.
std::expected<model::PasswordHashIterated, base::json::JsonError> json_read_password_hash_iterated(
    base::json::Reader& r);
std::expected<model::SheetProtection, base::json::JsonError> json_read_sheet_protection(
    base::json::Reader& r);
std::expected<model::EditRange, base::json::JsonError> json_read_edit_range(base::json::Reader& r);
// All or nothing: the first failing element fails the list.
std::expected<std::vector<model::EditRange>, base::json::JsonError> json_read_edit_range_list(
    base::json::Reader& r);
// null (none) or an unsigned 64-bit integer.
std::expected<std::optional<std::uint64_t>, base::json::JsonError> json_read_optional_u64(
    base::json::Reader& r);
// The field number of a key (0 "password" … 12 "autofilter"), or -1.
int sheet_protection_field_from_name(std::string_view key);

// ---- Writers ----

base::json::Status json_write_password_hash(base::json::Writer& w, const model::PasswordHash& h);
base::json::Status json_write_sheet_protection(base::json::Writer& w,
                                               const model::SheetProtection& p);
base::json::Status json_write_edit_range(base::json::Writer& w, const model::EditRange& e);

// ---- Value forms and value readers ----

base::json::ValueResult password_hash_to_json_value(const model::PasswordHash& h);
base::json::ValueResult sheet_protection_to_json_value(const model::SheetProtection& p);
base::json::ValueResult edit_range_to_json_value(const model::EditRange& e);
std::expected<model::SheetProtection, base::json::JsonError> sheet_protection_from_value(
    const base::json::Value& v);
std::expected<model::EditRange, base::json::JsonError> edit_range_from_value(
    const base::json::Value& v);

}  // namespace tabulorix::json

#include "tabulorix/json/protection.h"

namespace j = base::json;
using tabulorix::model::PasswordHash;
using tabulorix::model::PasswordHashIterated;
using tabulorix::model::PasswordHashLegacy;

namespace {

constexpr std::string_view kPasswordHashNames[] = {"Legacy", "Iterated"};
constexpr j::EnumDesc kPasswordHash{"PasswordHash", kPasswordHashNames};

}  // namespace

namespace base::json {

Status Codec<PasswordHash>::read(Reader& r, PasswordHash& out) {
  auto head = read_variant_head(r, kPasswordHash);
  if (!head) return std::unexpected(std::move(head.error()));
  if (head->index == 0) {
    if (!head->object_form) return std::unexpected(unit_variant_error(r, "newtype variant"));
    PasswordHashLegacy legacy;
    if (auto s = Codec<std::uint16_t>::read(r, legacy.value); !s) return s;
    out = legacy;
  } else {
    if (!head->object_form) return std::unexpected(unit_variant_error(r, "struct variant"));
    PasswordHashIterated iterated;
    if (auto s = Codec<PasswordHashIterated>::read(r, iterated); !s) return s;
    out = std::move(iterated);
  }
  return read_variant_end(r, *head);
}

Status Codec<PasswordHash>::write(Writer& w, const PasswordHash& h) {
  w.begin_object();
  if (const auto* legacy = std::get_if<PasswordHashLegacy>(&h)) {
    w.key("Legacy");
    w.u64(legacy->value);
  } else {
    w.key("Iterated");
    if (auto s = Codec<PasswordHashIterated>::write(w, std::get<PasswordHashIterated>(h)); !s)
      return s;
  }
  w.end_object();
  return {};
}

ValueResult Codec<PasswordHash>::to_value(const PasswordHash& h) {
  Object obj;
  if (const auto* legacy = std::get_if<PasswordHashLegacy>(&h)) {
    obj.set("Legacy", Value::u64(legacy->value));
  } else {
    auto inner = Codec<PasswordHashIterated>::to_value(std::get<PasswordHashIterated>(h));
    if (!inner) return inner;
    obj.set("Iterated", std::move(*inner));
  }
  return Value(std::move(obj));
}

Status Codec<PasswordHash>::from_value(const Value& v, PasswordHash& out) {
  auto var = variant_from_value(v, kPasswordHash);
  if (!var) return std::unexpected(std::move(var.error()));
  if (var->index == 0) {
    if (!var->payload) return fail(invalid_type_message("unit variant", "newtype variant"));
    PasswordHashLegacy legacy;
    if (auto s = Codec<std::uint16_t>::from_value(*var->payload, legacy.value); !s) return s;
    out = legacy;
    return {};
  }
  if (!var->payload) return fail(invalid_type_message("unit variant", "struct variant"));
  PasswordHashIterated iterated;
  if (auto s = Codec<PasswordHashIterated>::from_value(*var->payload, iterated); !s) return s;
  out = std::move(iterated);
  return {};
}

}  // namespace base::json

namespace tabulorix::json {

namespace {

using j::read_one;

}  // namespace

std::expected<model::PasswordHash, j::JsonError> json_read_password_hash(j::Reader& r) {
  return read_one<model::PasswordHash>(r);
}
std::expected<model::PasswordHashIterated, j::JsonError> json_read_password_hash_iterated(
    j::Reader& r) {
  return read_one<model::PasswordHashIterated>(r);
}
std::expected<model::SheetProtection, j::JsonError> json_read_sheet_protection(j::Reader& r) {
  return read_one<model::SheetProtection>(r);
}
std::expected<model::EditRange, j::JsonError> json_read_edit_range(j::Reader& r) {
  return read_one<model::EditRange>(r);
}
std::expected<std::vector<model::EditRange>, j::JsonError> json_read_edit_range_list(j::Reader& r) {
  return read_one<std::vector<model::EditRange>>(r);
}
std::expected<std::optional<std::uint64_t>, j::JsonError> json_read_optional_u64(j::Reader& r) {
  return read_one<std::optional<std::uint64_t>>(r);
}
int sheet_protection_field_from_name(std::string_view key) {
  return j::Codec<model::SheetProtection>::desc().find(key);
}

j::Status json_write_password_hash(j::Writer& w, const model::PasswordHash& h) {
  return j::Codec<model::PasswordHash>::write(w, h);
}
j::Status json_write_sheet_protection(j::Writer& w, const model::SheetProtection& p) {
  return j::Codec<model::SheetProtection>::write(w, p);
}
j::Status json_write_edit_range(j::Writer& w, const model::EditRange& e) {
  return j::Codec<model::EditRange>::write(w, e);
}

j::ValueResult password_hash_to_json_value(const model::PasswordHash& h) {
  return j::to_json_value(h);
}
j::ValueResult sheet_protection_to_json_value(const model::SheetProtection& p) {
  return j::to_json_value(p);
}
j::ValueResult edit_range_to_json_value(const model::EditRange& e) { return j::to_json_value(e); }
std::expected<model::SheetProtection, j::JsonError> sheet_protection_from_value(const j::Value& v) {
  return j::from_json_value<model::SheetProtection>(v);
}
std::expected<model::EditRange, j::JsonError> edit_range_from_value(const j::Value& v) {
  return j::from_json_value<model::EditRange>(v);
}

}  // namespace tabulorix::json

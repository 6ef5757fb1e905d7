#include "base/json/record.h"

#include <cmath>
#include <limits>

#include "base/decimal.h"

namespace base::json {

std::expected<VariantHead, JsonError> read_variant_head(Reader& r, const EnumDesc& desc) {
  int c = r.peek();
  if (c == '"') {
    auto s = r.read_string();
    if (!s) return std::unexpected(std::move(s.error()));
    int idx = desc.find(*s);
    if (idx < 0) return std::unexpected(r.error(desc.unknown_variant(*s)));
    return VariantHead{static_cast<std::size_t>(idx), false};
  }
  if (c == '{') {
    auto s = r.begin_object();
    if (!s) return std::unexpected(std::move(s.error()));
    c = r.peek();
    if (c == '}') return std::unexpected(r.syntax_error("expected value"));
    if (c == -1) return std::unexpected(r.syntax_error("EOF while parsing an object"));
    if (c != '"') return std::unexpected(r.syntax_error("key must be a string"));
    auto key = r.read_string();
    if (!key) return std::unexpected(std::move(key.error()));
    int idx = desc.find(*key);
    if (idx < 0) return std::unexpected(r.error(desc.unknown_variant(*key)));
    if (auto st = r.colon(); !st) return std::unexpected(std::move(st.error()));
    return VariantHead{static_cast<std::size_t>(idx), true};
  }
  if (c == -1) return std::unexpected(r.syntax_error("EOF while parsing a value"));
  return std::unexpected(r.syntax_error("expected value"));
}

Status read_unit_content(Reader& r) { return r.read_null(); }

Status read_variant_end(Reader& r, const VariantHead& head) {
  if (!head.object_form) return {};
  int c = r.peek();
  if (c == -1) return std::unexpected(r.syntax_error("EOF while parsing an object"));
  if (c != '}') return std::unexpected(r.syntax_error("expected value"));
  bool first = false;
  std::string_view key;
  auto closed = r.next_key(first, key);  // consumes "}" and gives the budget back
  if (!closed) return std::unexpected(std::move(closed.error()));
  return {};
}

JsonError unit_variant_error(const Reader& r, std::string_view what) {
  return r.error(invalid_type_message("unit variant", what));
}

std::expected<ValueVariant, JsonError> variant_from_value(const Value& v, const EnumDesc& desc) {
  const std::string* name = nullptr;
  const Value* payload = nullptr;
  if (const std::string* s = v.as_string()) {
    name = s;
  } else if (const Object* obj = v.as_object()) {
    if (obj->size() != 1) return fail("invalid value: map, expected map with a single key");
    name = &obj->begin()->first;
    payload = &obj->begin()->second;
  } else {
    return fail(invalid_type_message(describe_value(v), "string or map"));
  }
  int idx = desc.find(*name);
  if (idx < 0) return fail(desc.unknown_variant(*name));
  return ValueVariant{static_cast<std::size_t>(idx), payload};
}

Status unit_payload_from_value(const Value* payload) {
  if (payload && !payload->is_null())
    return fail(invalid_type_message(describe_value(*payload), "unit"));
  return {};
}

std::optional<std::string> number_to_integer(const Number& n, bool is_signed, std::int64_t lo,
                                             std::uint64_t hi, std::string_view type_name,
                                             std::uint64_t& bits) {
  switch (n.repr) {
    case Number::Repr::F64:
      return invalid_type_message("floating point `" + format_f64(n.f) + "`", type_name);
    case Number::Repr::U64:
      if (n.u > hi)
        return invalid_value_message("integer `" + format_unsigned(n.u) + "`", type_name);
      bits = n.u;
      return std::nullopt;
    case Number::Repr::I64:
      if (!is_signed || n.i < lo)
        return invalid_value_message("integer `" + format_integer(n.i) + "`", type_name);
      bits = static_cast<std::uint64_t>(n.i);
      return std::nullopt;
  }
  return std::nullopt;
}

Status Codec<bool>::read(Reader& r, bool& out) {
  auto b = r.read_bool();
  if (!b) return std::unexpected(std::move(b.error()));
  out = *b;
  return {};
}

Status Codec<bool>::from_value(const Value& v, bool& out) {
  const bool* b = v.as_bool();
  if (!b) return fail(invalid_type_message(describe_value(v), expecting()));
  out = *b;
  return {};
}

Status Codec<double>::read(Reader& r, double& out) {
  int c = r.peek();
  if (c != '-' && !(c >= '0' && c <= '9')) return std::unexpected(r.invalid_type(expecting()));
  auto tok = r.read_number();
  if (!tok) return std::unexpected(std::move(tok.error()));
  out = tok->number.as_f64();
  return {};
}

ValueResult Codec<double>::to_value(const double& v) {
  if (!std::isfinite(v)) return Value();
  return Value::f64(v);
}

Status Codec<double>::from_value(const Value& v, double& out) {
  const Number* n = v.as_number();
  if (!n) return fail(invalid_type_message(describe_value(v), expecting()));
  out = n->as_f64();
  return {};
}

Status Codec<float>::read(Reader& r, float& out) {
  int c = r.peek();
  if (c != '-' && !(c >= '0' && c <= '9')) return std::unexpected(r.invalid_type(expecting()));
  auto tok = r.read_number();
  if (!tok) return std::unexpected(std::move(tok.error()));
  auto f = parse_decimal_f32(tok->text);
  if (f) {
    out = *f;
    return {};
  }
  if (f.error() == DecimalError::Underflow) {
    out = tok->text.starts_with('-') ? -0.0f : 0.0f;
    return {};
  }
  return std::unexpected(r.error("number out of range"));
}

ValueResult Codec<float>::to_value(const float& v) {
  if (!std::isfinite(v)) return Value();
  return Value::f64(static_cast<double>(v));
}

Status Codec<float>::from_value(const Value& v, float& out) {
  const Number* n = v.as_number();
  if (!n) return fail(invalid_type_message(describe_value(v), expecting()));
  double d = n->as_f64();
  if (!(std::fabs(d) <= static_cast<double>(std::numeric_limits<float>::max())))
    return fail(invalid_value_message(describe_value(v), expecting()));
  out = static_cast<float>(d);
  return {};
}

Status Codec<std::string>::read(Reader& r, std::string& out) {
  auto s = r.read_string();
  if (!s) return std::unexpected(std::move(s.error()));
  out.assign(*s);
  return {};
}

Status Codec<std::string>::from_value(const Value& v, std::string& out) {
  const std::string* s = v.as_string();
  if (!s) return fail(invalid_type_message(describe_value(v), expecting()));
  out = *s;
  return {};
}

Status Codec<SharedText>::read(Reader& r, SharedText& out) {
  auto s = r.read_string();
  if (!s) return std::unexpected(std::move(s.error()));
  out = SharedText::from(*s);
  return {};
}

Status Codec<SharedText>::from_value(const Value& v, SharedText& out) {
  const std::string* s = v.as_string();
  if (!s) return fail(invalid_type_message(describe_value(v), expecting()));
  out = SharedText::from(*s);
  return {};
}

Status Codec<Value>::read(Reader& r, Value& out) {
  auto v = r.read_value();
  if (!v) return std::unexpected(std::move(v.error()));
  out = std::move(*v);
  return {};
}

Status Base64Codec::read(Reader& r, std::vector<std::uint8_t>& out) {
  auto s = r.read_string();
  if (!s) return std::unexpected(std::move(s.error()));
  auto bytes = base::decode_base64(*s);
  if (!bytes) return std::unexpected(r.error("invalid base64"));
  out = std::move(*bytes);
  return {};
}

Status Base64Codec::from_value(const Value& v, std::vector<std::uint8_t>& out) {
  const std::string* s = v.as_string();
  if (!s) return fail(invalid_type_message(describe_value(v), expecting()));
  auto bytes = base::decode_base64(*s);
  if (!bytes) return fail("invalid base64");
  out = std::move(*bytes);
  return {};
}

}  // namespace base::json

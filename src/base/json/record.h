#pragma once
// Records and enumerations declared once, with four forms derived from the declaration: the text
// reader (object and array forms), the text writer (declaration order, with omissions), the value
// builder and the value reader.
//
// A record is declared next to its type by a function found through argument-dependent lookup:
//
//   struct CellRef { std::uint32_t row = 0; std::uint32_t col = 0; };
//   inline const auto& json_record(base::json::RecordTag<CellRef>) {
//     static const auto desc = base::json::record<CellRef>("CellRef",
//         base::json::required("row", &CellRef::row),
//         base::json::required("col", &CellRef::col));
//     return desc;
//   }
//
// Absence rules: required (absent → "missing field"), optional (a std::optional member; absent or
// null → none) and defaulted (absent, or left off the end of the array form → the stated value).
// Writers leave a member out when its field says so (omitted_when_none / _default / _empty /
// omitted_if). A unit enumeration is declared with its names in declaration order:
//
//   enum class DateSystem : std::uint8_t { D1900, D1904 };
//   inline constexpr std::string_view kDateSystemNames[] = {"D1900", "D1904"};
//   constexpr base::json::EnumDesc json_enum(base::json::EnumTag<DateSystem>) {
//     return {"DateSystem", kDateSystemNames};
//   }
//
// Member types map to JSON by Codec<M>: bool, integers (range-checked, named u8 … i64 in messages),
// double, float, std::string, SharedText, std::optional, Arc (shared box), std::vector (list),
// std::array (fixed length), std::pair (two-element array), std::map with integer keys (object
// with decimal string keys), Value (kept as is), records and enumerations. A field may name
// another codec explicitly (Base64Codec for byte data).

#include <array>
#include <concepts>
#include <cstdint>
#include <expected>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/arc.h"
#include "base/decimal.h"
#include "base/json/error.h"
#include "base/json/reader.h"
#include "base/json/value.h"
#include "base/json/writer.h"
#include "base/shared_text.h"

namespace base::json {

template <class T>
struct RecordTag {};
template <class E>
struct EnumTag {};

template <class T>
struct Codec;  // specialised below for every supported member type

using ValueResult = std::expected<Value, JsonError>;

// ---------------------------------------------------------------------------------------------
// Enumerations

struct EnumDesc {
  std::string_view name;
  std::span<const std::string_view> names;

  // Position of the variant named exactly `text`, or -1.
  constexpr int find(std::string_view text) const {
    for (std::size_t i = 0; i < names.size(); ++i)
      if (names[i] == text) return static_cast<int>(i);
    return -1;
  }
  std::string unknown_variant(std::string_view text) const {
    return unknown_variant_message(text, names.data(), names.size());
  }
};

template <class E>
concept JsonEnum = std::is_enum_v<E> && requires {
  { json_enum(EnumTag<E>{}) } -> std::convertible_to<EnumDesc>;
};

// The variant named in the text: "Name" or {"Name": …}. In the object form the reader stands
// before the content afterwards, and read_variant_end must close the object.
struct VariantHead {
  std::size_t index = 0;
  bool object_form = false;
};
std::expected<VariantHead, JsonError> read_variant_head(Reader& r, const EnumDesc& desc);
// The content of a variant without data: null.
Status read_unit_content(Reader& r);
// The "}" that closes the object form; a second key is "expected value".
Status read_variant_end(Reader& r, const VariantHead& head);
// A plain text naming a variant that needs content: {what} is "newtype variant", "tuple variant"
// or "struct variant".
JsonError unit_variant_error(const Reader& r, std::string_view what);

// The same for in-memory values: a text, or an object with exactly one member.
struct ValueVariant {
  std::size_t index = 0;
  const Value* payload = nullptr;  // null for the text form
};
std::expected<ValueVariant, JsonError> variant_from_value(const Value& v, const EnumDesc& desc);
Status unit_payload_from_value(const Value* payload);

template <JsonEnum E>
struct Codec<E> {
  static EnumDesc desc() { return json_enum(EnumTag<E>{}); }
  static std::string_view expecting() { return desc().name; }
  static Status read(Reader& r, E& out) {
    const EnumDesc d = desc();
    auto head = read_variant_head(r, d);
    if (!head) return std::unexpected(std::move(head.error()));
    if (head->object_form) {
      if (auto s = read_unit_content(r); !s) return s;
      if (auto s = read_variant_end(r, *head); !s) return s;
    }
    out = static_cast<E>(head->index);
    return {};
  }
  static std::expected<std::string_view, JsonError> name_of(E e) {
    const EnumDesc d = desc();
    auto i = static_cast<std::size_t>(e);
    if (i >= d.names.size())
      return fail("invalid variant number " + std::to_string(i) + " of " + std::string(d.name));
    return d.names[i];
  }
  static Status write(Writer& w, const E& e) {
    auto n = name_of(e);
    if (!n) return std::unexpected(std::move(n.error()));
    w.string(*n);
    return {};
  }
  static ValueResult to_value(const E& e) {
    auto n = name_of(e);
    if (!n) return std::unexpected(std::move(n.error()));
    return Value(*n);
  }
  static Status from_value(const Value& v, E& out) {
    auto var = variant_from_value(v, desc());
    if (!var) return std::unexpected(std::move(var.error()));
    if (auto s = unit_payload_from_value(var->payload); !s) return s;
    out = static_cast<E>(var->index);
    return {};
  }
};

// ---------------------------------------------------------------------------------------------
// Scalars

template <>
struct Codec<bool> {
  static std::string_view expecting() { return "a boolean"; }
  static Status read(Reader& r, bool& out);
  static Status write(Writer& w, const bool& b) {
    w.boolean(b);
    return {};
  }
  static ValueResult to_value(const bool& b) { return Value(b); }
  static Status from_value(const Value& v, bool& out);
};

template <class Int>
constexpr std::string_view integer_type_name() {
  if constexpr (std::is_signed_v<Int>) {
    if constexpr (sizeof(Int) == 1)
      return "i8";
    else if constexpr (sizeof(Int) == 2)
      return "i16";
    else if constexpr (sizeof(Int) == 4)
      return "i32";
    else
      return "i64";
  } else {
    if constexpr (sizeof(Int) == 1)
      return "u8";
    else if constexpr (sizeof(Int) == 2)
      return "u16";
    else if constexpr (sizeof(Int) == 4)
      return "u32";
    else
      return "u64";
  }
}

// Converts a number to an integer type, or gives the message of the failure: a float is an
// invalid type, an integer outside the range an invalid value.
std::optional<std::string> number_to_integer(const Number& n, bool is_signed, std::int64_t lo,
                                             std::uint64_t hi, std::string_view type_name,
                                             std::uint64_t& bits);

template <class Int>
requires(std::integral<Int> && !std::same_as<Int, bool>) struct Codec<Int> {
  static constexpr std::string_view expecting() { return integer_type_name<Int>(); }
  static std::optional<std::string> convert(const Number& n, Int& out) {
    std::uint64_t bits = 0;
    auto err = number_to_integer(
        n, std::is_signed_v<Int>, static_cast<std::int64_t>(std::numeric_limits<Int>::min()),
        static_cast<std::uint64_t>(std::numeric_limits<Int>::max()), expecting(), bits);
    if (!err) out = static_cast<Int>(bits);
    return err;
  }
  static Status read(Reader& r, Int& out) {
    int c = r.peek();
    if (c != '-' && !(c >= '0' && c <= '9')) return std::unexpected(r.invalid_type(expecting()));
    auto tok = r.read_number();
    if (!tok) return std::unexpected(std::move(tok.error()));
    if (auto err = convert(tok->number, out)) return std::unexpected(r.error(std::move(*err)));
    return {};
  }
  static Status write(Writer& w, const Int& v) {
    if constexpr (std::is_signed_v<Int>)
      w.i64(v);
    else
      w.u64(v);
    return {};
  }
  static ValueResult to_value(const Int& v) {
    if constexpr (std::is_signed_v<Int>)
      return Value::i64(v);
    else
      return Value::u64(v);
  }
  static Status from_value(const Value& v, Int& out) {
    const Number* n = v.as_number();
    if (!n) return fail(invalid_type_message(describe_value(v), expecting()));
    if (auto err = convert(*n, out)) return fail(std::move(*err));
    return {};
  }
};

template <>
struct Codec<double> {
  static std::string_view expecting() { return "f64"; }
  static Status read(Reader& r, double& out);
  static Status write(Writer& w, const double& v) {
    w.f64(v);
    return {};
  }
  // Non-finite values have no JSON number: they become null.
  static ValueResult to_value(const double& v);
  static Status from_value(const Value& v, double& out);
};

template <>
struct Codec<float> {
  static std::string_view expecting() { return "f32"; }
  // The literal is read straight to the nearest float; beyond the float range is out of range.
  static Status read(Reader& r, float& out);
  static Status write(Writer& w, const float& v) {
    w.f32(v);
    return {};
  }
  // The value holds the exact 64-bit widening.
  static ValueResult to_value(const float& v);
  static Status from_value(const Value& v, float& out);
};

template <>
struct Codec<std::string> {
  static std::string_view expecting() { return "a string"; }
  static Status read(Reader& r, std::string& out);
  static Status write(Writer& w, const std::string& s) {
    w.string(s);
    return {};
  }
  static ValueResult to_value(const std::string& s) { return Value(s); }
  static Status from_value(const Value& v, std::string& out);
};

template <>
struct Codec<SharedText> {
  static std::string_view expecting() { return "a string"; }
  static Status read(Reader& r, SharedText& out);
  static Status write(Writer& w, const SharedText& s) {
    w.string(s.view());
    return {};
  }
  static ValueResult to_value(const SharedText& s) { return Value(s.view()); }
  static Status from_value(const Value& v, SharedText& out);
};

template <>
struct Codec<Value> {
  static std::string_view expecting() { return "any valid JSON value"; }
  static Status read(Reader& r, Value& out);
  static Status write(Writer& w, const Value& v) {
    w.value(v);
    return {};
  }
  static ValueResult to_value(const Value& v) { return v; }
  static Status from_value(const Value& v, Value& out) {
    out = v;
    return {};
  }
};

// Byte data as one standard Base64 text.
struct Base64Codec {
  static std::string_view expecting() { return "a Base64 string"; }
  static Status read(Reader& r, std::vector<std::uint8_t>& out);
  static Status write(Writer& w, const std::vector<std::uint8_t>& b) {
    w.base64(b);
    return {};
  }
  static ValueResult to_value(const std::vector<std::uint8_t>& b) {
    return Value(base::encode_base64(b));
  }
  static Status from_value(const Value& v, std::vector<std::uint8_t>& out);
};

// ---------------------------------------------------------------------------------------------
// Containers

template <class X>
struct Codec<std::optional<X>> {
  static std::string_view expecting() { return Codec<X>::expecting(); }
  static Status read(Reader& r, std::optional<X>& out) {
    auto is_null = r.take_null();
    if (!is_null) return std::unexpected(std::move(is_null.error()));
    if (*is_null) {
      out.reset();
      return {};
    }
    out.emplace();
    return Codec<X>::read(r, *out);
  }
  static Status write(Writer& w, const std::optional<X>& v) {
    if (!v) {
      w.null();
      return {};
    }
    return Codec<X>::write(w, *v);
  }
  static ValueResult to_value(const std::optional<X>& v) {
    if (!v) return Value();
    return Codec<X>::to_value(*v);
  }
  static Status from_value(const Value& v, std::optional<X>& out) {
    if (v.is_null()) {
      out.reset();
      return {};
    }
    out.emplace();
    return Codec<X>::from_value(v, *out);
  }
};

// A value in a shared box: read into a new box with one owner (nothing is boxed on failure);
// written as the value it holds, an empty box as a default value.
template <class X>
struct Codec<Arc<X>> {
  static auto expecting() { return Codec<X>::expecting(); }
  static Status read(Reader& r, Arc<X>& out) {
    X v{};
    if (auto s = Codec<X>::read(r, v); !s) return s;
    out = Arc<X>::make(std::move(v));
    return {};
  }
  static Status write(Writer& w, const Arc<X>& v) {
    if (!v) return Codec<X>::write(w, X{});
    return Codec<X>::write(w, *v);
  }
  static ValueResult to_value(const Arc<X>& v) {
    if (!v) return Codec<X>::to_value(X{});
    return Codec<X>::to_value(*v);
  }
  static Status from_value(const Value& v, Arc<X>& out) {
    X x{};
    if (auto s = Codec<X>::from_value(v, x); !s) return s;
    out = Arc<X>::make(std::move(x));
    return {};
  }
};

template <class X>
struct Codec<std::vector<X>> {
  static std::string_view expecting() { return "a sequence"; }
  static Status read(Reader& r, std::vector<X>& out) {
    out.clear();
    if (auto s = r.begin_array(); !s) return s;
    bool first = true;
    while (true) {
      auto more = r.next_element(first);
      if (!more) return std::unexpected(std::move(more.error()));
      if (!*more) return {};
      if (auto s = Codec<X>::read(r, out.emplace_back()); !s) return s;
    }
  }
  static Status write(Writer& w, const std::vector<X>& v) {
    w.begin_array();
    for (const X& e : v)
      if (auto s = Codec<X>::write(w, e); !s) return s;
    w.end_array();
    return {};
  }
  static ValueResult to_value(const std::vector<X>& v) {
    Array arr;
    arr.reserve(v.size());
    for (const X& e : v) {
      auto ev = Codec<X>::to_value(e);
      if (!ev) return ev;
      arr.push_back(std::move(*ev));
    }
    return Value(std::move(arr));
  }
  static Status from_value(const Value& v, std::vector<X>& out) {
    const Array* arr = v.as_array();
    if (!arr) return fail(invalid_type_message(describe_value(v), expecting()));
    out.clear();
    out.reserve(arr->size());
    for (const Value& e : *arr)
      if (auto s = Codec<X>::from_value(e, out.emplace_back()); !s) return s;
    return {};
  }
};

// Fixed-length arrays, pairs and tuple contents of variants: the elements in order, then only
// "]". Reads elements [0, N) with `read_at(i)`; `what` names the sequence in the invalid-type and
// invalid-length texts ("a tuple of size 2", "tuple variant Color::Theme with 2 elements").
template <std::size_t N, class ReadAt>
Status read_fixed_array(Reader& r, std::string_view what, ReadAt&& read_at) {
  if (auto s = r.begin_array(what); !s) return s;
  bool first = true;
  for (std::size_t i = 0; i < N; ++i) {
    auto more = r.next_element(first);
    if (!more) return std::unexpected(std::move(more.error()));
    if (!*more) return std::unexpected(r.error(invalid_length_message(i, what)));
    if (auto s = read_at(i); !s) return s;
  }
  return r.end_fixed_array();
}

namespace detail {

template <std::size_t N, class FromAt>
Status from_value_fixed(const Value& v, std::string_view expecting, std::string_view what,
                        FromAt&& from_at) {
  const Array* arr = v.as_array();
  if (!arr) return fail(invalid_type_message(describe_value(v), expecting));
  if (arr->size() < N) return fail(invalid_length_message(arr->size(), what));
  if (arr->size() > N) return fail(invalid_length_message(arr->size(), "fewer elements in array"));
  for (std::size_t i = 0; i < N; ++i)
    if (auto s = from_at(i, (*arr)[i]); !s) return s;
  return {};
}

}  // namespace detail

template <class X, std::size_t N>
struct Codec<std::array<X, N>> {
  static std::string expecting() { return "an array of length " + std::to_string(N); }
  static Status read(Reader& r, std::array<X, N>& out) {
    const std::string what = expecting();
    return read_fixed_array<N>(r, what, [&](std::size_t i) { return Codec<X>::read(r, out[i]); });
  }
  static Status write(Writer& w, const std::array<X, N>& v) {
    w.begin_array();
    for (const X& e : v)
      if (auto s = Codec<X>::write(w, e); !s) return s;
    w.end_array();
    return {};
  }
  static ValueResult to_value(const std::array<X, N>& v) {
    Array arr;
    for (const X& e : v) {
      auto ev = Codec<X>::to_value(e);
      if (!ev) return ev;
      arr.push_back(std::move(*ev));
    }
    return Value(std::move(arr));
  }
  static Status from_value(const Value& v, std::array<X, N>& out) {
    const std::string what = expecting();
    return detail::from_value_fixed<N>(v, what, what, [&](std::size_t i, const Value& e) {
      return Codec<X>::from_value(e, out[i]);
    });
  }
};

template <class A, class B>
struct Codec<std::pair<A, B>> {
  static std::string_view expecting() { return "a tuple of size 2"; }
  static Status read(Reader& r, std::pair<A, B>& out) {
    return read_fixed_array<2>(r, expecting(), [&](std::size_t i) {
      return i == 0 ? Codec<A>::read(r, out.first) : Codec<B>::read(r, out.second);
    });
  }
  static Status write(Writer& w, const std::pair<A, B>& v) {
    w.begin_array();
    if (auto s = Codec<A>::write(w, v.first); !s) return s;
    if (auto s = Codec<B>::write(w, v.second); !s) return s;
    w.end_array();
    return {};
  }
  static ValueResult to_value(const std::pair<A, B>& v) {
    auto a = Codec<A>::to_value(v.first);
    if (!a) return a;
    auto b = Codec<B>::to_value(v.second);
    if (!b) return b;
    Array arr;
    arr.push_back(std::move(*a));
    arr.push_back(std::move(*b));
    return Value(std::move(arr));
  }
  static Status from_value(const Value& v, std::pair<A, B>& out) {
    return detail::from_value_fixed<2>(
        v, expecting(), expecting(), [&](std::size_t i, const Value& e) {
          return i == 0 ? Codec<A>::from_value(e, out.first) : Codec<B>::from_value(e, out.second);
        });
  }
};

// Keys of maps keyed by integers: the decimal integer as the whole key text ("12", "-3").
// Returns the key or the message of the failure.
template <std::integral K>
std::expected<K, std::string> parse_integer_key(std::string_view key) {
  if (key.empty() || !(key[0] == '-' || (key[0] >= '0' && key[0] <= '9')))
    return std::unexpected(std::string("invalid value: expected key to be a number in quotes"));
  Reader kr(key);
  auto tok = kr.read_number();
  if (!tok) return std::unexpected(std::move(tok.error().message));
  if (kr.offset() != key.size()) return std::unexpected(std::string("expected `\"`"));
  K k{};
  if (auto err = Codec<K>::convert(tok->number, k)) return std::unexpected(std::move(*err));
  return k;
}

// Reads an object keyed by integers, calling on_entry(key) with the reader before each value.
// A repeated key is passed again; the caller's container decides (maps keep the later entry).
template <std::integral K, class OnEntry>
Status read_integer_keyed(Reader& r, OnEntry&& on_entry) {
  if (auto s = r.begin_object(); !s) return s;
  bool first = true;
  std::string_view key;
  while (true) {
    auto more = r.next_key(first, key);
    if (!more) return std::unexpected(std::move(more.error()));
    if (!*more) return {};
    auto k = parse_integer_key<K>(key);
    if (!k) return std::unexpected(r.error(std::move(k.error())));
    if (auto s = r.colon(); !s) return s;
    if (auto s = on_entry(*k); !s) return s;
  }
}

template <std::integral K, class V>
struct Codec<std::map<K, V>> {
  static std::string_view expecting() { return "a map"; }
  static Status read(Reader& r, std::map<K, V>& out) {
    out.clear();
    return read_integer_keyed<K>(r, [&](K k) {
      V v{};
      if (auto s = Codec<V>::read(r, v); !s) return s;
      out.insert_or_assign(k, std::move(v));
      return Status{};
    });
  }
  static Status write(Writer& w, const std::map<K, V>& m) {
    w.begin_object();
    for (const auto& [k, v] : m) {
      if constexpr (std::is_signed_v<K>)
        w.key_i64(k);
      else
        w.key_u64(k);
      if (auto s = Codec<V>::write(w, v); !s) return s;
    }
    w.end_object();
    return {};
  }
  static ValueResult to_value(const std::map<K, V>& m) {
    std::vector<Object::Member> members;
    members.reserve(m.size());
    for (const auto& [k, v] : m) {
      auto ev = Codec<V>::to_value(v);
      if (!ev) return ev;
      members.emplace_back(std::is_signed_v<K> ? format_integer(static_cast<std::int64_t>(k))
                                               : format_unsigned(static_cast<std::uint64_t>(k)),
                           std::move(*ev));
    }
    return Value(Object::from_members(std::move(members)));
  }
  static Status from_value(const Value& v, std::map<K, V>& out) {
    const Object* obj = v.as_object();
    if (!obj) return fail(invalid_type_message(describe_value(v), expecting()));
    out.clear();
    for (const auto& [key, ev] : *obj) {
      auto k = parse_integer_key<K>(key);
      if (!k) return fail(std::move(k.error()));
      V val{};
      if (auto s = Codec<V>::from_value(ev, val); !s) return s;
      out.insert_or_assign(*k, std::move(val));
    }
    return {};
  }
};

// ---------------------------------------------------------------------------------------------
// Records

// Whether `==` on M compiles all the way down: containers declare it whatever their elements, and
// shared boxes have none, so a map of boxes has no default to compare with.
template <class M>
struct ComparesDeeply : std::bool_constant<std::equality_comparable<M>> {};
template <class X>
struct ComparesDeeply<Arc<X>> : std::false_type {};
template <class X>
struct ComparesDeeply<std::optional<X>> : ComparesDeeply<X> {};
template <class X, class A>
struct ComparesDeeply<std::vector<X, A>> : ComparesDeeply<X> {};
template <class K, class V, class C, class A>
struct ComparesDeeply<std::map<K, V, C, A>>
    : std::bool_constant<ComparesDeeply<K>::value && ComparesDeeply<V>::value> {};

enum class Absence : std::uint8_t { Required, Optional, Default };
enum class Omit : std::uint8_t { Never, WhenNone, WhenDefault, WhenEmpty };

template <class T, class M, class C>
struct Field {
  using Record = T;
  using Member = M;
  using MemberCodec = C;

  std::string_view key;
  M T::*member;
  Absence absence = Absence::Required;
  M default_value{};
  Omit omit = Omit::Never;
  bool (*omit_if)(const T&) = nullptr;
  // Makes the default afresh for each record, for members whose copies share state.
  M (*make_default)() = nullptr;

  M absent_value() const { return make_default ? make_default() : default_value; }

  Field omitted_when_none() const {
    Field f = *this;
    f.omit = Omit::WhenNone;
    return f;
  }
  Field omitted_when_default() const {
    Field f = *this;
    f.omit = Omit::WhenDefault;
    return f;
  }
  Field omitted_when_empty() const {
    Field f = *this;
    f.omit = Omit::WhenEmpty;
    return f;
  }
  Field omitted_if(bool (*pred)(const T&)) const {
    Field f = *this;
    f.omit_if = pred;
    return f;
  }

  bool omitted(const T& rec) const {
    if (omit_if && omit_if(rec)) return true;
    const M& m = rec.*member;
    switch (omit) {
      case Omit::Never:
        return false;
      case Omit::WhenNone:
        if constexpr (requires { m.has_value(); }) return !m.has_value();
        return false;
      case Omit::WhenDefault:
        if constexpr (ComparesDeeply<M>::value) return m == default_value;
        return false;
      case Omit::WhenEmpty:
        if constexpr (requires { m.empty(); }) return m.empty();
        return false;
    }
    return false;
  }
  // Settles the member when its key is absent; false when that is an error.
  bool settle_absent(T& rec) const {
    switch (absence) {
      case Absence::Required:
        return false;
      case Absence::Optional:
        rec.*member = M{};
        return true;
      case Absence::Default:
        rec.*member = absent_value();
        return true;
    }
    return false;
  }
};

template <class C, class M>
using CodecFor = std::conditional_t<std::is_void_v<C>, Codec<M>, C>;

template <class C = void, class T, class M>
Field<T, M, CodecFor<C, M>> required(std::string_view key, M T::*member) {
  return {key, member, Absence::Required};
}

// The member is a std::optional: absent or null gives none.
template <class C = void, class T, class M>
Field<T, M, CodecFor<C, M>> optional(std::string_view key, M T::*member) {
  return {key, member, Absence::Optional};
}

template <class C = void, class T, class M, class D>
Field<T, M, CodecFor<C, M>> defaulted(std::string_view key, M T::*member, D&& value) {
  return {key, member, Absence::Default, M(std::forward<D>(value))};
}

// The default is made by `make` for every record that lacks the key (a value built once and copied
// would share its state between records).
template <class C = void, class T, class M>
Field<T, M, CodecFor<C, M>> defaulted_fresh(std::string_view key, M T::*member, M (*make)()) {
  Field<T, M, CodecFor<C, M>> f{key, member, Absence::Default};
  f.make_default = make;
  return f;
}

template <class T, class... F>
struct RecordDesc {
  static_assert(sizeof...(F) <= 64, "seen keys are tracked in one 64-bit mask");
  static constexpr std::size_t kCount = sizeof...(F);

  std::string_view name;
  std::tuple<F...> fields;
  std::array<std::string_view, sizeof...(F)> keys;
  std::string expecting;      // "struct Name"
  std::string expecting_len;  // "struct Name with N elements"

  int find(std::string_view key) const {
    for (std::size_t i = 0; i < kCount; ++i)
      if (keys[i] == key) return static_cast<int>(i);
    return -1;
  }
};

template <class T, class... F>
RecordDesc<T, F...> record(std::string_view name, F... fields) {
  static_assert((std::is_same_v<typename F::Record, T> && ...), "fields of another record");
  RecordDesc<T, F...> d{name, std::tuple<F...>(fields...), {fields.key...}, {}, {}};
  d.expecting = "struct " + std::string(name);
  d.expecting_len = d.expecting + " with " + std::to_string(sizeof...(F)) +
                    (sizeof...(F) == 1 ? " element" : " elements");
  return d;
}

template <class T>
concept JsonRecord = requires {
  json_record(RecordTag<T>{});
};

// A record that finishes itself once it has been read whole (a fresh identity, say) declares
// json_after_read(RecordTag<T>, T&), found by argument-dependent lookup; both readers call it.
template <class T>
concept JsonAfterRead = requires(T& t) {
  json_after_read(RecordTag<T>{}, t);
};

namespace detail {

// Calls fn(field) for the field at runtime index `idx`.
template <class Tuple, class Fn, std::size_t... I>
Status visit_field(const Tuple& t, std::size_t idx, Fn&& fn, std::index_sequence<I...>) {
  Status s;
  (void)((I == idx ? (s = fn(std::get<I>(t)), true) : false) || ...);
  return s;
}

template <class Desc, class Fn>
Status visit_field(const Desc& d, std::size_t idx, Fn&& fn) {
  return visit_field(d.fields, idx, fn, std::make_index_sequence<Desc::kCount>{});
}

// Calls fn(index, field) for every field in declaration order, stopping at the first error.
template <class Desc, class Fn>
Status for_each_field(const Desc& d, Fn&& fn) {
  Status s;
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (void)((s = fn(I, std::get<I>(d.fields)), s.has_value()) && ...);
  }
  (std::make_index_sequence<Desc::kCount>{});
  return s;
}

}  // namespace detail

// The codec of a record forwards to the function templates of detail, which are not inline: a
// header that declares a record can add BASE_JSON_EXTERN_RECORD(R) and one .cpp
// BASE_JSON_INSTANTIATE_RECORD(R), and every other file that reads or writes R calls that one
// instance instead of compiling the codec of R, and of everything inside it, again.
namespace detail {

template <class T>
Status record_read(Reader& r, T& out);
template <class T>
Status record_write(Writer& w, const T& rec);
template <class T>
ValueResult record_to_value(const T& rec);
template <class T>
Status record_from_value(const Value& v, T& out);
template <class T>
Status record_from_value_fields(const Value& v, T& out);
template <class T, class Desc>
Status record_read_object(Reader& r, const Desc& d, T& out);
template <class T, class Desc>
Status record_read_array(Reader& r, const Desc& d, T& out);

}  // namespace detail

template <JsonRecord T>
struct Codec<T> {
  static const auto& desc() { return json_record(RecordTag<T>{}); }
  static std::string_view expecting() { return desc().expecting; }

  static Status read(Reader& r, T& out) { return detail::record_read(r, out); }
  template <class Desc>
  static Status read_object(Reader& r, const Desc& d, T& out) {
    return detail::record_read_object(r, d, out);
  }
  static Status write(Writer& w, const T& rec) { return detail::record_write(w, rec); }
  static ValueResult to_value(const T& rec) { return detail::record_to_value(rec); }
  static Status from_value(const Value& v, T& out) { return detail::record_from_value(v, out); }
  static Status from_value_fields(const Value& v, T& out) {
    return detail::record_from_value_fields(v, out);
  }
};

namespace detail {

template <class T>
Status record_read(Reader& r, T& out) {
  const auto& d = json_record(RecordTag<T>{});
  int c = r.peek();
  Status s;
  if (c == '{')
    s = record_read_object(r, d, out);
  else if (c == '[')
    s = record_read_array(r, d, out);
  else
    return std::unexpected(r.invalid_type(d.expecting));
  if constexpr (JsonAfterRead<T>)
    if (s) json_after_read(RecordTag<T>{}, out);
  return s;
}

template <class T, class Desc>
Status record_read_object(Reader& r, const Desc& d, T& out) {
  if (auto s = r.begin_object(); !s) return s;
  std::uint64_t seen = 0;
  bool first = true;
  std::string_view key;
  while (true) {
    auto more = r.next_key(first, key);
    if (!more) return std::unexpected(std::move(more.error()));
    if (!*more) break;
    const int idx = d.find(key);
    if (idx < 0) {
      if (auto s = r.colon(); !s) return s;
      if (auto s = r.skip_value(); !s) return s;
      continue;
    }
    const std::uint64_t bit = std::uint64_t{1} << idx;
    if (seen & bit) return std::unexpected(r.error(duplicate_field_message(key)));
    seen |= bit;
    if (auto s = r.colon(); !s) return s;
    auto s = visit_field(d, static_cast<std::size_t>(idx), [&](const auto& f) {
      using F = std::remove_cvref_t<decltype(f)>;
      return F::MemberCodec::read(r, out.*(f.member));
    });
    if (!s) return s;
  }
  return for_each_field(d, [&](std::size_t i, const auto& f) -> Status {
    if ((seen >> i) & 1) return {};
    if (!f.settle_absent(out)) return std::unexpected(r.error(missing_field_message(f.key)));
    return {};
  });
}

template <class T, class Desc>
Status record_read_array(Reader& r, const Desc& d, T& out) {
  if (auto s = r.begin_array(); !s) return s;
  bool first = true;
  bool closed = false;
  auto s = for_each_field(d, [&](std::size_t i, const auto& f) -> Status {
    using F = std::remove_cvref_t<decltype(f)>;
    if (!closed) {
      auto more = r.next_element(first);
      if (!more) return std::unexpected(std::move(more.error()));
      closed = !*more;
    }
    if (!closed) return F::MemberCodec::read(r, out.*(f.member));
    // Only defaulted fields may be left off the end.
    if (f.absence == Absence::Default) {
      out.*(f.member) = f.absent_value();
      return {};
    }
    return std::unexpected(r.error(invalid_length_message(i, d.expecting_len)));
  });
  if (!s) return s;
  if (closed) return {};
  return r.end_fixed_array();
}

template <class T>
Status record_write(Writer& w, const T& rec) {
  const auto& d = json_record(RecordTag<T>{});
  w.begin_object();
  auto s = for_each_field(d, [&](std::size_t, const auto& f) -> Status {
    using F = std::remove_cvref_t<decltype(f)>;
    if (f.omitted(rec)) return {};
    w.key(f.key);
    return F::MemberCodec::write(w, rec.*(f.member));
  });
  if (!s) return s;
  w.end_object();
  return {};
}

template <class T>
ValueResult record_to_value(const T& rec) {
  const auto& d = json_record(RecordTag<T>{});
  Object obj;
  auto s = for_each_field(d, [&](std::size_t, const auto& f) -> Status {
    using F = std::remove_cvref_t<decltype(f)>;
    if (f.omitted(rec)) return {};
    auto v = F::MemberCodec::to_value(rec.*(f.member));
    if (!v) return std::unexpected(std::move(v.error()));
    obj.set(std::string(f.key), std::move(*v));
    return {};
  });
  if (!s) return std::unexpected(std::move(s.error()));
  return Value(std::move(obj));
}

template <class T>
Status record_from_value(const Value& v, T& out) {
  Status s = record_from_value_fields(v, out);
  if constexpr (JsonAfterRead<T>)
    if (s) json_after_read(RecordTag<T>{}, out);
  return s;
}

template <class T>
Status record_from_value_fields(const Value& v, T& out) {
  const auto& d = json_record(RecordTag<T>{});
  if (const Object* obj = v.as_object()) {
    // Members in the object's order, as the text reader takes keys; then the absent ones in
    // declaration order, so a bad value is reported before a missing key.
    std::uint64_t seen = 0;
    for (const auto& [key, member] : *obj) {
      const int idx = d.find(key);
      if (idx < 0) continue;
      seen |= std::uint64_t{1} << idx;
      auto s = visit_field(d, static_cast<std::size_t>(idx), [&](const auto& f) {
        using F = std::remove_cvref_t<decltype(f)>;
        return F::MemberCodec::from_value(member, out.*(f.member));
      });
      if (!s) return s;
    }
    return for_each_field(d, [&](std::size_t i, const auto& f) -> Status {
      if ((seen >> i) & 1) return {};
      if (!f.settle_absent(out)) return fail(missing_field_message(f.key));
      return {};
    });
  }
  if (const Array* arr = v.as_array()) {
    if (arr->size() > d.kCount)
      return fail(invalid_length_message(arr->size(), "fewer elements in array"));
    return for_each_field(d, [&](std::size_t i, const auto& f) -> Status {
      using F = std::remove_cvref_t<decltype(f)>;
      if (i < arr->size()) return F::MemberCodec::from_value((*arr)[i], out.*(f.member));
      if (f.absence == Absence::Default) {
        out.*(f.member) = f.absent_value();
        return {};
      }
      return fail(invalid_length_message(i, d.expecting_len));
    });
  }
  return fail(invalid_type_message(describe_value(v), d.expecting));
}

}  // namespace detail

#define BASE_JSON_RECORD_READER_(KIND, T) \
  KIND base::json::Status base::json::detail::record_read<T>(base::json::Reader&, T&)
#define BASE_JSON_RECORD_WRITER_(KIND, T) \
  KIND base::json::Status base::json::detail::record_write<T>(base::json::Writer&, const T&)
#define BASE_JSON_RECORD_VALUES_(KIND, T)                                                         \
  KIND base::json::ValueResult base::json::detail::record_to_value<T>(const T&);                  \
  KIND base::json::Status base::json::detail::record_from_value<T>(const base::json::Value&, T&); \
  KIND base::json::Status base::json::detail::record_from_value_fields<T>(                        \
      const base::json::Value&, T&)
#define BASE_JSON_RECORD_FUNCTIONS_(KIND, T) \
  BASE_JSON_RECORD_READER_(KIND, T);         \
  BASE_JSON_RECORD_WRITER_(KIND, T);         \
  BASE_JSON_RECORD_VALUES_(KIND, T)
// In a header, after the record's declaration: other files use the one compiled instance.
#define BASE_JSON_EXTERN_RECORD(T) BASE_JSON_RECORD_FUNCTIONS_(extern template, T)
// In one .cpp: compiles the record's codec.
#define BASE_JSON_INSTANTIATE_RECORD(T) BASE_JSON_RECORD_FUNCTIONS_(template, T)
// The same in three parts, for a record large enough to spread over three files.
#define BASE_JSON_INSTANTIATE_RECORD_READER(T) BASE_JSON_RECORD_READER_(template, T)
#define BASE_JSON_INSTANTIATE_RECORD_WRITER(T) BASE_JSON_RECORD_WRITER_(template, T)
#define BASE_JSON_INSTANTIATE_RECORD_VALUES(T) BASE_JSON_RECORD_VALUES_(template, T)

// ---------------------------------------------------------------------------------------------
// Entries

// Reads a whole text holding one T; only whitespace may follow it.
template <class T>
std::expected<T, JsonError> read_json(std::string_view text) {
  Reader r(text);
  T out{};
  if (auto s = Codec<T>::read(r, out); !s) return std::unexpected(std::move(s.error()));
  if (auto s = r.finish(); !s) return std::unexpected(std::move(s.error()));
  return out;
}

template <class T>
std::expected<std::string, JsonError> write_json(const T& v, Layout layout = Layout::Pretty) {
  Writer w(layout);
  if (auto s = Codec<T>::write(w, v); !s) return std::unexpected(std::move(s.error()));
  return w.take();
}

template <class T>
ValueResult to_json_value(const T& v) {
  return Codec<T>::to_value(v);
}

template <class T>
std::expected<T, JsonError> from_json_value(const Value& v) {
  T out{};
  if (auto s = Codec<T>::from_value(v, out); !s) return std::unexpected(std::move(s.error()));
  return out;
}

// One value of T read with its codec.
template <class T>
std::expected<T, JsonError> read_one(Reader& r) {
  T out{};
  if (auto s = Codec<T>::read(r, out); !s) return std::unexpected(std::move(s.error()));
  return out;
}

}  // namespace base::json

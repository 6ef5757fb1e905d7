#pragma once
// An in-memory JSON value: null, boolean, number, text, array or object. A number is exactly one
// of an unsigned 64-bit integer, a signed 64-bit integer (always negative when built by the
// reader) or a 64-bit float. Objects keep their members in ascending byte order of the key, and
// setting a key that is present replaces its value in place. A value owns all of its nodes.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace base::json {

class Value;

enum class Kind : std::uint8_t { Null, Bool, Number, String, Array, Object };

struct Number {
  enum class Repr : std::uint8_t { U64, I64, F64 };
  Repr repr = Repr::U64;
  union {
    std::uint64_t u;
    std::int64_t i;
    double f;
  };
  Number() : u(0) {}
  static Number from_u64(std::uint64_t v) {
    Number n;
    n.repr = Repr::U64;
    n.u = v;
    return n;
  }
  // Non-negative values are held as U64, so equal integers have one representation.
  static Number from_i64(std::int64_t v) {
    if (v >= 0) return from_u64(static_cast<std::uint64_t>(v));
    Number n;
    n.repr = Repr::I64;
    n.i = v;
    return n;
  }
  static Number from_f64(double v) {
    Number n;
    n.repr = Repr::F64;
    n.f = v;
    return n;
  }
  double as_f64() const {
    switch (repr) {
      case Repr::U64:
        return static_cast<double>(u);
      case Repr::I64:
        return static_cast<double>(i);
      case Repr::F64:
        break;
    }
    return f;
  }
  friend bool operator==(const Number& a, const Number& b);
};

using Array = std::vector<Value>;

// Members sorted by key bytes; a shorter key that prefixes another comes first.
class Object {
 public:
  using Member = std::pair<std::string, Value>;
  using const_iterator = std::vector<Member>::const_iterator;
  using iterator = std::vector<Member>::iterator;
  Object();
  Object(const Object&);
  Object(Object&&) noexcept;
  Object& operator=(const Object&);
  Object& operator=(Object&&) noexcept;
  ~Object();

  // Members in reading order become an object with one stable sort by key; of a repeated key
  // the last one stays, as if each member had been set in turn. Linear-logarithmic, where
  // setting members one by one would be quadratic.
  static Object from_members(std::vector<Member> members);
  // Inserts or replaces in place; returns the stored value. For single edits.
  Value& set(std::string key, Value value);
  const Value* find(std::string_view key) const;
  Value* find(std::string_view key);
  bool erase(std::string_view key);
  std::size_t size() const;
  bool empty() const;
  const_iterator begin() const;
  const_iterator end() const;
  iterator begin();
  iterator end();
  friend bool operator==(const Object& a, const Object& b);

 private:
  // Defined once Value is complete.
  std::vector<Member> members_;
};

class Value {
 public:
  Value() = default;  // null
  Value(std::nullptr_t) {}
  Value(bool b) : v_(b) {}
  Value(Number n) : v_(n) {}
  Value(std::string s) : v_(std::move(s)) {}
  Value(std::string_view s) : v_(std::string(s)) {}
  Value(const char* s) : v_(std::string(s)) {}
  Value(Array a) : v_(std::move(a)) {}
  Value(Object o) : v_(std::move(o)) {}
  static Value u64(std::uint64_t v) { return Value(Number::from_u64(v)); }
  static Value i64(std::int64_t v) { return Value(Number::from_i64(v)); }
  static Value f64(double v) { return Value(Number::from_f64(v)); }

  Kind kind() const { return static_cast<Kind>(v_.index()); }
  bool is_null() const { return kind() == Kind::Null; }
  const bool* as_bool() const { return std::get_if<bool>(&v_); }
  const Number* as_number() const { return std::get_if<Number>(&v_); }
  const std::string* as_string() const { return std::get_if<std::string>(&v_); }
  const Array* as_array() const { return std::get_if<Array>(&v_); }
  Array* as_array() { return std::get_if<Array>(&v_); }
  const Object* as_object() const { return std::get_if<Object>(&v_); }
  Object* as_object() { return std::get_if<Object>(&v_); }

  friend bool operator==(const Value& a, const Value& b) { return a.v_ == b.v_; }

 private:
  std::variant<std::monostate, bool, Number, std::string, Array, Object> v_;
};

inline Object::Object() = default;
inline Object::Object(const Object&) = default;
inline Object::Object(Object&&) noexcept = default;
inline Object& Object::operator=(const Object&) = default;
inline Object& Object::operator=(Object&&) noexcept = default;
inline Object::~Object() = default;
inline std::size_t Object::size() const { return members_.size(); }
inline bool Object::empty() const { return members_.empty(); }
inline Object::const_iterator Object::begin() const { return members_.begin(); }
inline Object::const_iterator Object::end() const { return members_.end(); }
inline Object::iterator Object::begin() { return members_.begin(); }
inline Object::iterator Object::end() { return members_.end(); }

// Objects merge member by member, recursively; any other value replaces the old one.
void merge_json_values(Value& target, const Value& patch);

// The {found} text of a value in error messages: "null", "boolean `true`", "integer `-1`",
// "floating point `1.5`", "string \"x\"", "sequence", "map".
std::string describe_value(const Value& v);

}  // namespace base::json

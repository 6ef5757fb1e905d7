#include "base/json/value.h"

#include <algorithm>

#include "base/json/error.h"
#include "base/json/writer.h"

namespace base::json {

bool operator==(const Number& a, const Number& b) {
  if (a.repr != b.repr) return false;
  switch (a.repr) {
    case Number::Repr::U64:
      return a.u == b.u;
    case Number::Repr::I64:
      return a.i == b.i;
    case Number::Repr::F64:
      break;
  }
  return a.f == b.f;
}

namespace {
auto lower(std::vector<Object::Member>& m, std::string_view key) {
  return std::lower_bound(m.begin(), m.end(), key,
                          [](const Object::Member& e, std::string_view k) { return e.first < k; });
}
auto lower(const std::vector<Object::Member>& m, std::string_view key) {
  return std::lower_bound(m.begin(), m.end(), key,
                          [](const Object::Member& e, std::string_view k) { return e.first < k; });
}
}  // namespace

Value& Object::set(std::string key, Value value) {
  auto it = lower(members_, key);
  if (it != members_.end() && it->first == key) {
    it->second = std::move(value);
    return it->second;
  }
  it = members_.emplace(it, std::move(key), std::move(value));
  return it->second;
}

const Value* Object::find(std::string_view key) const {
  auto it = lower(members_, key);
  return it != members_.end() && it->first == key ? &it->second : nullptr;
}

Value* Object::find(std::string_view key) {
  auto it = lower(members_, key);
  return it != members_.end() && it->first == key ? &it->second : nullptr;
}

bool Object::erase(std::string_view key) {
  auto it = lower(members_, key);
  if (it == members_.end() || it->first != key) return false;
  members_.erase(it);
  return true;
}

bool operator==(const Object& a, const Object& b) { return a.members_ == b.members_; }

void merge_json_values(Value& target, const Value& patch) {
  const Object* p = patch.as_object();
  Object* t = target.as_object();
  if (!p || !t) {
    target = patch;
    return;
  }
  for (const auto& [key, value] : *p) {
    if (Value* existing = t->find(key))
      merge_json_values(*existing, value);
    else
      t->set(key, value);
  }
}

std::string describe_value(const Value& v) {
  switch (v.kind()) {
    case Kind::Null:
      return "null";
    case Kind::Bool:
      return *v.as_bool() ? "boolean `true`" : "boolean `false`";
    case Kind::Number: {
      const Number& n = *v.as_number();
      switch (n.repr) {
        case Number::Repr::U64:
          return "integer `" + std::to_string(n.u) + "`";
        case Number::Repr::I64:
          return "integer `" + std::to_string(n.i) + "`";
        case Number::Repr::F64:
          break;
      }
      return "floating point `" + format_f64(n.f) + "`";
    }
    case Kind::String:
      return found_string(*v.as_string());
    case Kind::Array:
      return "sequence";
    case Kind::Object:
      break;
  }
  return "map";
}

}  // namespace base::json

#include "base/json/value.h"

#include <algorithm>
#include <cstdint>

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

Object Object::from_members(std::vector<Member> members) {
  Object obj;
  const auto by_key = [](const Member& a, const Member& b) { return a.first < b.first; };
  // Writers of sorted objects hand members already in order; check before sorting.
  if (!std::is_sorted(members.begin(), members.end(), by_key)) {
    // Sort small (key, position) entries rather than the members; the position breaks ties, so
    // equal keys stay in reading order. The key's first eight bytes, big-endian and zero-padded,
    // settle most comparisons without a call into memcmp.
    struct Entry {
      std::uint64_t head;
      std::string_view key;
      std::size_t position;
    };
    std::vector<Entry> order;
    order.reserve(members.size());
    for (std::size_t i = 0; i < members.size(); ++i) {
      const std::string& key = members[i].first;
      std::uint64_t head = 0;
      for (std::size_t b = 0; b < 8; ++b)
        head = head << 8 | (b < key.size() ? static_cast<unsigned char>(key[b]) : 0u);
      order.push_back({head, key, i});
    }
    std::sort(order.begin(), order.end(), [](const Entry& a, const Entry& b) {
      if (a.head != b.head) return a.head < b.head;
      if (const int c = a.key.compare(b.key); c != 0) return c < 0;
      return a.position < b.position;
    });
    std::vector<Member> sorted;
    sorted.reserve(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
      // Of equal keys the last one read stays.
      if (i + 1 < order.size() && order[i + 1].head == order[i].head &&
          order[i + 1].key == order[i].key)
        continue;
      sorted.push_back(std::move(members[order[i].position]));
    }
    obj.members_ = std::move(sorted);
    return obj;
  }
  // Sorted: equal keys stand together in reading order; keep the last of each run.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (i + 1 < members.size() && members[i + 1].first == members[i].first) continue;
    if (kept != i) members[kept] = std::move(members[i]);
    ++kept;
  }
  members.erase(members.begin() + static_cast<std::ptrdiff_t>(kept), members.end());
  obj.members_ = std::move(members);
  return obj;
}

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

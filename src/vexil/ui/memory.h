#pragma once
// Per-widget memory: values of any type kept by Id across frames (text being edited, a JSON
// value, a list, scroll offsets), plus the interaction state the context itself keeps.

#include <absl/container/node_hash_map.h>

#include <any>
#include <cstdint>
#include <optional>
#include <utility>

#include "base/hash.h"
#include "vexil/ui/id.h"

namespace vexil::ui {

// Any value by (Id, type): the same Id may hold one value of each type. Values never move: a
// pointer or reference it hands out stays valid until that value is removed or replaced, however
// many others are inserted meanwhile.
class IdTypeMap {
 public:
  // Sets the value in place (a value already there keeps its address).
  template <class T>
  void insert(Id id, T value) {
    auto [it, inserted] = map_.try_emplace(Key{id, tag<T>()});
    if (!inserted) {
      if (T* old = std::any_cast<T>(&it->second)) {
        *old = std::move(value);
        return;
      }
    }
    it->second = std::move(value);
  }
  // A copy of the value, or T{} when absent.
  template <class T>
  T get_or(Id id, T fallback = T{}) const {
    const T* v = get<T>(id);
    return v ? *v : std::move(fallback);
  }
  template <class T>
  const T* get(Id id) const {
    auto it = map_.find(Key{id, tag<T>()});
    return it == map_.end() ? nullptr : std::any_cast<T>(&it->second);
  }
  template <class T>
  T* get_mut(Id id) {
    auto it = map_.find(Key{id, tag<T>()});
    return it == map_.end() ? nullptr : std::any_cast<T>(&it->second);
  }
  // The value, inserted as T{} first when absent.
  template <class T>
  T& get_or_default(Id id) {
    auto [it, inserted] = map_.try_emplace(Key{id, tag<T>()});
    if (inserted) it->second = T{};
    return *std::any_cast<T>(&it->second);
  }
  template <class T>
  bool remove(Id id) {
    return map_.erase(Key{id, tag<T>()}) > 0;
  }
  std::size_t size() const { return map_.size(); }
  void clear() { map_.clear(); }

 private:
  template <class T>
  static const void* tag() {
    static const char unique = 0;
    return &unique;
  }
  struct Key {
    Id id;
    const void* type;
    bool operator==(const Key&) const = default;
    template <class H>
    friend H AbslHashValue(H h, const Key& k) {
      return H::combine(std::move(h), k.id, k.type);
    }
  };
  absl::node_hash_map<Key, std::any> map_;
};

// Which widget the pointer and keyboard are engaged with, carried between frames.
struct Interaction {
  std::optional<Id> pressed;  // the widget a button went down on, until all are released
  std::optional<Id> dragged;  // the widget being dragged
  std::optional<Id> focused;  // keyboard focus
};

struct Memory {
  IdTypeMap data;
  Interaction interaction;
  // Whose focus changed this frame, for gained/lost focus.
  std::optional<Id> focus_at_frame_start;
};

}  // namespace vexil::ui

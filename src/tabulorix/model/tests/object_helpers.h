#pragma once
// Test helpers: drawing objects with only the fields a lookup needs.

#include <cstdint>

#include "tabulorix/model/objects.h"

namespace tabulorix::model::test_objects {

// An object with only its id set.
template <class T>
T object_with_id(std::uint32_t id) {
  T o;
  o.id = id;
  return o;
}

inline Shape shape_with_id(std::uint32_t id, ShapeKind kind) {
  Shape s = object_with_id<Shape>(id);
  s.kind = kind;
  return s;
}

}  // namespace tabulorix::model::test_objects

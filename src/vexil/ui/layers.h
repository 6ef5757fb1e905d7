#pragma once
// Layers and the per-frame shape lists. Every shape lives in one layer; layers are painted by
// Order, and within one order in the area order the context passes to `drain`.

#include <cstddef>
#include <span>
#include <vector>

#include "base/hash.h"
#include "vexil/ui/id.h"
#include "vexil/ui/shape.h"

namespace vexil::ui {

enum class Order { Background, Middle, Foreground, Tooltip, Debug };

struct LayerId {
  Order order = Order::Middle;
  Id id;

  static LayerId background() { return {Order::Background, Id::from_source("background")}; }
  static LayerId debug() { return {Order::Debug, Id::from_source("debug")}; }
  constexpr bool operator==(const LayerId&) const = default;

  template <class H>
  friend H AbslHashValue(H h, const LayerId& l) {
    return H::combine(std::move(h), static_cast<int>(l.order), l.id);
  }
};

// Index of a shape in its layer's list, valid for the frame it was added in.
using ShapeIdx = std::size_t;

// The shapes of one layer in paint order.
class PaintList {
 public:
  ShapeIdx add(const Rect& clip_rect, Shape shape);
  // Out-of-range indices are ignored: a stale index must not crash a frame.
  void set(ShapeIdx idx, const Rect& clip_rect, Shape shape);
  // The shapes [from, to), both clamped to the list.
  std::span<ClippedShape> slice_mut(ShapeIdx from, ShapeIdx to);
  std::span<const ClippedShape> shapes() const { return shapes_; }
  std::size_t size() const { return shapes_.size(); }
  void clear() { shapes_.clear(); }

 private:
  std::vector<ClippedShape> shapes_;
};

// All layers of one frame (one viewport).
class GraphicLayers {
 public:
  PaintList& list(LayerId layer);
  const PaintList* find(LayerId layer) const;
  // Every shape in paint order: Orders ascending; within an order first the layers named in
  // `area_order` (in that order), then the others in the order they were first used. Clears.
  std::vector<ClippedShape> drain(std::span<const LayerId> area_order = {});

 private:
  base::FlatMap<LayerId, PaintList> lists_;
  std::vector<LayerId> first_use_;
};

}  // namespace vexil::ui

#include "vexil/ui/layers.h"

#include <algorithm>

namespace vexil::ui {

ShapeIdx PaintList::add(const Rect& clip_rect, Shape shape) {
  shapes_.push_back({clip_rect, std::move(shape)});
  return shapes_.size() - 1;
}

void PaintList::set(ShapeIdx idx, const Rect& clip_rect, Shape shape) {
  if (idx >= shapes_.size()) return;
  shapes_[idx] = {clip_rect, std::move(shape)};
}

std::span<ClippedShape> PaintList::slice_mut(ShapeIdx from, ShapeIdx to) {
  to = std::min(to, shapes_.size());
  from = std::min(from, to);
  return std::span<ClippedShape>(shapes_).subspan(from, to - from);
}

PaintList& GraphicLayers::list(LayerId layer) {
  auto [it, inserted] = lists_.try_emplace(layer);
  if (inserted) first_use_.push_back(layer);
  return it->second;
}

const PaintList* GraphicLayers::find(LayerId layer) const {
  auto it = lists_.find(layer);
  return it == lists_.end() ? nullptr : &it->second;
}

std::vector<ClippedShape> GraphicLayers::drain(std::span<const LayerId> area_order) {
  std::vector<ClippedShape> out;
  std::vector<LayerId> sequence;
  sequence.reserve(first_use_.size());
  base::FlatSet<LayerId> taken;
  for (int o = static_cast<int>(Order::Background); o <= static_cast<int>(Order::Debug); ++o) {
    auto order = static_cast<Order>(o);
    for (const LayerId& l : area_order) {
      if (l.order == order && lists_.contains(l) && taken.insert(l).second) sequence.push_back(l);
    }
    for (const LayerId& l : first_use_) {
      if (l.order == order && taken.insert(l).second) sequence.push_back(l);
    }
  }
  for (const LayerId& l : sequence) {
    PaintList& list = lists_.find(l)->second;
    for (const ClippedShape& s : list.shapes()) out.push_back(s);
  }
  lists_.clear();
  first_use_.clear();
  return out;
}

}  // namespace vexil::ui

#pragma once
// The helper of records whose variants carry data, and the anchor every drawing object, slicer
// and form control has.

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "tabulorix/core/references.h"

namespace tabulorix::model {

// Shared helper of the variant-carrying records below.
template <class Variant>
struct VariantRecord {
  Variant data;

  VariantRecord() = default;
  template <class T>
  requires std::is_constructible_v<Variant, T&&> &&
      (!std::is_base_of_v<VariantRecord, std::remove_cvref_t<T>>)VariantRecord(T&& variant_record)
      : data(std::forward<T>(variant_record)) {}

  template <class T>
  const T* get_if() const noexcept {
    return std::get_if<T>(&data);
  }
  template <class T>
  T* get_if() noexcept {
    return std::get_if<T>(&data);
  }
  template <class T>
  bool is() const noexcept {
    return std::holds_alternative<T>(data);
  }
  bool operator==(const VariantRecord&) const = default;
};

enum class AnchorMode : std::uint8_t { MoveAndSize, MoveOnly, Absolute };

// Where a drawing object sits: its top-left corner's cell, offsets and size in pixels (1/96 in).
struct Anchor {
  core::CellRef cell;
  float dx = 0;
  float dy = 0;
  float width = 0;
  float height = 0;
  AnchorMode mode = AnchorMode::MoveAndSize;
  bool operator==(const Anchor&) const = default;
};

}  // namespace tabulorix::model

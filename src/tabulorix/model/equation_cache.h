#pragma once
// The layout cache of equation shapes: a layout is made from the LaTeX source once and reused
// until the source changes. The renderer is a hook that the equations library installs.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "base/arc.h"
#include "base/shared_text.h"

namespace tabulorix::model {

inline constexpr std::size_t kMaxEquationSourceBytes = 4096;
inline constexpr std::size_t kEquationPassBudget = 131'072;

// What the renderer produces; opaque here, derived by the equations library.
struct EquationLayoutData {
  virtual ~EquationLayoutData() = default;
};
struct EquationLayout {
  std::unique_ptr<const EquationLayoutData> data;
};

struct EquationError {
  std::string message;
  std::optional<std::pair<std::size_t, std::size_t>> range;  // byte range of the source
};

using RenderEquationFn = std::expected<base::Arc<EquationLayout>, EquationError> (*)(
    std::string_view latex);
// Installs the renderer (once, at start-up); the default answers that equations are unavailable.
void set_render_equation(RenderEquationFn fn);
std::expected<base::Arc<EquationLayout>, EquationError> render_equation(std::string_view latex);

struct EquationLayoutCache {
  struct Absent {};
  std::variant<Absent, base::Arc<EquationLayout>, EquationError> state;
  std::uint64_t key_hash = 0;
  std::uint64_t key_length = 0;
  base::SharedText key_copy;  // empty for a source over kMaxEquationSourceBytes
  bool has_key_copy = false;

  // A cache is not part of a shape's content: two shapes with equal fields are equal.
  friend bool operator==(const EquationLayoutCache&, const EquationLayoutCache&) { return true; }
};

// SipHash-1-3 with zero keys over the bytes followed by 0xFF.
std::uint64_t equation_source_hash(std::string_view source) noexcept;

struct EquationStale {};
using EquationLookup =
    std::variant<const EquationLayout*, const EquationError*, EquationStale>;
EquationLookup equation_layout_lookup(const EquationLayoutCache& cache, std::string_view source);
void store_equation_layout(EquationLayoutCache& cache, std::string_view source,
                           std::variant<base::Arc<EquationLayout>, EquationError> state);
// True when it laid the source out now; false when the cache already held this source's result.
bool layout_equation_cached(EquationLayoutCache& cache, std::string_view source);
bool equation_cache_matches(const EquationLayoutCache& cache, std::string_view source) noexcept;

struct Workbook;
// After each committed edit: lays out stale equations, at most kEquationPassBudget bytes of source
// per pass; the rest get a message until their source changes. Untouched sheets stay shared.
void refresh_equation_layouts(Workbook& workbook);

}  // namespace tabulorix::model

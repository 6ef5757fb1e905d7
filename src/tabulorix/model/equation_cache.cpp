#include "tabulorix/model/equation_cache.h"

#include <atomic>
#include <cstring>

namespace tabulorix::model {
namespace {

std::atomic<RenderEquationFn> g_render{nullptr};

std::expected<base::Arc<EquationLayout>, EquationError> unavailable(std::string_view) {
  return std::unexpected(EquationError{"Equations are not available in this build.", {}});
}

const EquationError& oversize_error() {
  static const EquationError e{"An equation can be at most 4096 bytes long.", {}};
  return e;
}

constexpr std::uint64_t rotl(std::uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

struct SipState {
  std::uint64_t v0 = 0x736f6d6570736575ull, v1 = 0x646f72616e646f6dull,
                v2 = 0x6c7967656e657261ull, v3 = 0x7465646279746573ull;
  void round() {
    v0 += v1; v1 = rotl(v1, 13); v1 ^= v0; v0 = rotl(v0, 32);
    v2 += v3; v3 = rotl(v3, 16); v3 ^= v2;
    v0 += v3; v3 = rotl(v3, 21); v3 ^= v0;
    v2 += v1; v1 = rotl(v1, 17); v1 ^= v2; v2 = rotl(v2, 32);
  }
  void compress(std::uint64_t m) {
    v3 ^= m;
    round();
    v0 ^= m;
  }
};

}  // namespace

void set_render_equation(RenderEquationFn fn) { g_render.store(fn); }

std::expected<base::Arc<EquationLayout>, EquationError> render_equation(std::string_view latex) {
  RenderEquationFn fn = g_render.load();
  return fn ? fn(latex) : unavailable(latex);
}

std::uint64_t equation_source_hash(std::string_view source) noexcept {
  // The message is the source bytes followed by 0xFF; keys are zero (so v0..v3 keep their
  // initial constants).
  SipState s;
  const std::size_t total = source.size() + 1;
  auto byte_at = [&](std::size_t i) -> std::uint8_t {
    return i < source.size() ? static_cast<std::uint8_t>(source[i]) : 0xFF;
  };
  std::size_t i = 0;
  for (; i + 8 <= total; i += 8) {
    std::uint64_t m = 0;
    for (int k = 0; k < 8; ++k) m |= std::uint64_t(byte_at(i + k)) << (8 * k);
    s.compress(m);
  }
  std::uint64_t last = std::uint64_t(total & 0xFF) << 56;
  for (std::size_t k = 0; i + k < total; ++k) last |= std::uint64_t(byte_at(i + k)) << (8 * k);
  s.compress(last);
  s.v2 ^= 0xFF;
  for (int r = 0; r < 3; ++r) s.round();
  return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

bool equation_cache_matches(const EquationLayoutCache& cache, std::string_view source) noexcept {
  if (std::holds_alternative<EquationLayoutCache::Absent>(cache.state)) return false;
  if (cache.key_length != source.size()) return false;
  if (source.size() > kMaxEquationSourceBytes) return !cache.has_key_copy;
  return cache.has_key_copy && cache.key_hash == equation_source_hash(source) &&
         cache.key_copy.view() == source;
}

EquationLookup equation_layout_lookup(const EquationLayoutCache& cache, std::string_view source) {
  if (source.size() > kMaxEquationSourceBytes) return &oversize_error();
  if (!equation_cache_matches(cache, source)) return EquationStale{};
  if (const auto* layout = std::get_if<base::Arc<EquationLayout>>(&cache.state))
    return layout->get();
  return &std::get<EquationError>(cache.state);
}

void store_equation_layout(EquationLayoutCache& cache, std::string_view source,
                           std::variant<base::Arc<EquationLayout>, EquationError> state) {
  if (source.size() <= kMaxEquationSourceBytes) {
    cache.key_hash = equation_source_hash(source);
    cache.key_copy = base::SharedText::from(source);
    cache.has_key_copy = true;
  } else {
    cache.key_hash = 0;
    cache.key_copy = base::SharedText();
    cache.has_key_copy = false;
  }
  cache.key_length = source.size();
  if (auto* layout = std::get_if<base::Arc<EquationLayout>>(&state))
    cache.state = std::move(*layout);
  else
    cache.state = std::move(std::get<EquationError>(state));
}

bool layout_equation_cached(EquationLayoutCache& cache, std::string_view source) {
  if (equation_cache_matches(cache, source)) return false;
  auto rendered = render_equation(source);
  if (rendered)
    store_equation_layout(cache, source, std::move(*rendered));
  else
    store_equation_layout(cache, source, std::move(rendered.error()));
  return true;
}

}  // namespace tabulorix::model

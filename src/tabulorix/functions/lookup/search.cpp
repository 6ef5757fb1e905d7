#include "tabulorix/functions/lookup/search.h"

#include <cmath>

#include "tabulorix/core/compare.h"
#include "tabulorix/functions/criteria.h"
#include "tabulorix/functions/lookup/exact_index.h"
#include "tabulorix/functions/wildcard.h"

namespace tabulorix::functions {

using core::Ordering;
using core::Value;
using core::ValueKind;

namespace {

// Numbers by plain floating-point order (the shared order only for NaN), other pairs by the
// shared order of values.
Ordering order_of(const Value& element, const Value& value) noexcept {
  if (element.is_number() && value.is_number()) {
    const double a = element.as_number();
    const double b = value.as_number();
    if (std::isnan(a) || std::isnan(b)) return core::compare_values(element, value);
    return a < b ? Ordering::Less : (a > b ? Ordering::Greater : Ordering::Equal);
  }
  return core::compare_values(element, value);
}

Ordering reversed(Ordering o) noexcept {
  return o == Ordering::Less ? Ordering::Greater : (o == Ordering::Greater ? Ordering::Less : o);
}

// The order of the binary modes: Empty elements are Greater either way.
Ordering binary_order(const Value& element, const Value& value, bool descending) noexcept {
  if (element.is_empty()) return Ordering::Greater;
  const Ordering o = order_of(element, value);
  return descending ? reversed(o) : o;
}

bool searchable_kind(const Value& value) noexcept {
  return value.is_number() || value.is_text() || value.is_bool();
}

}  // namespace

std::expected<Value, core::ErrorKind> lookup_value_of(const Value& value) {
  Value v = value.is_array() ? core::value_to_scalar(value) : value;
  if (v.is_error()) return std::unexpected(v.as_error());
  if (v.is_empty()) return Value::number(0);
  return v;
}

namespace {

// The first element equal to the value, texts compared literally (ignoring case).
std::optional<std::size_t> literal_search(const Value& value, const LookupVector& vector,
                                          const base::Arc<core::Array>* array) {
  if (array) {
    const IndexedAnswer answer = indexed_exact_search(value, vector, *array);
    if (!answer.unanswered) return answer.position;
  }
  const std::size_t n = vector.size;
  if (value.is_number()) {
    const double x = value.as_number();
    for (std::size_t i = 0; i < n; ++i) {
      const Value& e = vector[i];
      if (e.is_number() && e.as_number() == x) return i;
    }
    return std::nullopt;
  }
  for (std::size_t i = 0; i < n; ++i)
    if (lookup_values_equal(value, vector[i], false)) return i;
  return std::nullopt;
}

}  // namespace

std::optional<std::size_t> exact_search(const Value& value, const LookupVector& vector,
                                        const base::Arc<core::Array>* array) {
  if (value.is_text() && text_has_wildcards(value.as_text())) {
    const WildcardTokens tokens = compile_wildcard_pattern(value.as_text());
    for (std::size_t i = 0; i < vector.size; ++i) {
      const Value& e = vector[i];
      if (e.is_text() && text_wildcard_match(tokens, e.as_text())) return i;
    }
    return std::nullopt;
  }
  return literal_search(value, vector, array);
}

std::optional<std::size_t> approximate_search(const Value& value, const LookupVector& vector,
                                              bool descending) {
  const std::size_t n = vector.size;
  if (n == 0 || !searchable_kind(value)) return std::nullopt;
  const ValueKind kind = value.kind();
  std::size_t lo = 0;
  std::size_t hi = n - 1;
  std::optional<std::size_t> candidate;
  while (lo <= hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    std::optional<std::size_t> probe;
    if (hi - lo >= 2) {
      for (std::size_t i = mid; i > lo; --i) {
        if (vector[i].kind() == kind) {
          probe = i;
          break;
        }
      }
    }
    if (!probe && vector[lo].kind() == kind) probe = lo;
    if (!probe) {
      if (mid >= hi) break;
      lo = mid + 1;
      continue;
    }
    const Ordering o = order_of(vector[*probe], value);
    if (o == Ordering::Equal) {
      std::size_t last = *probe;
      while (last + 1 < n && vector[last + 1].kind() == kind &&
             order_of(vector[last + 1], value) == Ordering::Equal) {
        ++last;
      }
      return last;
    }
    if (o == (descending ? Ordering::Greater : Ordering::Less)) {
      candidate = *probe;
      lo = mid + 1;
    } else {
      if (*probe == 0) break;
      hi = *probe - 1;
    }
  }
  return candidate;
}

std::expected<std::optional<std::size_t>, core::ErrorKind> flexible_search(
    const Value& value, const LookupVector& vector, std::int64_t match_mode,
    std::int64_t search_mode, const base::Arc<core::Array>* array) {
  if (match_mode < -1 || match_mode > 2 || search_mode < -2 || search_mode > 2 ||
      search_mode == 0) {
    return std::unexpected(core::ErrorKind::Value);
  }
  const std::size_t n = vector.size;
  if (n == 0) return std::optional<std::size_t>{};

  if (search_mode == 1 || search_mode == -1) {
    const bool forward = search_mode == 1;
    auto position = [&](std::size_t step) { return forward ? step : n - 1 - step; };
    const bool wildcards =
        match_mode == 2 && value.is_text() && text_has_wildcards(value.as_text());
    if (wildcards) {
      const WildcardTokens tokens = compile_wildcard_pattern(value.as_text());
      for (std::size_t k = 0; k < n; ++k) {
        const Value& e = vector[position(k)];
        if (e.is_text() && text_wildcard_match(tokens, e.as_text())) return position(k);
      }
    } else if (forward) {
      if (auto found = literal_search(value, vector, array)) return found;
    } else {
      for (std::size_t k = 0; k < n; ++k)
        if (lookup_values_equal(value, vector[position(k)], false)) return position(k);
    }
    if (match_mode == 0 || match_mode == 2 || !searchable_kind(value)) {
      return std::optional<std::size_t>{};
    }
    // Next smaller (-1) or next larger (1): the closest of the value's kind; the first met wins.
    const Ordering wanted = match_mode == -1 ? Ordering::Less : Ordering::Greater;
    std::optional<std::size_t> best;
    for (std::size_t k = 0; k < n; ++k) {
      const std::size_t i = position(k);
      const Value& e = vector[i];
      if (e.kind() != value.kind() || order_of(e, value) != wanted) continue;
      if (!best || order_of(e, vector[*best]) == reversed(wanted)) best = i;
    }
    return best;
  }

  const bool descending = search_mode == -2;
  auto cmp = [&](std::size_t i) { return binary_order(vector[i], value, descending); };
  auto lower_walk = [&] {
    std::size_t base = 0;
    std::size_t size = n;
    while (size > 1) {
      const std::size_t step = size / 2;
      const std::size_t mid = base + step;
      if (cmp(mid) == Ordering::Less) base = mid;
      size -= step;
    }
    if (cmp(base) == Ordering::Less) ++base;
    return base;
  };
  if (match_mode == 0 || match_mode == 2) {
    const std::size_t p = lower_walk();
    if (p < n && cmp(p) == Ordering::Equal) return p;
    return std::optional<std::size_t>{};
  }
  if ((match_mode == -1) == (search_mode == 2)) {
    // Exact or the nearest on the "before" side: the last element not Greater.
    std::size_t base = 0;
    std::size_t size = n;
    while (size > 1) {
      const std::size_t step = size / 2;
      const std::size_t mid = base + step;
      if (cmp(mid) != Ordering::Greater) base = mid;
      size -= step;
    }
    if (base == 0 && cmp(0) == Ordering::Greater) return std::optional<std::size_t>{};
    return base;
  }
  const std::size_t p = lower_walk();
  if (p < n) return p;
  return std::optional<std::size_t>{};
}

}  // namespace tabulorix::functions

#include "tabulorix/core/compare.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/unicode.h"
#include "base/utf8.h"
#include "tabulorix/core/general_text.h"

namespace tabulorix::core {

namespace {

template <class T>
Ordering order_of(const T& a, const T& b) noexcept {
  if (a < b) return Ordering::Less;
  if (b < a) return Ordering::Greater;
  return Ordering::Equal;
}

// Rank of a kind when two values of different kinds meet.
int kind_rank(ValueKind k) noexcept {
  switch (k) {
    case ValueKind::Number:
      return 0;
    case ValueKind::Text:
      return 1;
    case ValueKind::Bool:
      return 2;
    case ValueKind::Error:
      return 3;
    case ValueKind::Empty:
      return 4;
    case ValueKind::Array:
      return 5;
  }
  return 5;
}

Ordering compare_numbers(double x, double y) noexcept {
  if (x == y) return Ordering::Equal;
  if (std::isnan(x) || std::isnan(y)) return Ordering::Equal;
  if (std::fabs(x - y) > 1e-13 * std::max(std::fabs(x), std::fabs(y))) return order_of(x, y);
  return order_of(round_to_15_digits(x), round_to_15_digits(y));
}

// ---- caseless text order ----

// Second-level weights of the Arabic combining marks; -1 for every other code point.
int arabic_mark_weight(char32_t c) noexcept {
  struct Mark {
    char32_t cp;
    int weight;
  };
  static constexpr Mark kMarks[] = {
      {0x0610, 8},  {0x0611, 1},  {0x0612, 2},  {0x0613, 3},  {0x0614, 4},  {0x0615, 10},
      {0x0616, 43}, {0x0617, 44}, {0x0618, 45}, {0x0619, 46}, {0x061A, 47}, {0x064B, 28},
      {0x064C, 29}, {0x064D, 30}, {0x064E, 31}, {0x064F, 32}, {0x0650, 33}, {0x0651, 35},
      {0x0652, 34}, {0x0653, 23}, {0x0654, 21}, {0x0655, 19}, {0x0656, 6},  {0x0657, 7},
      {0x0658, 27}, {0x0659, 37}, {0x065A, 38}, {0x065B, 39}, {0x065C, 40}, {0x065D, 41},
      {0x065E, 42}, {0x065F, 20}, {0x0670, 36}, {0x06D8, 18}, {0x06D9, 11}, {0x06DA, 14},
      {0x06DB, 5},  {0x06DC, 15}, {0x06E1, 13}, {0x06E2, 26}, {0x06E3, 17}, {0x06E4, 12},
      {0x06E7, 22}, {0x06E8, 24}, {0x06EA, 16}, {0x06EB, 9},  {0x06EC, 0},  {0x06ED, 25},
  };
  static_assert(std::size(kMarks) == 48);
  if (c < 0x0610 || c > 0x06ED) return -1;
  auto it = std::lower_bound(std::begin(kMarks), std::end(kMarks), c,
                             [](const Mark& m, char32_t v) { return m.cp < v; });
  return it != std::end(kMarks) && it->cp == c ? it->weight : -1;
}

// Ignorable format and joining controls (the Arabic marks are ignorable too, but carry weight at
// the second level).
bool is_ignorable_control(char32_t c) noexcept {
  return c == 0x00AD || c == 0x034F || c == 0x061C || c == 0x0640 || (c >= 0x200C && c <= 0x200F) ||
         (c >= 0x202A && c <= 0x202E) || c == 0x2060 || (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF;
}

// 0 for ASCII and other characters, 1 for Arabic-Indic digits, 2 for Extended Arabic-Indic.
int digit_variant(char32_t c) noexcept {
  if (c >= 0x0660 && c <= 0x0669) return 1;
  if (c >= 0x06F0 && c <= 0x06F9) return 2;
  return 0;
}

char32_t ascii_digit_of(char32_t c) noexcept {
  if (c >= 0x0660 && c <= 0x0669) return U'0' + (c - 0x0660);
  if (c >= 0x06F0 && c <= 0x06F9) return U'0' + (c - 0x06F0);
  return c;
}

// The lower-cased characters of a text, one at a time and without allocating. The mapping is
// per character (no context, so a final capital sigma gives σ); among context-free full mappings
// only U+0130 gives more than one character.
class LowerChars {
 public:
  explicit LowerChars(std::string_view s) noexcept : s_(s) {}
  bool next(char32_t& out) noexcept {
    if (pending_) {
      out = std::exchange(pending_, 0);
      return true;
    }
    if (i_ >= s_.size()) return false;
    const auto b = static_cast<unsigned char>(s_[i_]);
    if (b < 0x80) {
      ++i_;
      out = static_cast<char32_t>(base::ascii_lower(static_cast<char>(b)));
      return true;
    }
    const char32_t c = base::utf8_next(s_, i_);
    if (c == 0x0130) {
      out = U'i';
      pending_ = 0x0307;
    } else {
      out = base::char_to_lower(c);
    }
    return true;
  }

 private:
  std::string_view s_;
  std::size_t i_ = 0;
  char32_t pending_ = 0;
};

// Level 1: letters and digits only, digit variants read as ASCII digits.
class PrimaryKeys {
 public:
  explicit PrimaryKeys(std::string_view s) noexcept : chars_(s) {}
  bool next(std::uint32_t& out) noexcept {
    char32_t c;
    while (chars_.next(c)) {
      if (is_ignorable_control(c) || arabic_mark_weight(c) >= 0) continue;
      out = ascii_digit_of(c);
      return true;
    }
    return false;
  }

 private:
  LowerChars chars_;
};

// Level 2: an Arabic mark gives its weight + 1; any other character 0 and then its digit variant.
class SecondaryKeys {
 public:
  explicit SecondaryKeys(std::string_view s) noexcept : chars_(s) {}
  bool next(std::uint32_t& out) noexcept {
    if (has_pending_) {
      has_pending_ = false;
      out = pending_;
      return true;
    }
    char32_t c;
    while (chars_.next(c)) {
      if (is_ignorable_control(c)) continue;
      const int w = arabic_mark_weight(c);
      if (w >= 0) {
        out = static_cast<std::uint32_t>(w + 1);
      } else {
        out = 0;
        pending_ = static_cast<std::uint32_t>(digit_variant(c));
        has_pending_ = true;
      }
      return true;
    }
    return false;
  }

 private:
  LowerChars chars_;
  std::uint32_t pending_ = 0;
  bool has_pending_ = false;
};

// Level 3: every lower-cased character.
class TertiaryKeys {
 public:
  explicit TertiaryKeys(std::string_view s) noexcept : chars_(s) {}
  bool next(std::uint32_t& out) noexcept {
    char32_t c;
    if (!chars_.next(c)) return false;
    out = c;
    return true;
  }

 private:
  LowerChars chars_;
};

// Key by key, shorter prefix first.
template <class Keys>
Ordering compare_keys(std::string_view a, std::string_view b) noexcept {
  Keys ka(a), kb(b);
  for (;;) {
    std::uint32_t x = 0, y = 0;
    const bool has_a = ka.next(x);
    const bool has_b = kb.next(y);
    if (!has_a || !has_b) return order_of(has_a, has_b);
    if (x != y) return x < y ? Ordering::Less : Ordering::Greater;
  }
}

Ordering compare_text_levels(std::string_view a, std::string_view b) noexcept {
  if (Ordering o = compare_keys<PrimaryKeys>(a, b); o != Ordering::Equal) return o;
  if (Ordering o = compare_keys<SecondaryKeys>(a, b); o != Ordering::Equal) return o;
  return compare_keys<TertiaryKeys>(a, b);
}

}  // namespace

Ordering compare_text_ci(std::string_view a, std::string_view b) noexcept {
  // Walk the common ASCII prefix first. A difference between two ASCII characters there decides
  // every level alike, and an equal prefix is equal at every level, so only the rest from the
  // first non-ASCII byte needs the levels.
  const std::size_t n = std::min(a.size(), b.size());
  std::size_t i = 0;
  for (; i < n; ++i) {
    const auto ca = static_cast<unsigned char>(a[i]);
    const auto cb = static_cast<unsigned char>(b[i]);
    if ((ca | cb) >= 0x80) break;
    const char la = base::ascii_lower(static_cast<char>(ca));
    const char lb = base::ascii_lower(static_cast<char>(cb));
    if (la != lb) return la < lb ? Ordering::Less : Ordering::Greater;
  }
  if (i == n) return order_of(a.size(), b.size());
  return compare_text_levels(a.substr(i), b.substr(i));
}

Ordering compare_values(const Value& a, const Value& b) noexcept {
  const ValueKind ka = a.kind();
  const ValueKind kb = b.kind();
  if (ka == ValueKind::Empty && kb == ValueKind::Empty) return Ordering::Equal;
  if (ka == ValueKind::Empty || kb == ValueKind::Empty) {
    const bool a_empty = ka == ValueKind::Empty;
    const Value& other = a_empty ? b : a;
    Ordering o = Ordering::Equal;  // Empty against the other value, as 0, "" or FALSE
    switch (other.kind()) {
      case ValueKind::Number:
        o = compare_numbers(0.0, other.as_number());
        break;
      case ValueKind::Text:
        o = other.as_text().empty() ? Ordering::Equal : Ordering::Less;
        break;
      case ValueKind::Bool:
        o = other.as_bool() ? Ordering::Less : Ordering::Equal;
        break;
      default:
        o = order_of(kind_rank(ValueKind::Empty), kind_rank(other.kind()));
        break;
    }
    return a_empty ? o : static_cast<Ordering>(-static_cast<int>(o));
  }
  if (ka != kb) return order_of(kind_rank(ka), kind_rank(kb));
  switch (ka) {
    case ValueKind::Number:
      return compare_numbers(a.as_number(), b.as_number());
    case ValueKind::Text:
      return compare_text_ci(a.as_text(), b.as_text());
    case ValueKind::Bool:
      return order_of(a.as_bool(), b.as_bool());
    case ValueKind::Error:
      return order_of(error_order_number(a.as_error()), error_order_number(b.as_error()));
    case ValueKind::Empty:
    case ValueKind::Array:
      return Ordering::Equal;
  }
  return Ordering::Equal;
}

}  // namespace tabulorix::core

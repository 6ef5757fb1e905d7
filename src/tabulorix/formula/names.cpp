#include "tabulorix/formula/names.h"

#include <array>
#include <cstring>

#include "base/unicode.h"
#include "base/utf8.h"

namespace tabulorix::formula {

namespace {

// Whether every byte is below 0x80, eight bytes at a time (in 64-byte blocks for long texts).
bool all_ascii(std::string_view s) noexcept {
  constexpr std::uint64_t kHigh = 0x8080808080808080ull;
  const char* p = s.data();
  std::size_t n = s.size();
  while (n >= 64) {
    std::uint64_t acc = 0;
    for (int w = 0; w < 8; ++w) {
      std::uint64_t word;
      std::memcpy(&word, p + w * 8, 8);
      acc |= word;
    }
    if (acc & kHigh) return false;
    p += 64;
    n -= 64;
  }
  while (n >= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    if (word & kHigh) return false;
    p += 8;
    n -= 8;
  }
  for (; n > 0; --n, ++p) {
    if (static_cast<unsigned char>(*p) >= 0x80) return false;
  }
  return true;
}

struct Translation {
  std::string_view english;
  std::string_view spanish;
};

constexpr std::array<Translation, 15> kTranslations{{
    {"SUM", "SUMA"},
    {"AVERAGE", "PROMEDIO"},
    {"IF", "SI"},
    {"COUNT", "CONTAR"},
    {"SUMIF", "SUMAR.SI"},
    {"COUNTIF", "CONTAR.SI"},
    {"VLOOKUP", "BUSCARV"},
    {"TODAY", "HOY"},
    {"NPV", "VNA"},
    {"IRR", "TIR"},
    {"PMT", "PAGO"},
    {"PV", "VA"},
    {"FV", "VF"},
    {"TRUE", "VERDADERO"},
    {"FALSE", "FALSO"},
}};

// No table entry is longer than this, so longer names are passed through at once.
constexpr std::size_t kMaxTranslatedLength = 15;

}  // namespace

std::string fold_case(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      out += base::ascii_lower(static_cast<char>(b));
      ++i;
      continue;
    }
    const char32_t c = base::utf8_next(text, i);
    // Per-character full lower case: only U+0130 maps to more than one character.
    if (c == 0x0130) {
      out += "i\u0307";
      continue;
    }
    const char32_t lower = base::char_to_lower(c);
    switch (lower) {
      case 0x00DF:
        out += "ss";
        break;  // ß, also from capital ẞ
      case 0x017F:
        out += 's';
        break;  // ſ
      case 0x03C2:
        base::utf8_append(out, 0x03C3);
        break;  // ς → σ
      default:
        base::utf8_append(out, lower);
        break;
    }
  }
  return out;
}

bool text_eq_ignore_case(std::string_view a, std::string_view b) {
  if (all_ascii(a) && all_ascii(b)) return base::ascii_eq_ignore_case(a, b);
  if (a == b) return true;
  return fold_case(a) == fold_case(b);
}

std::string localize_function_name(bool on, std::string_view name) {
  if (on && name.size() <= kMaxTranslatedLength) {
    for (const Translation& t : kTranslations) {
      if (base::ascii_eq_ignore_case(name, t.english)) return std::string(t.spanish);
    }
  }
  return std::string(name);
}

std::string delocalize_function_name(bool on, std::string_view name) {
  if (on && name.size() <= kMaxTranslatedLength) {
    for (const Translation& t : kTranslations) {
      if (base::ascii_eq_ignore_case(name, t.spanish)) return std::string(t.english);
    }
  }
  return std::string(name);
}

std::uint8_t parse_bool_literal(std::string_view word) noexcept {
  if (base::ascii_eq_ignore_case(word, "FALSO")) return 0;
  if (base::ascii_eq_ignore_case(word, "VERDADERO")) return 1;
  return 2;
}

void NameScope::push(std::string_view name) {
  std::string folded = fold_case(name);
  ++counts_[folded];
  stack_.push_back(std::move(folded));
}

bool NameScope::lookup(std::string_view name) const { return counts_.contains(fold_case(name)); }

void NameScope::truncate(std::size_t depth) {
  while (stack_.size() > depth) {
    auto it = counts_.find(stack_.back());
    if (it != counts_.end() && --it->second == 0) counts_.erase(it);
    stack_.pop_back();
  }
}

}  // namespace tabulorix::formula

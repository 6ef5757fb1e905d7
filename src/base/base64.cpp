#include "base/base64.h"

#include <array>
#include <cstring>

namespace base {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int base64_value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

// Two output characters per lookup: the characters of every 12-bit value.
constexpr std::array<char, 8192> kPairs = [] {
  std::array<char, 8192> t{};
  for (int v = 0; v < 4096; ++v) {
    t[2 * v] = kAlphabet[v >> 6];
    t[2 * v + 1] = kAlphabet[v & 63];
  }
  return t;
}();

std::string encode_base64(std::span<const std::uint8_t> bytes) {
  std::string out;
  const std::uint8_t* p = bytes.data();
  std::size_t i = 0;
  const std::size_t size = (bytes.size() + 2) / 3 * 4;
  // The length is returned explicitly: this library version hands the callback its capacity.
  out.resize_and_overwrite(size, [&](char* o, std::size_t) {
    for (; i + 3 <= bytes.size(); i += 3, o += 4) {
      const std::uint32_t v =
          (std::uint32_t(p[i]) << 16) | (std::uint32_t(p[i + 1]) << 8) | p[i + 2];
      std::memcpy(o, &kPairs[2 * (v >> 12)], 2);
      std::memcpy(o + 2, &kPairs[2 * (v & 0xFFF)], 2);
    }
    return size;
  });
  char* o = out.data() + i / 3 * 4;
  const std::size_t rest = bytes.size() - i;
  if (rest == 1) {
    const std::uint32_t v = std::uint32_t(p[i]) << 16;
    o[0] = kAlphabet[v >> 18];
    o[1] = kAlphabet[(v >> 12) & 63];
    o[2] = '=';
    o[3] = '=';
  } else if (rest == 2) {
    const std::uint32_t v = (std::uint32_t(p[i]) << 16) | (std::uint32_t(p[i + 1]) << 8);
    o[0] = kAlphabet[v >> 18];
    o[1] = kAlphabet[(v >> 12) & 63];
    o[2] = kAlphabet[(v >> 6) & 63];
    o[3] = '=';
  }
  return out;
}

namespace {

constexpr std::uint8_t kSkip = 64;
constexpr std::uint8_t kBad = 255;

// Each byte's six-bit value; kSkip for white space and "=", kBad outside the alphabet.
constexpr std::array<std::uint8_t, 256> kDecode = [] {
  std::array<std::uint8_t, 256> t{};
  t.fill(kBad);
  for (int k = 0; k < 64; ++k) t[static_cast<unsigned char>(kAlphabet[k])] = std::uint8_t(k);
  for (const char c : {' ', '\t', '\n', '\f', '\r', '='}) t[static_cast<unsigned char>(c)] = kSkip;
  return t;
}();

}  // namespace

std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text) {
  std::vector<std::uint8_t> out(text.size() / 4 * 3 + 3);
  std::uint8_t* o = out.data();
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::uint32_t acc = 0;
  int bits = 0;
  std::size_t i = 0;
  while (i < n) {
    // Whole groups of four alphabet characters, the common case, three bytes at a time.
    if (bits == 0) {
      while (i + 4 <= n) {
        const std::uint32_t a = kDecode[p[i]], b = kDecode[p[i + 1]], c = kDecode[p[i + 2]],
                            d = kDecode[p[i + 3]];
        if ((a | b | c | d) >= kSkip) break;
        const std::uint32_t v = (a << 18) | (b << 12) | (c << 6) | d;
        o[0] = std::uint8_t(v >> 16);
        o[1] = std::uint8_t(v >> 8);
        o[2] = std::uint8_t(v);
        o += 3;
        i += 4;
      }
      if (i >= n) break;
    }
    const std::uint8_t v = kDecode[p[i++]];
    if (v == kSkip) continue;
    if (v == kBad) return std::nullopt;
    acc = (acc << 6) | v;
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      *o++ = static_cast<std::uint8_t>((acc >> bits) & 0xFF);
      acc &= (1u << bits) - 1;
    }
  }
  out.resize(static_cast<std::size_t>(o - out.data()));
  return out;
}

std::optional<std::vector<std::uint8_t>> decode_base64_strict(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::vector<std::uint8_t> out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t g = 0; g < text.size(); g += 4) {
    const bool last = g + 4 == text.size();
    int v[4];
    int pad = 0;
    for (int k = 0; k < 4; ++k) {
      char c = text[g + k];
      if (c == '=') {
        // Padding only at the end of the last group, at most two characters.
        if (!last || k < 2) return std::nullopt;
        ++pad;
        v[k] = 0;
        continue;
      }
      if (pad != 0) return std::nullopt;
      v[k] = base64_value(c);
      if (v[k] < 0) return std::nullopt;
    }
    std::uint32_t bits = std::uint32_t(v[0]) << 18 | std::uint32_t(v[1]) << 12 |
                         std::uint32_t(v[2]) << 6 | std::uint32_t(v[3]);
    if (pad == 2 && (bits & 0xFFFF) != 0) return std::nullopt;
    if (pad == 1 && (bits & 0xFF) != 0) return std::nullopt;
    out.push_back(std::uint8_t(bits >> 16));
    if (pad < 2) out.push_back(std::uint8_t(bits >> 8));
    if (pad < 1) out.push_back(std::uint8_t(bits));
  }
  return out;
}

std::optional<std::vector<std::uint8_t>> decode_base64_data_url(std::string_view text) {
  const std::size_t comma = text.find(',');
  if (comma != std::string_view::npos && comma >= 5 && text.starts_with("data:"))
    text.remove_prefix(comma + 1);
  return decode_base64(text);
}

}  // namespace base

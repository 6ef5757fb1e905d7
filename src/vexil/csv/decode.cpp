#include "vexil/csv/decode.h"

#include <string_view>

#include "base/utf8.h"

namespace vexil::csv {
namespace {

// Bytes 0x80..0xFF. The five bytes the code page leaves undefined map to the C1 controls of the
// same number, as browsers decode them.
constexpr char16_t kWindows1252[128] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  //
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  //
    0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7,  //
    0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF,  //
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7,  //
    0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF,  //
    0x00C0, 0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7,  //
    0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF,  //
    0x00D0, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D7,  //
    0x00D8, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00DF,  //
    0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7,  //
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF,  //
    0x00F0, 0x00F1, 0x00F2, 0x00F3, 0x00F4, 0x00F5, 0x00F6, 0x00F7,  //
    0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x00FD, 0x00FE, 0x00FF,
};

constexpr char16_t kWindows1256[128] = {
    0x20AC, 0x067E, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  //
    0x02C6, 0x2030, 0x0679, 0x2039, 0x0152, 0x0686, 0x0698, 0x0688,  //
    0x06AF, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  //
    0x06A9, 0x2122, 0x0691, 0x203A, 0x0153, 0x200C, 0x200D, 0x06BA,  //
    0x00A0, 0x060C, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7,  //
    0x00A8, 0x00A9, 0x06BE, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF,  //
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7,  //
    0x00B8, 0x00B9, 0x061B, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x061F,  //
    0x06C1, 0x0621, 0x0622, 0x0623, 0x0624, 0x0625, 0x0626, 0x0627,  //
    0x0628, 0x0629, 0x062A, 0x062B, 0x062C, 0x062D, 0x062E, 0x062F,  //
    0x0630, 0x0631, 0x0632, 0x0633, 0x0634, 0x0635, 0x0636, 0x00D7,  //
    0x0637, 0x0638, 0x0639, 0x063A, 0x0640, 0x0641, 0x0642, 0x0643,  //
    0x00E0, 0x0644, 0x00E2, 0x0645, 0x0646, 0x0647, 0x0648, 0x00E7,  //
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x0649, 0x064A, 0x00EE, 0x00EF,  //
    0x064B, 0x064C, 0x064D, 0x064E, 0x00F4, 0x064F, 0x0650, 0x00F7,  //
    0x0651, 0x00F9, 0x0652, 0x00FB, 0x00FC, 0x200E, 0x200F, 0x06D2,
};

enum class ByteClass : std::uint8_t { Ignored, ArabicLetter, ArabicMark, SharedLatin };

constexpr ByteClass class_of(std::uint8_t b) noexcept {
  switch (b) {
    case 0x81:
    case 0x8A:
    case 0x8D:
    case 0x8E:
    case 0x8F:
    case 0x90:
    case 0x98:
    case 0x9A:
    case 0x9F:
    case 0xA1:
    case 0xD8:
    case 0xD9:
    case 0xDA:
    case 0xDB:
    case 0xDD:
    case 0xDE:
    case 0xDF:
    case 0xE1:
    case 0xE3:
    case 0xE4:
    case 0xE5:
    case 0xE6:
    case 0xEC:
    case 0xED:
    case 0xFF:
    case 0xAA:
    case 0xBA:
      return ByteClass::ArabicLetter;
    case 0xDC:
    case 0xF0:
    case 0xF1:
    case 0xF2:
    case 0xF3:
    case 0xF5:
    case 0xF6:
    case 0xF8:
    case 0xFA:
      return ByteClass::ArabicMark;
    case 0xE0:
    case 0xE2:
    case 0xE7:
    case 0xE8:
    case 0xE9:
    case 0xEA:
    case 0xEB:
    case 0xEE:
    case 0xEF:
    case 0xF4:
    case 0xF9:
    case 0xFB:
    case 0xFC:
      return ByteClass::SharedLatin;
    default:
      return b >= 0xBF && b <= 0xD6 ? ByteClass::ArabicLetter : ByteClass::Ignored;
  }
}

constexpr bool is_ascii_letter(std::uint8_t b) noexcept {
  return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
}

bool looks_arabic(std::span<const std::uint8_t> bytes) noexcept {
  std::uint64_t letters = 0, counted = 0, touching = 0, pairs = 0;
  const std::size_t n = bytes.size();
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t b = bytes[i];
    if (b < 0x80) continue;
    const bool has_before = i > 0;
    const bool has_after = i + 1 < n;
    switch (class_of(b)) {
      case ByteClass::ArabicLetter:
        // A masculine ordinal or feminine indicator after a digit is western text.
        if ((b == 0xAA || b == 0xBA) && has_before && bytes[i - 1] >= '0' && bytes[i - 1] <= '9')
          break;
        ++letters;
        ++counted;
        if ((has_before && is_ascii_letter(bytes[i - 1])) ||
            (has_after && is_ascii_letter(bytes[i + 1])))
          ++touching;
        break;
      case ByteClass::ArabicMark:
        ++counted;
        break;
      case ByteClass::SharedLatin:
        if ((has_before && bytes[i - 1] >= 0x80) || (has_after && bytes[i + 1] >= 0x80)) ++pairs;
        break;
      case ByteClass::Ignored:
        break;
    }
  }
  return letters >= 2 && 10 * letters >= 9 * counted && 10 * touching <= 3 * letters &&
         20 * pairs <= letters;
}

std::string decode_utf16(std::span<const std::uint8_t> bytes, bool little_endian) {
  const std::size_t units = bytes.size() / 2;
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 2);
  auto unit_at = [&](std::size_t k) -> char16_t {
    const std::uint8_t a = bytes[2 * k], b = bytes[2 * k + 1];
    return little_endian ? char16_t(a | (b << 8)) : char16_t((a << 8) | b);
  };
  for (std::size_t k = 0; k < units; ++k) {
    const char16_t u = unit_at(k);
    if (u < 0xD800 || u > 0xDFFF) {
      base::utf8_append(out, u);
    } else if (u <= 0xDBFF && k + 1 < units) {
      const char16_t low = unit_at(k + 1);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        base::utf8_append(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (low - 0xDC00));
        ++k;
      } else {
        base::utf8_append(out, base::kReplacementChar);
      }
    } else {
      base::utf8_append(out, base::kReplacementChar);
    }
  }
  return out;
}

}  // namespace

char32_t windows_1252_char(std::uint8_t byte) noexcept {
  return byte < 0x80 ? byte : kWindows1252[byte - 0x80];
}
char32_t windows_1256_char(std::uint8_t byte) noexcept {
  return byte < 0x80 ? byte : kWindows1256[byte - 0x80];
}

std::string decode_text_bytes(std::span<const std::uint8_t> bytes) {
  const std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
    return base::utf8_lossy(view.substr(3));
  if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE)
    return decode_utf16(bytes.subspan(2), true);
  if (bytes.size() >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF)
    return decode_utf16(bytes.subspan(2), false);
  if (base::utf8_is_valid(view)) return std::string(view);
  const char16_t* table = looks_arabic(bytes) ? kWindows1256 : kWindows1252;
  std::size_t size = 0;
  for (const std::uint8_t b : bytes)
    size += b < 0x80 ? 1 : base::utf8_encoded_length(table[b - 0x80]);
  std::string out;
  out.reserve(size);
  for (const std::uint8_t b : bytes) {
    if (b < 0x80)
      out.push_back(static_cast<char>(b));
    else
      base::utf8_append(out, table[b - 0x80]);
  }
  return out;
}

}  // namespace vexil::csv

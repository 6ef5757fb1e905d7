#pragma once
// The one decoder of delimited text: byte-order marks, UTF-8, and a byte-statistics guess between
// the Arabic and the western single-byte code pages for everything else. Never fails.

#include <cstdint>
#include <span>
#include <string>

namespace vexil::csv {

// UTF-8 text of the bytes: BOM-marked UTF-8 (ill-formed parts as U+FFFD) or UTF-16 (unpaired
// surrogates as U+FFFD, an odd last byte ignored); valid UTF-8 unchanged; otherwise each byte
// through Windows-1256 or Windows-1252 (web variant), whichever the byte statistics favour.
std::string decode_text_bytes(std::span<const std::uint8_t> bytes);

// The code points of bytes 0x80..0xFF in the two fallback code pages.
char32_t windows_1252_char(std::uint8_t byte) noexcept;
char32_t windows_1256_char(std::uint8_t byte) noexcept;

}  // namespace vexil::csv

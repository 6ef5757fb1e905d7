#pragma once
// Builds ZIP archives byte by byte for tests, including ones no honest writer produces:
// repeated names, sizes that lie, wrong CRCs, names in code page 437.

#include <zlib.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vexil::opc::testing {

inline std::span<const std::uint8_t> as_bytes(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}
inline std::string as_text(std::span<const std::uint8_t> b) {
  return {reinterpret_cast<const char*>(b.data()), b.size()};
}

inline std::string deflate_raw(std::string_view data, int level = 6) {
  z_stream zs{};
  deflateInit2(&zs, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&zs, data.size()) + 16, '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  zs.avail_in = static_cast<uInt>(data.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  deflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

inline std::uint32_t crc_of(std::string_view data) {
  return static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

struct RawEntry {
  std::string name;                       // raw name bytes
  std::string data;                       // uncompressed content
  std::uint16_t method = 0;               // 0 stored, 8 deflated here
  std::optional<std::uint64_t> declared;  // declared uncompressed size, when it should lie
  std::optional<std::uint32_t> crc;       // stored CRC, when it should be wrong
  std::optional<std::string> payload;     // stored bytes, when they should not be `data` packed
};

inline void put(std::string& out, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
}

inline RawEntry entry(std::string name, std::string data, std::uint16_t method = 0) {
  RawEntry e;
  e.name = std::move(name);
  e.data = std::move(data);
  e.method = method;
  return e;
}
inline RawEntry declaring(RawEntry e, std::uint64_t declared) {
  e.declared = declared;
  return e;
}
inline RawEntry with_crc(RawEntry e, std::uint32_t crc) {
  e.crc = crc;
  return e;
}

// Local headers and data, then the central directory and a classic end record.
inline std::string build_zip(const std::vector<RawEntry>& entries) {
  std::string out;
  std::string dir;
  for (const auto& e : entries) {
    const std::string payload = e.payload       ? *e.payload
                                : e.method == 8 ? deflate_raw(e.data)
                                                : e.data;
    const std::uint32_t crc = e.crc.value_or(crc_of(e.data));
    const std::uint64_t declared = e.declared.value_or(e.data.size());
    const std::uint64_t offset = out.size();
    put(out, 0x04034b50, 4);
    put(out, 20, 2);
    put(out, 0, 2);
    put(out, e.method, 2);
    put(out, 0, 4);
    put(out, crc, 4);
    put(out, payload.size(), 4);
    put(out, declared, 4);
    put(out, e.name.size(), 2);
    put(out, 0, 2);
    out += e.name;
    out += payload;

    put(dir, 0x02014b50, 4);
    put(dir, 20, 2);
    put(dir, 20, 2);
    put(dir, 0, 2);
    put(dir, e.method, 2);
    put(dir, 0, 4);
    put(dir, crc, 4);
    put(dir, payload.size(), 4);
    put(dir, declared, 4);
    put(dir, e.name.size(), 2);
    put(dir, 0, 2);
    put(dir, 0, 2);
    put(dir, 0, 2);
    put(dir, 0, 2);
    put(dir, 0, 4);
    put(dir, offset, 4);
    dir += e.name;
  }
  const std::uint64_t dir_offset = out.size();
  out += dir;
  put(out, 0x06054b50, 4);
  put(out, 0, 2);
  put(out, 0, 2);
  put(out, entries.size(), 2);
  put(out, entries.size(), 2);
  put(out, dir.size(), 4);
  put(out, dir_offset, 4);
  put(out, 0, 2);
  return out;
}

}  // namespace vexil::opc::testing

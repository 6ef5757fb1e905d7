// Saving a package: archive writing of 200 MB of worksheet-like XML at level 6 (MB/s in the
// bytes_per_second counter), and reading it back through the package reader. The writer deflates
// entries of this size with libdeflate; the raw deflate of one part by zlib and by libdeflate,
// both at level 6, shows the two compressors side by side (zlib still serves entries over
// 256 MiB).
#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "vexil/opc/archive_writer.h"
#include "vexil/opc/read.h"

namespace {

constexpr std::size_t kXmlBytes = 200'000'000;
constexpr std::size_t kParts = 4;

// Rows of numbers, formulas and shared-string indexes: compresses like a real worksheet.
const std::string& worksheet_xml() {
  static const std::string xml = [] {
    std::string s = "<worksheet><sheetData>";
    s.reserve(kXmlBytes / kParts + 256);
    std::uint32_t x = 12345;
    for (std::uint32_t row = 1; s.size() < kXmlBytes / kParts; ++row) {
      s += "<row r=\"" + std::to_string(row) + "\">";
      for (char col = 'A'; col <= 'H'; ++col) {
        x = x * 1103515245u + 12345u;
        s += "<c r=\"";
        s += col;
        s += std::to_string(row) + "\"";
        if (col == 'H')
          s += "><f>SUM(A" + std::to_string(row) + ":G" + std::to_string(row) + ")</f></c>";
        else if (col == 'B')
          s += " t=\"s\"><v>" + std::to_string(x % 5000) + "</v></c>";
        else
          s += "><v>" + std::to_string((x >> 8) % 100000) + "." + std::to_string(x % 97) +
               "</v></c>";
      }
      s += "</row>";
    }
    s += "</sheetData></worksheet>";
    return s;
  }();
  return xml;
}

std::span<const std::uint8_t> as_bytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

std::vector<std::uint8_t> write_package() {
  vexil::opc::ArchiveWriter writer;
  for (std::size_t i = 0; i < kParts; ++i)
    (void)vexil::opc::archive_add_entry(writer,
                                        "xl/worksheets/sheet" + std::to_string(i + 1) + ".xml",
                                        as_bytes(worksheet_xml()), vexil::opc::kDeflateDefault, 6);
  return *vexil::opc::archive_finish(std::move(writer));
}

void BM_ArchiveWriteLevel6(benchmark::State& state) {
  std::size_t archive_size = 0;
  for (auto _ : state) {
    auto bytes = write_package();
    archive_size = bytes.size();
    benchmark::DoNotOptimize(bytes.data());
  }
  state.SetBytesProcessed(
      static_cast<std::int64_t>(state.iterations() * kParts * worksheet_xml().size()));
  state.counters["ratio"] = static_cast<double>(kParts * worksheet_xml().size()) / archive_size;
}
BENCHMARK(BM_ArchiveWriteLevel6)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_PackageReadAllParts(benchmark::State& state) {
  const auto archive = write_package();
  for (auto _ : state) {
    auto package = vexil::opc::opc_open_package(archive, vexil::opc::kDefaultPackageLimits);
    for (std::size_t i = 0; i < kParts; ++i) {
      auto part = vexil::opc::opc_read_part(*package,
                                            "xl/worksheets/sheet" + std::to_string(i + 1) + ".xml",
                                            vexil::opc::kDefaultPackageLimits.max_part_bytes);
      benchmark::DoNotOptimize(part);
    }
  }
  state.SetBytesProcessed(
      static_cast<std::int64_t>(state.iterations() * kParts * worksheet_xml().size()));
}
BENCHMARK(BM_PackageReadAllParts)->Unit(benchmark::kMillisecond)->Iterations(2);

// 60,000 small stored entries opened and each read by name. Arg 0: ASCII names; arg 1: names in
// code page 437 (not UTF-8), found through their decoded form. Both must cost the same per
// entry: a lookup that scans the entries grows with the square of their number.
void BM_PackageManyEntries(benchmark::State& state) {
  constexpr int kEntries = 60'000;
  const bool cp437 = state.range(0) != 0;
  std::vector<std::string> names;
  vexil::opc::ArchiveWriter writer;
  for (int i = 0; i < kEntries; ++i) {
    names.push_back((cp437 ? "d\x81r/f\x82" : "dir/fi") + std::to_string(i) + ".xml");
    (void)vexil::opc::archive_add_entry(writer, names.back(), as_bytes(names.back()),
                                        vexil::opc::kStored, 0);
  }
  const auto archive = *vexil::opc::archive_finish(std::move(writer));
  std::vector<std::string> decoded;
  for (const auto& n : names) decoded.push_back(vexil::opc::decode_entry_name(n));
  for (auto _ : state) {
    auto package = vexil::opc::opc_open_package(archive, vexil::opc::kDefaultPackageLimits);
    if (!package) state.SkipWithError(vexil::opc::format_opc_error(package.error()).c_str());
    for (const auto& n : decoded) {
      auto part = vexil::opc::opc_read_part(*package, n, 1 << 20);
      if (!part || !*part) state.SkipWithError("an entry was not found");
      benchmark::DoNotOptimize(part);
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * archive.size()));
  state.counters["entries/s"] = benchmark::Counter(static_cast<double>(kEntries),
                                                   benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_PackageManyEntries)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_RawDeflateZlib6(benchmark::State& state) {
  const std::string& xml = worksheet_xml();
  std::vector<std::uint8_t> out;
  for (auto _ : state) {
    z_stream zs{};
    deflateInit2(&zs, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    out.resize(deflateBound(&zs, xml.size()));
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(xml.data()));
    zs.avail_in = static_cast<uInt>(xml.size());
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(out.size());
    deflate(&zs, Z_FINISH);
    deflateEnd(&zs);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * xml.size()));
}
BENCHMARK(BM_RawDeflateZlib6)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_RawDeflateLibdeflate6(benchmark::State& state) {
  const std::string& xml = worksheet_xml();
  libdeflate_compressor* c = libdeflate_alloc_compressor(6);
  std::vector<std::uint8_t> out(libdeflate_deflate_compress_bound(c, xml.size()));
  std::size_t n = 0;
  for (auto _ : state) {
    n = libdeflate_deflate_compress(c, xml.data(), xml.size(), out.data(), out.size());
    benchmark::DoNotOptimize(out.data());
  }
  libdeflate_free_compressor(c);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * xml.size()));
  state.counters["ratio"] = static_cast<double>(xml.size()) / static_cast<double>(n);
}
BENCHMARK(BM_RawDeflateLibdeflate6)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

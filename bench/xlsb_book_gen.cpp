// Writes the binary workbook of the read benchmarks to a file, for the peer comparison of
// bench/import_peers.sh.
//   xlsb_book_gen OUT.xlsb
#include <cstdio>

#include "xlsb_book.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: xlsb_book_gen OUT.xlsb\n");
    return 2;
  }
  const std::vector<std::uint8_t> bytes = bench::generate_package();
  std::FILE* f = std::fopen(argv[1], "wb");
  if (!f) {
    std::perror(argv[1]);
    return 1;
  }
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok ? 0 : 1;
}

// Writes the committed binary workbook fixtures with the test record writer:
//   make_xlsb_fixtures DIR   ->  DIR/features.xlsb
// tests/data/xlsb/check_with_libreoffice.sh converts them with an independent reader.

#include <cstdio>
#include <string>

#include "vexil/xlsx/tests/xlsb/fixtures.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_xlsb_fixtures DIR\n");
    return 2;
  }
  const std::string path = std::string(argv[1]) + "/features.xlsb";
  const auto bytes = vexil::xlsx::testing::features_package().zip();
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 1;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok ? 0 : 1;
}

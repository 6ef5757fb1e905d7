#pragma once
// Parses test snippets the way package parts are parsed.

#include <gtest/gtest.h>

#include <string_view>

#include "tabulorix/xlsx/read/part_xml.h"

namespace tabulorix::xlsx::testing {

inline XlsxElement style_xml(std::string_view text) {
  auto root = xlsx_parse_xml(text);
  if (!root) {
    ADD_FAILURE() << "snippet does not parse: " << vexil::xlsx::format_xlsx_error(root.error())
                  << "\n"
                  << text;
    XlsxElement broken;
    broken.name = "broken";
    return broken;
  }
  return std::move(*root);
}

}  // namespace tabulorix::xlsx::testing

#include <cstdio>
#include <string>

#include "tabulorix/model/color.h"

namespace tabulorix::xlsx::testing {

// "auto", "rgb:112233", "theme:3:-250": readable in failure messages.
inline std::string color_text(const model::Color& c) {
  char buf[40];
  switch (c.kind) {
    case model::Color::Kind::Auto:
      return "auto";
    case model::Color::Kind::Rgb:
      std::snprintf(buf, sizeof buf, "rgb:%06X", c.rgb);
      return buf;
    default:
      std::snprintf(buf, sizeof buf, "theme:%u:%d", unsigned(c.theme), int(c.tint));
      return buf;
  }
}

}  // namespace tabulorix::xlsx::testing

#include <fstream>
#include <sstream>

namespace tabulorix::xlsx::testing {

// A fixture file of the test data folder as text.
inline std::string style_fixture(std::string_view name) {
  std::ifstream in(std::string(TBX_TEST_DATA) + "/" + std::string(name), std::ios::binary);
  EXPECT_TRUE(in) << "missing fixture " << name;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace tabulorix::xlsx::testing

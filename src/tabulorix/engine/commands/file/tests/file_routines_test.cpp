#include "tabulorix/engine/commands/file/file_routines.h"

#include <gtest/gtest.h>

#include "tabulorix/model/sheet_access.h"

namespace tabulorix::engine {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes png_header(std::uint32_t w, std::uint32_t h) {
  Bytes b = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  for (std::uint32_t v : {w, h})
    for (int s = 24; s >= 0; s -= 8) b.push_back(std::uint8_t(v >> s));
  return b;
}

TEST(FileRoutines, ImageSize) {
  using Size = std::optional<std::pair<std::uint32_t, std::uint32_t>>;
  Bytes png = png_header(640, 480);
  EXPECT_EQ(image_size(png), Size({640, 480}));
  EXPECT_EQ(image_size(std::span(png).first(23)), std::nullopt);
  // A Huffman table segment (C4) before a progressive frame (C2) of 300 x 200.
  Bytes jpeg = {0xFF, 0xD8, 0xFF, 0xC4, 0x00, 0x04, 0xAA, 0xBB, 0xFF, 0xC2, 0x00,
                0x11, 0x08, 0x00, 0xC8, 0x01, 0x2C, 0x03, 0x00, 0x00, 0x00, 0x00};
  EXPECT_EQ(image_size(jpeg), Size({300, 200}));
  Bytes no_frame = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x04, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(image_size(no_frame), std::nullopt);
  Bytes gif = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0};
  EXPECT_EQ(image_size(gif), std::nullopt);
  Bytes zero_length = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x00, 0xFF, 0xE0, 0x00, 0x00, 0, 0, 0, 0};
  EXPECT_EQ(image_size(zero_length), std::nullopt);
}

TEST(FileRoutines, Base64Fields) {
  base::json::Reader null_reader("null");
  auto absent = read_base64_field(null_reader);
  ASSERT_TRUE(absent);
  EXPECT_FALSE(absent->has_value());
  base::json::Reader text_reader("\"AAEC\\n/w==\"");
  auto bytes = read_base64_field(text_reader);
  ASSERT_TRUE(bytes && *bytes);
  EXPECT_EQ(**bytes, (Bytes{0, 1, 2, 0xFF}));
  base::json::Reader bad("\"AA*B\"");
  auto err = read_base64_field(bad);
  ASSERT_FALSE(err);
  EXPECT_NE(err.error().message.find("invalid base64"), std::string::npos);
  EXPECT_EQ(base64_field_to_value(Bytes{0, 1, 2, 0xFF}), base::json::Value("AAEC/w=="));
  EXPECT_TRUE(base64_field_to_value(std::nullopt).is_null());
}

TEST(FileRoutines, MessagesAndHtml) {
  EXPECT_EQ(password_error_message("a.xlsx", WrongPassword{}).text,
            "The password is incorrect. Check that Caps Lock is off and try again.");
  EXPECT_EQ(password_error_message("a.xlsx", UnsupportedEncryption{"RC4 CryptoAPI"}).text,
            "'a.xlsx' uses RC4 CryptoAPI encryption, which Tabulorix can't open yet. Remove the "
            "password in the program that made the file and try again.");
  EXPECT_EQ(csv_size_error(50ull << 20, "x"),
            "the CSV would be x, over the limit of 50 MiB; export a smaller range");
  EXPECT_NE(csv_size_error((50ull << 20) - 1, "x").find("of 49 MiB"), std::string::npos);

  std::string buffer(kMaxCellTextBytes - 1, 'a');
  CappedCellWriter w = capped_cell_writer(buffer);
  EXPECT_FALSE(w.write_char(U'\u00E9'));
  EXPECT_TRUE(w.write_text("b"));
  EXPECT_FALSE(w.write_char('c'));
  EXPECT_EQ(buffer.size(), kMaxCellTextBytes);
}

}  // namespace
}  // namespace tabulorix::engine

#pragma once
// Small routines the picture, file and export commands share: a picture's pixel size from its
// first bytes, binary fields as Base64 JSON text, the texts of password and CSV-size failures,
// and the HTML export's capped cell buffer.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/json/reader.h"
#include "base/json/value.h"
#include "base/json/writer.h"
#include "tabulorix/engine/command_types.h"
#include "tabulorix/model/sheet.h"

namespace tabulorix::engine {

// (width, height) of a PNG or JPEG; none for anything else or data too short to tell.
std::optional<std::pair<std::uint32_t, std::uint32_t>> image_size(
    std::span<const std::uint8_t> bytes);

// null reads as absent; text that is not Base64 is the reader error "invalid base64".
std::expected<std::optional<std::vector<std::uint8_t>>, base::json::JsonError> read_base64_field(
    base::json::Reader& reader);
base::json::Value base64_field_to_value(const std::optional<std::vector<std::uint8_t>>& bytes);
void write_base64_field(const std::optional<std::vector<std::uint8_t>>& bytes,
                        base::json::Writer& writer);

struct WrongPassword {};
struct UnsupportedEncryption {
  std::string method;
};
struct DamagedEncryptedFile {
  std::string detail;
};
using DecryptFailure = std::variant<WrongPassword, UnsupportedEncryption, DamagedEncryptedFile>;
CommandError password_error_message(std::string_view file_name, const DecryptFailure& failure);

// The CSV writer's "too large" text: the limit in whole MiB, rounded down.
std::string csv_size_error(std::uint64_t limit_bytes, std::string_view description);

// One cell's text in the HTML export never grows past this.
inline constexpr std::size_t kMaxCellTextBytes = 4'194'304;

class CappedCellWriter {
 public:
  explicit CappedCellWriter(std::string& buffer) : buffer_(buffer) {}
  // False, appending nothing, when the buffer would pass kMaxCellTextBytes.
  bool write_char(char32_t c);
  bool write_text(std::string_view text);

 private:
  std::string& buffer_;
};
inline CappedCellWriter capped_cell_writer(std::string& buffer) { return CappedCellWriter(buffer); }

}  // namespace tabulorix::engine

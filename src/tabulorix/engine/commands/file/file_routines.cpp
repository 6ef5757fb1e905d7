#include "tabulorix/engine/commands/file/file_routines.h"

#include "base/base64.h"
#include "base/utf8.h"
#include "tabulorix/model/sheet_access.h"

namespace tabulorix::engine {

namespace {

std::uint32_t be32(std::span<const std::uint8_t> b, std::size_t i) {
  return (std::uint32_t(b[i]) << 24) | (std::uint32_t(b[i + 1]) << 16) |
         (std::uint32_t(b[i + 2]) << 8) | b[i + 3];
}

std::uint32_t be16(std::span<const std::uint8_t> b, std::size_t i) {
  return (std::uint32_t(b[i]) << 8) | b[i + 1];
}

bool start_of_frame(std::uint8_t m) {
  return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
}

}  // namespace

std::optional<std::pair<std::uint32_t, std::uint32_t>> image_size(std::span<const std::uint8_t> b) {
  if (b.size() < 2) return std::nullopt;
  if (b.size() >= 4 && b[0] == 0x89 && b[1] == 0x50 && b[2] == 0x4E && b[3] == 0x47) {
    if (b.size() < 24) return std::nullopt;
    return std::make_pair(be32(b, 16), be32(b, 20));
  }
  if (b[0] == 0xFF && b[1] == 0xD8) {
    std::size_t i = 2;
    while (i + 9 < b.size()) {
      if (b[i] != 0xFF) {
        ++i;
        continue;
      }
      const std::uint8_t m = b[i + 1];
      if (start_of_frame(m)) return std::make_pair(be16(b, i + 7), be16(b, i + 5));
      // Segment lengths are at most 65,535, so the position cannot overflow.
      i += be16(b, i + 2) + 2;
    }
    return std::nullopt;
  }
  return std::nullopt;
}

std::expected<std::optional<std::vector<std::uint8_t>>, base::json::JsonError> read_base64_field(
    base::json::Reader& reader) {
  auto null = reader.take_null();
  if (!null) return std::unexpected(null.error());
  if (*null) return std::optional<std::vector<std::uint8_t>>();
  auto text = reader.read_string();
  if (!text) return std::unexpected(text.error());
  auto bytes = base::decode_base64(*text);
  if (!bytes) return std::unexpected(reader.error("invalid base64"));
  return std::optional<std::vector<std::uint8_t>>(std::move(*bytes));
}

base::json::Value base64_field_to_value(const std::optional<std::vector<std::uint8_t>>& bytes) {
  if (!bytes) return base::json::Value();
  return base::json::Value(base::encode_base64(*bytes));
}

void write_base64_field(const std::optional<std::vector<std::uint8_t>>& bytes,
                        base::json::Writer& writer) {
  if (!bytes)
    writer.null();
  else
    writer.string(base::encode_base64(*bytes));
}

CommandError password_error_message(std::string_view file_name, const DecryptFailure& failure) {
  if (std::holds_alternative<WrongPassword>(failure))
    return CommandError::message(
        "The password is incorrect. Check that Caps Lock is off and try again.");
  if (const auto* u = std::get_if<UnsupportedEncryption>(&failure))
    return CommandError::message("'" + std::string(file_name) + "' uses " + u->method +
                                 " encryption, which Tabulorix can't open yet. Remove the "
                                 "password in the program that made the file and try again.");
  const auto& d = std::get<DamagedEncryptedFile>(failure);
  return CommandError::message("We can't open '" + std::string(file_name) +
                               "': the encrypted file is damaged (" + d.detail + ").");
}

std::string csv_size_error(std::uint64_t limit_bytes, std::string_view description) {
  return "the CSV would be " + std::string(description) + ", over the limit of " +
         std::to_string(limit_bytes / 1'048'576) + " MiB; export a smaller range";
}

bool CappedCellWriter::write_char(char32_t c) {
  const std::size_t n = base::utf8_encoded_length(c);
  if (buffer_.size() + n > kMaxCellTextBytes) return false;
  base::utf8_append(buffer_, c);
  return true;
}

bool CappedCellWriter::write_text(std::string_view text) {
  for (std::size_t i = 0; i < text.size();)
    if (!write_char(base::utf8_next(text, i))) return false;
  return true;
}

}  // namespace tabulorix::engine

#pragma once
// The formula lexer: splits formula text (without its leading "=") into tokens whose byte spans
// tile the text, ending with Eof at the text's length. It looks nothing up and accepts every word.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tabulorix/core/value.h"

namespace tabulorix::formula {

// A failure of the lexer or the parser: a message (lower case, no final period) and the byte
// offset into the formula text without its leading "=".
struct FormulaParseError {
  std::string message;
  std::size_t position = 0;

  // The text shown to users: the message alone.
  std::string_view display() const noexcept { return message; }
  friend bool operator==(const FormulaParseError&, const FormulaParseError&) = default;
};

// Token kinds in code order.
enum class TokenKind : std::uint8_t {
  Number,
  Text,
  Bool,
  Error,
  Word,
  Sheet,
  Func,
  Struct,
  Op,
  LParen,
  RParen,
  LBrace,
  RBrace,
  Comma,
  Semicolon,
  Colon,
  Trim,
  Space,
  Eof,
};

enum class TrimKind : std::uint8_t { Leading, Trailing, All };

// One token with its payload and its byte span [start, end). Which payload fields are used
// depends on the kind: Number `number`; Bool `boolean`; Error `error`; Trim `trim`; Text, Word,
// Func, Struct and Op `text`; Sheet `text` (first sheet) and `last_sheet`.
struct FormulaToken {
  TokenKind kind = TokenKind::Eof;
  bool boolean = false;
  TrimKind trim = TrimKind::Leading;
  core::ErrorKind error = core::ErrorKind::Null;
  double number = 0;
  std::string text;
  std::optional<std::string> last_sheet;
  std::size_t start = 0;
  std::size_t end = 0;

  // Same kind and payload; spans are not compared.
  friend bool operator==(const FormulaToken& a, const FormulaToken& b) noexcept;
};

// The description parser messages use: `Word("abc")`, `Op("+")`, `Number(2.0)`,
// `Sheet("Jan", Some("Mar"))`, "`)`", "`,`", "end of formula".
std::string describe_token(const FormulaToken& token);

// Splits `text` (no leading "="); `localized` selects "," as decimal point, ";" between arguments
// and "\" between array columns.
std::expected<std::vector<FormulaToken>, FormulaParseError> tokenize_formula(
    std::string_view text, bool localized = false);

}  // namespace tabulorix::formula

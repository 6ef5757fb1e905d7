#pragma once
// The lexer's working form of a token, which the parser reads directly: payload texts are views
// into the formula text, so lexing allocates nothing but the token list. tokenize_formula turns
// these into FormulaTokens.

#include <cstddef>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "tabulorix/formula/lexer.h"

namespace tabulorix::formula::detail {

struct LexToken {
  TokenKind kind = TokenKind::Eof;
  bool boolean = false;
  TrimKind trim = TrimKind::Leading;
  core::ErrorKind error = core::ErrorKind::Null;
  // Text and quoted Sheet tokens: `text` and `last` still hold doubled quotes ("" or '').
  bool escaped = false;
  bool has_last = false;
  double number = 0;
  // Text: between the quotes; Sheet: the first sheet; Word, Func, Struct, Op: as written.
  std::string_view text;
  // Sheet: the last sheet when `has_last`.
  std::string_view last;
  std::size_t start = 0;
  std::size_t end = 0;
};

// An optional "$", then: 1-3 letters; or 1-3 letters, an optional "$" and digits; or digits. A
// word that looks so keeps a "." before ":" apart from itself (the start of a trim operator).
bool looks_like_ref_part(std::string_view w) noexcept;

// `text` with every doubled `q` written once.
std::string undouble(std::string_view text, char q);

// The payload text of a Text or Sheet token without its escapes; other kinds as written.
inline std::string token_text(const LexToken& t) {
  return t.escaped ? undouble(t.text, t.kind == TokenKind::Text ? '"' : '\'') : std::string(t.text);
}
inline std::string token_last(const LexToken& t) {
  return t.escaped ? undouble(t.last, '\'') : std::string(t.last);
}

FormulaToken to_formula_token(const LexToken& t);

// The token list: room for the tokens of a typical formula inside the object, then a heap
// buffer. Appending stays inline in the lexer's loop (a general small vector did not).
class TokenList {
  static_assert(std::is_trivially_copyable_v<LexToken> &&
                std::is_trivially_destructible_v<LexToken>);

 public:
  TokenList() noexcept {}
  TokenList(const TokenList&) = delete;
  TokenList& operator=(const TokenList&) = delete;
  ~TokenList() {
    if (data_ != inline_.items) std::allocator<LexToken>().deallocate(data_, cap_);
  }

  [[gnu::always_inline]] LexToken& emplace_back() {
    if (size_ == cap_) [[unlikely]]
      grow();
    return *std::construct_at(data_ + size_++);
  }
  void clear() noexcept { size_ = 0; }
  // Keeps the first n tokens; n must not exceed size().
  void shrink_to(std::size_t n) noexcept { size_ = n; }

  std::size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  LexToken& operator[](std::size_t i) noexcept { return data_[i]; }
  const LexToken& operator[](std::size_t i) const noexcept { return data_[i]; }
  const LexToken& back() const noexcept { return data_[size_ - 1]; }
  const LexToken* begin() const noexcept { return data_; }
  const LexToken* end() const noexcept { return data_ + size_; }

 private:
  static constexpr std::size_t kInline = 64;

  // Tokens are trivially copyable, so the buffer is left uninitialized and copied bytewise.
  [[gnu::noinline]] void grow() {
    std::allocator<LexToken> alloc;
    LexToken* next = alloc.allocate(cap_ * 2);
    std::memcpy(static_cast<void*>(next), data_, size_ * sizeof(LexToken));
    if (data_ != inline_.items) alloc.deallocate(data_, cap_);
    data_ = next;
    cap_ *= 2;
  }

  // Left uninitialized: tokens come to life as they are appended.
  union Slots {
    Slots() noexcept {}
    LexToken items[kInline];
  } inline_;
  LexToken* data_ = inline_.items;
  std::size_t size_ = 0;
  std::size_t cap_ = kInline;
};

// Appends the tokens of `text` to `out` (cleared first), ending with Eof.
std::optional<FormulaParseError> lex_formula(std::string_view text, bool localized, TokenList& out);

}  // namespace tabulorix::formula::detail

#include "tabulorix/functions/text/text_regex.h"

#include <absl/container/flat_hash_map.h>
#include <re2/re2.h>
#include <unicode/uniset.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include "base/utf8.h"

namespace tabulorix::functions::text {

using core::ErrorKind;

namespace {

// The ranges of a Unicode set as the inside of an RE2 character class ("\x{30}-\x{39}..."), or
// of its complement. Surrogates never occur in UTF-8 text and are left out.
std::string class_ranges(const icu::UnicodeSet& source, bool complement) {
  icu::UnicodeSet set(source);
  if (complement) set.complement();
  set.remove(0xD800, 0xDFFF);
  std::string out;
  char buf[32];
  for (int32_t r = 0; r < set.getRangeCount(); ++r) {
    auto lo = static_cast<unsigned>(set.getRangeStart(r));
    auto hi = static_cast<unsigned>(set.getRangeEnd(r));
    int n = lo == hi ? std::snprintf(buf, sizeof buf, "\\x{%X}", lo)
                     : std::snprintf(buf, sizeof buf, "\\x{%X}-\\x{%X}", lo, hi);
    out.append(buf, static_cast<std::size_t>(n));
  }
  return out;
}

std::optional<icu::UnicodeSet> unicode_set(std::string_view icu_pattern) {
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeSet set(icu::UnicodeString::fromUTF8(icu::StringPiece(
                          icu_pattern.data(), static_cast<int32_t>(icu_pattern.size()))),
                      status);
  if (U_FAILURE(status)) return std::nullopt;
  return set;
}

// \d, \s and \w as Unicode defines them, with their complements, built once.
struct PerlClasses {
  std::string digit, not_digit, space, not_space, word, not_word;
};

const PerlClasses& perl_classes() {
  static const PerlClasses classes = [] {
    PerlClasses c;
    auto digit = unicode_set("[\\p{Nd}]");
    auto space = unicode_set("[\\p{White_Space}]");
    auto word = unicode_set("[\\p{Alphabetic}\\p{M}\\p{Nd}\\p{Pc}\\p{Join_Control}]");
    if (digit) c.digit = class_ranges(*digit, false), c.not_digit = class_ranges(*digit, true);
    if (space) c.space = class_ranges(*space, false), c.not_space = class_ranges(*space, true);
    if (word) c.word = class_ranges(*word, false), c.not_word = class_ranges(*word, true);
    return c;
  }();
  return classes;
}

bool is_hex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// One pass over the pattern: escapes and classes rewritten, group and flag syntax adapted,
// nesting of groups and repetitions measured.
class Translator {
 public:
  explicit Translator(std::string_view pattern) : p_(pattern) { frames_.push_back({}); }

  std::expected<std::string, ErrorKind> run() {
    while (i_ < p_.size() && ok_) {
      step();
      // Unicode classes expand to long range lists; a pattern whose translation outgrows the
      // memory RE2 may use could not compile anyway.
      if (out_.size() > kMaxTranslatedPatternBytes) refuse();
    }
    if (!ok_ || frames_.size() != 1) return std::unexpected(ErrorKind::Value);
    return std::move(out_);
  }

 private:
  struct Frame {
    int max_depth = 0;
    int last_atom = -1;  // nesting depth of the last atom, -1 when there is none to repeat
  };

  void refuse() { ok_ = false; }
  bool at(std::size_t k, char c) const { return k < p_.size() && p_[k] == c; }
  void atom(int depth = 0) {
    Frame& f = frames_.back();
    f.last_atom = depth;
    f.max_depth = std::max(f.max_depth, depth);
    after_quantifier_ = false;
  }
  void copy_char() {
    std::size_t start = i_;
    base::utf8_next(p_, i_);
    out_.append(p_.substr(start, i_ - start));
  }

  void step() {
    char c = p_[i_];
    switch (c) {
      case '\\':
        escape(false);
        return;
      case '[':
        char_class();
        atom();
        return;
      case '(':
        open_group();
        return;
      case ')':
        close_group();
        return;
      case '|':
        out_.push_back(c);
        ++i_;
        frames_.back().last_atom = -1;
        after_quantifier_ = false;
        return;
      case '*':
      case '+':
      case '?':
        out_.push_back(c);
        ++i_;
        // "?" right after a quantifier makes it lazy; it repeats nothing.
        if (c == '?' && after_quantifier_) {
          after_quantifier_ = false;
          return;
        }
        quantifier();
        return;
      case '{':
        if (std::size_t end = counted_repetition_end(); end != 0) {
          out_.append(p_.substr(i_, end - i_));
          i_ = end;
          quantifier();
          return;
        }
        copy_char();
        atom();
        return;
      case '^':
      case '$':
        copy_char();
        after_quantifier_ = false;
        return;
      default:
        copy_char();
        atom();
        return;
    }
  }

  void quantifier() {
    Frame& f = frames_.back();
    if (f.last_atom >= 0) {
      ++f.last_atom;
      f.max_depth = std::max(f.max_depth, f.last_atom);
      if (f.last_atom > kMaxRegexNesting) refuse();
    }
    after_quantifier_ = true;
  }

  // The end of "{n}", "{n,}" or "{n,m}" starting at i_, or 0 when there is none.
  std::size_t counted_repetition_end() const {
    std::size_t k = i_ + 1;
    auto digits = [&] {
      std::size_t s = k;
      while (k < p_.size() && p_[k] >= '0' && p_[k] <= '9') ++k;
      return k > s;
    };
    if (!digits()) return 0;
    if (at(k, ',')) {
      ++k;
      digits();
    }
    return at(k, '}') ? k + 1 : 0;
  }

  void open_group() {
    ++i_;
    if (!at(i_, '?')) {
      out_.push_back('(');
      push_frame();
      return;
    }
    ++i_;
    if (at(i_, 'P') && at(i_ + 1, '<')) {
      out_.append("(?P<");
      i_ += 2;
      push_frame();
      return;
    }
    if (at(i_, '<') && !at(i_ + 1, '=') && !at(i_ + 1, '!')) {
      out_.append("(?P<");
      ++i_;
      push_frame();
      return;
    }
    if (at(i_, ':')) {
      out_.append("(?:");
      ++i_;
      push_frame();
      return;
    }
    // Flags: (?flags) or (?flags:...). RE2 knows i, m, s and U; Unicode mode is always on.
    std::string flags;
    bool negated = false;
    bool any_after_minus = false;
    while (i_ < p_.size() && p_[i_] != ')' && p_[i_] != ':') {
      char f = p_[i_++];
      if (f == '-') {
        if (negated) return refuse();
        negated = true;
        flags.push_back('-');
        continue;
      }
      if (negated) any_after_minus = true;
      switch (f) {
        case 'i':
        case 'm':
        case 's':
        case 'U':
          flags.push_back(f);
          break;
        case 'u':
          if (negated) return refuse();  // ASCII-only matching is not offered
          break;
        case 'x':
        case 'R':
          if (!negated) return refuse();  // free spacing, CRLF mode
          break;
        default:
          return refuse();  // look-around and anything else RE2 cannot run
      }
    }
    if (i_ >= p_.size() || (negated && !any_after_minus)) return refuse();
    if (!flags.empty() && flags.back() == '-') flags.pop_back();
    bool scoped = p_[i_] == ':';
    ++i_;
    if (scoped) {
      out_.append("(?").append(flags).append(":");
      push_frame();
    } else if (!flags.empty()) {
      out_.append("(?").append(flags).append(")");
    }
    after_quantifier_ = false;
  }

  void push_frame() {
    frames_.push_back({});
    after_quantifier_ = false;
  }

  void close_group() {
    if (frames_.size() < 2) return refuse();
    out_.push_back(')');
    ++i_;
    int depth = frames_.back().max_depth + 1;
    frames_.pop_back();
    if (depth > kMaxRegexNesting) return refuse();
    atom(depth);
  }

  // \p{Name}, \pL, \P{...}, \p{^...}: the class through ICU's property names.
  std::optional<std::string> property_class(bool inside_class) {
    bool negate = p_[i_] == 'P';
    ++i_;
    std::string_view name;
    if (at(i_, '{')) {
      std::size_t close = p_.find('}', i_);
      if (close == p_.npos) return std::nullopt;
      name = p_.substr(i_ + 1, close - i_ - 1);
      i_ = close + 1;
    } else if (i_ < p_.size() && (p_[i_] >= 'A' && p_[i_] <= 'Z')) {
      name = p_.substr(i_, 1);
      ++i_;
    } else {
      return std::nullopt;
    }
    if (!name.empty() && name.front() == '^') {
      negate = !negate;
      name.remove_prefix(1);
    }
    if (name.empty()) return std::nullopt;
    for (char ch : name) {
      bool allowed = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') ||
                     (ch >= '0' && ch <= '9') || ch == '_' || ch == ' ' || ch == '=' || ch == '-' ||
                     ch == '.';
      if (!allowed) return std::nullopt;
    }
    auto set = unicode_set("[\\p{" + std::string(name) + "}]");
    if (!set) return std::nullopt;
    std::string ranges = class_ranges(*set, negate);
    if (inside_class) return ranges;
    return ranges.empty() ? "[^\\x{0}-\\x{10FFFF}]" : "[" + ranges + "]";
  }

  // An escape at i_ (a backslash). Inside a class the replacement is class contents.
  void escape(bool inside_class) {
    if (i_ + 1 >= p_.size()) return refuse();
    char e = p_[i_ + 1];
    const PerlClasses& pc = perl_classes();
    const std::string* perl = nullptr;
    switch (e) {
      case 'd':
        perl = &pc.digit;
        break;
      case 'D':
        perl = &pc.not_digit;
        break;
      case 's':
        perl = &pc.space;
        break;
      case 'S':
        perl = &pc.not_space;
        break;
      case 'w':
        perl = &pc.word;
        break;
      case 'W':
        perl = &pc.not_word;
        break;
      default:
        break;
    }
    if (perl) {
      i_ += 2;
      if (perl->empty()) return refuse();
      if (inside_class) {
        out_.append(*perl);
      } else {
        out_.append("[").append(*perl).append("]");
        atom();
      }
      return;
    }
    if (e == 'p' || e == 'P') {
      ++i_;
      auto cls = property_class(inside_class);
      if (!cls) return refuse();
      out_.append(*cls);
      if (!inside_class) atom();
      return;
    }
    if (e == 'u' || e == 'U') {
      // \uFFFF, \u{...}, \UFFFFFFFF, \U{...} as RE2's \x{...}
      std::size_t k = i_ + 2;
      std::string_view hex;
      if (at(k, '{')) {
        std::size_t close = p_.find('}', k);
        if (close == p_.npos) return refuse();
        hex = p_.substr(k + 1, close - k - 1);
        k = close + 1;
      } else {
        std::size_t want = e == 'u' ? 4 : 8;
        if (k + want > p_.size()) return refuse();
        hex = p_.substr(k, want);
        k += want;
      }
      if (hex.empty() || hex.size() > 8 || !std::all_of(hex.begin(), hex.end(), is_hex)) {
        return refuse();
      }
      out_.append("\\x{").append(hex).append("}");
      i_ = k;
      if (!inside_class) atom();
      return;
    }
    if (e == 'x') {
      std::size_t k = i_ + 2;
      if (at(k, '{')) {
        std::size_t close = p_.find('}', k);
        if (close == p_.npos) return refuse();
        k = close + 1;
      } else {
        k = std::min(k + 2, p_.size());
      }
      out_.append(p_.substr(i_, k - i_));
      i_ = k;
      if (!inside_class) atom();
      return;
    }
    // Back-references (and octal escapes, which read like them), quoting and single bytes.
    if ((e >= '0' && e <= '9') || e == 'Q' || e == 'E' || e == 'C') return refuse();
    out_.push_back('\\');
    ++i_;
    copy_char();
    if (!inside_class && e != 'b' && e != 'B' && e != 'A' && e != 'z') atom();
  }

  // A bracketed class: nested classes and set operations (&&, --, ~~) are refused.
  void char_class() {
    out_.push_back('[');
    ++i_;
    if (at(i_, '^')) {
      out_.push_back('^');
      ++i_;
    }
    if (at(i_, ']')) {
      out_.append("\\]");
      ++i_;
    }
    while (ok_) {
      if (i_ >= p_.size() || out_.size() > kMaxTranslatedPatternBytes) return refuse();
      char c = p_[i_];
      if (c == ']') {
        out_.push_back(']');
        ++i_;
        return;
      }
      if (c == '[') {
        if (!at(i_ + 1, ':')) return refuse();
        std::size_t close = p_.find(":]", i_ + 2);
        if (close == p_.npos) return refuse();
        out_.append(p_.substr(i_, close + 2 - i_));
        i_ = close + 2;
        continue;
      }
      if ((c == '&' || c == '-' || c == '~') && at(i_ + 1, c)) return refuse();
      if (c == '\\') {
        escape(true);
        continue;
      }
      copy_char();
    }
  }

  std::string_view p_;
  std::size_t i_ = 0;
  std::string out_;
  std::vector<Frame> frames_;
  bool after_quantifier_ = false;
  bool ok_ = true;
};

struct RegexCache {
  // Keyed by the case flag's letter and the pattern. Failures are cached too (as null): a bad
  // pattern filled down a column fails fast.
  absl::flat_hash_map<std::string, std::shared_ptr<const re2::RE2>> entries;
  // The last pattern asked for: a lifted call asks for the same one element after element.
  std::string last_key;
  std::shared_ptr<const re2::RE2> last;
};

bool is_key_of(std::string_view key, std::string_view pattern, bool ignore_case) {
  return key.size() == pattern.size() + 1 && key[0] == (ignore_case ? 'i' : 'c') &&
         key.substr(1) == pattern;
}

}  // namespace

std::expected<std::string, ErrorKind> translate_text_regex(std::string_view pattern) {
  return Translator(pattern).run();
}

std::expected<std::shared_ptr<const re2::RE2>, ErrorKind> compile_text_regex(
    std::string_view pattern, bool ignore_case) {
  if (pattern.size() >= kMaxRegexPatternBytes) return std::unexpected(ErrorKind::Value);
  thread_local RegexCache cache;
  auto answer = [](const std::shared_ptr<const re2::RE2>& re)
      -> std::expected<std::shared_ptr<const re2::RE2>, ErrorKind> {
    if (!re) return std::unexpected(ErrorKind::Value);
    return re;
  };
  if (is_key_of(cache.last_key, pattern, ignore_case)) return answer(cache.last);
  std::string key;
  key.reserve(pattern.size() + 1);
  key.push_back(ignore_case ? 'i' : 'c');
  key.append(pattern);
  if (auto it = cache.entries.find(key); it != cache.entries.end()) {
    cache.last_key = std::move(key);
    cache.last = it->second;
    return answer(cache.last);
  }
  std::shared_ptr<const re2::RE2> compiled;
  if (auto translated = translate_text_regex(pattern)) {
    re2::RE2::Options options;
    options.set_encoding(re2::RE2::Options::EncodingUTF8);
    options.set_log_errors(false);
    options.set_case_sensitive(!ignore_case);
    options.set_max_mem(kRegexMemoryBudget);
    auto re = std::make_shared<re2::RE2>(*translated, options);
    if (re->ok()) compiled = std::move(re);
  }
  if (cache.entries.size() >= kRegexCacheEntries) cache.entries.clear();
  cache.entries.emplace(key, compiled);
  cache.last_key = std::move(key);
  cache.last = compiled;
  return answer(compiled);
}

}  // namespace tabulorix::functions::text

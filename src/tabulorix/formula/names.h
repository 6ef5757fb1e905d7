#pragma once
// Caseless names, English <-> Spanish names of common functions, and the local names (LET
// variables, LAMBDA parameters) in force at a point of a formula.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/hash.h"

namespace tabulorix::formula {

// Unicode lower case per character, then ß → ss, ſ → s, ς → σ ("Straße" and "STRASSE" fold alike).
std::string fold_case(std::string_view text);
// Equal under fold_case; pure-ASCII texts are compared in place without allocating.
bool text_eq_ignore_case(std::string_view a, std::string_view b);

// With `on` set, the Spanish (localize) or English (delocalize) spelling of a name in the fixed
// table, compared without ASCII case; otherwise, or when not in the table, the name unchanged.
std::string localize_function_name(bool on, std::string_view name);
std::string delocalize_function_name(bool on, std::string_view name);

// "FALSO" → 0, "VERDADERO" → 1 (ASCII case ignored), anything else → 2.
std::uint8_t parse_bool_literal(std::string_view word) noexcept;

// Local names in push order, with a count per folded name so a name pushed twice stays local
// until both pushes are undone.
class NameScope {
 public:
  void push(std::string_view name);
  bool lookup(std::string_view name) const;
  // Pops the names pushed after the stack had `depth` entries.
  void truncate(std::size_t depth);
  std::size_t depth() const noexcept { return stack_.size(); }

 private:
  std::vector<std::string> stack_;
  base::FlatMap<std::string, std::uint32_t> counts_;
};

inline void name_scope_push(NameScope& scope, std::string_view name) { scope.push(name); }
inline bool name_scope_lookup(const NameScope& scope, std::string_view name) {
  return scope.lookup(name);
}
inline void name_scope_truncate(NameScope& scope, std::size_t depth) { scope.truncate(depth); }

}  // namespace tabulorix::formula

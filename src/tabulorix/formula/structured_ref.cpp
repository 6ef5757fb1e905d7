// Structured reference text:
//   ref   := table? "[" body "]"
//   body  := "@" column? | part ((sep part)*) trailing? | keyword | column-text
//   part  := "[" keyword-or-column "]"      sep := "," | ":" | white space
// An apostrophe escapes the next character inside a column name.
#include "tabulorix/formula/structured_ref.h"

#include <vector>

#include "absl/container/inlined_vector.h"
#include "base/unicode.h"

namespace tabulorix::formula {
namespace {

constexpr std::string_view kKeywords[] = {"#All", "#Data", "#Headers", "#Totals", "#This Row"};

std::optional<StructItem> item_keyword(std::string_view text) {
  std::string t = base::ascii_to_lower(base::trim_white_space(text));
  static constexpr std::string_view kLower[] = {"#all", "#data", "#headers", "#totals",
                                                "#this row"};
  for (std::size_t i = 0; i < 5; ++i)
    if (t == kLower[i]) return static_cast<StructItem>(i);
  return std::nullopt;
}

std::string unexpected_text(std::string_view text) {
  return "unexpected `" + std::string(text) + "` in structured reference";
}

std::expected<std::string, std::string> unescape_column(std::string_view text) {
  bool escaped = false;
  for (char c : text) {
    if (escaped) {
      escaped = false;
    } else if (c == '\'') {
      escaped = true;
    } else if (c == '[' || c == ']') {
      return std::unexpected(unexpected_text(text));
    }
  }
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\'') {
      if (++i >= text.size()) break;
    }
    out.push_back(text[i]);
  }
  return out;
}

std::string escape_column(std::string_view name) {
  std::string out;
  out.reserve(name.size() + 2);
  for (char c : name) {
    if (c == '\'' || c == '[' || c == ']' || c == '#') out.push_back('\'');
    out.push_back(c);
  }
  return out;
}

bool is_ws(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

std::string_view struct_item_keyword(StructItem item) noexcept {
  return kKeywords[static_cast<std::size_t>(item)];
}

std::expected<StructRefNode, std::string> parse_structured_ref(
    std::optional<std::string_view> table, std::string_view bracket_text) {
  StructRefParts node;
  if (table) node.table.assign(*table);
  // Kept inline: a reference names at most a few parts.
  absl::InlinedVector<std::string, 3> columns;
  std::string_view t = base::trim_white_space(bracket_text);

  if (!t.empty() && t.front() == '@') {
    node.items.push_back(StructItem::ThisRow);
    std::string_view r = base::trim_white_space(t.substr(1));
    std::optional<std::string_view> column;
    if (r.empty() || r == "[]") {
    } else if (r.size() > 2 && r.front() == '[' && r.back() == ']') {
      column = r.substr(1, r.size() - 2);
    } else {
      column = r;
    }
    if (column) {
      auto c = unescape_column(*column);
      if (!c) return std::unexpected(std::move(c.error()));
      columns.push_back(std::move(*c));
    }
  } else if (!t.empty() && t.front() == '[') {
    std::size_t depth = 0;
    bool escaped = false;
    std::string part;
    std::string sep;
    absl::InlinedVector<std::string, 4> parts;
    for (char c : t) {
      if (escaped) {
        part.push_back(c);
        escaped = false;
        continue;
      }
      if (c == '\'') {
        if (depth == 0) {
          sep.push_back(c);
        } else {
          part.push_back(c);
          escaped = true;
        }
      } else if (c == '[') {
        if (depth == 0) {
          std::string_view s = base::trim_white_space(sep);
          if (!s.empty() && s != "," && s != ":") return std::unexpected(unexpected_text(s));
          sep.clear();
          depth = 1;
          part.clear();
        } else {
          ++depth;
          part.push_back(c);
        }
      } else if (c == ']') {
        if (depth == 0) return std::unexpected(unexpected_text("]"));
        if (depth == 1) {
          parts.push_back(std::move(part));
          part.clear();
          depth = 0;
        } else {
          --depth;
          part.push_back(c);
        }
      } else if (depth == 0) {
        sep.push_back(c);
      } else {
        part.push_back(c);
      }
    }
    if (depth > 0) return std::unexpected(std::string("unclosed `[` in structured reference"));
    for (auto& p : parts) {
      if (auto item = item_keyword(p)) {
        node.items.push_back(*item);
      } else {
        auto c = unescape_column(p);
        if (!c) return std::unexpected(std::move(c.error()));
        columns.push_back(std::move(*c));
      }
    }
    std::string_view trailing = base::trim_white_space(sep);
    if (!trailing.empty()) {
      std::string_view rest =
          trailing.front() == ',' ? base::trim_white_space(trailing.substr(1)) : std::string_view();
      bool literal_column = trailing.front() == ',' && !rest.empty() &&
                            rest.find_first_of("#',:[]") == std::string_view::npos &&
                            node.items.size() == 1 && node.items[0] == StructItem::ThisRow &&
                            columns.empty();
      if (!literal_column) return std::unexpected(unexpected_text(trailing));
      columns.emplace_back(rest);
    }
  } else if (auto item = item_keyword(t)) {
    node.items.push_back(*item);
  } else if (!t.empty()) {
    auto c = unescape_column(bracket_text);
    if (!c) return std::unexpected(std::move(c.error()));
    columns.push_back(std::move(*c));
  }

  if (columns.size() > 2)
    return std::unexpected(std::string("a structured reference names at most two columns"));
  if (!columns.empty()) node.first_column = std::move(columns[0]);
  if (columns.size() == 2) node.last_column = std::move(columns[1]);
  return StructRefNode{base::Arc<StructRefParts>::make(std::move(node))};
}

void print_structured_ref(std::string& out, const StructRefNode& ref, bool at_shorthand) {
  const StructRefParts& node = *ref.parts;
  out += node.table;
  const bool shorthand =
      at_shorthand && node.items.size() == 1 && node.items[0] == StructItem::ThisRow;
  auto general = [&] {
    out.push_back('[');
    bool first = true;
    auto piece = [&] {
      if (!first) out += ", ";
      first = false;
    };
    for (StructItem item : node.items) {
      piece();
      out.push_back('[');
      out += struct_item_keyword(item);
      out.push_back(']');
    }
    if (node.first_column) {
      piece();
      out.push_back('[');
      out += escape_column(*node.first_column);
      out.push_back(']');
      if (node.last_column) {
        out += ":[";
        out += escape_column(*node.last_column);
        out.push_back(']');
      }
    }
    out.push_back(']');
  };
  if (!node.first_column) {
    if (node.items.empty()) {
      out += "[]";
    } else if (shorthand) {
      out += "[@]";
    } else if (node.items.size() == 1) {
      out.push_back('[');
      out += struct_item_keyword(node.items[0]);
      out.push_back(']');
    } else {
      general();
    }
    return;
  }
  if (node.last_column) {
    general();
    return;
  }
  // An empty column name only survives the bracketed forms.
  const std::string& name = *node.first_column;
  if (node.items.empty()) {
    bool plain =
        !name.empty() && !is_ws(name.front()) && !is_ws(name.back()) && name.front() != '@';
    // Trimming uses Unicode white space; an ASCII check covers what the reader trims in practice.
    plain = plain && base::trim_white_space(name).size() == name.size();
    out += plain ? "[" : "[[";
    out += escape_column(name);
    out += plain ? "]" : "]]";
    return;
  }
  if (shorthand && !name.empty()) {
    bool plain = name.find_first_of(" #',:[]") == std::string::npos;
    out += plain ? "[@" : "[@[";
    out += escape_column(name);
    out += plain ? "]" : "]]";
    return;
  }
  general();
}

}  // namespace tabulorix::formula

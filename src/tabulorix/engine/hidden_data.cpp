#include "tabulorix/engine/hidden_data.h"

#include <algorithm>
#include <map>

#include "base/json/reader.h"
#include "base/json/writer.h"
#include "base/unicode.h"
#include "base/utf8.h"

namespace tabulorix::engine {

namespace {

constexpr char32_t kEscapeMark = 0xFDD0;
constexpr std::string_view kDataComment = "Tabulorix data";

bool starts_with_ci(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() &&
         base::ascii_eq_ignore_case(s.substr(0, prefix.size()), prefix);
}

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (auto& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return out;
}

bool needs_escape(char32_t cp) {
  if (cp == kEscapeMark) return true;
  if (cp >= 0x10000) return false;
  if (cp == '\t' || cp == '\n' || cp == '\r') return false;
  bool allowed = (cp >= 0x20 && cp <= 0xD7FF) || (cp >= 0xE000 && cp <= 0xFFFD);
  return !allowed;
}

// The literals of a formula, joined; characters outside quotes are skipped.
std::string decode_literals(std::string_view formula) {
  std::string out;
  std::size_t i = 0;
  while (i < formula.size()) {
    if (formula[i] != '"') {
      ++i;
      continue;
    }
    ++i;
    while (i < formula.size()) {
      if (formula[i] == '"') {
        if (i + 1 < formula.size() && formula[i + 1] == '"') {
          out.push_back('"');
          i += 2;
          continue;
        }
        ++i;
        break;
      }
      out.push_back(formula[i++]);
    }
  }
  return out;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string unescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t start = i;
    char32_t cp = base::utf8_next(text, i);
    if (cp == kEscapeMark && i + 4 <= text.size()) {
      int code = 0;
      bool ok = true;
      for (std::size_t k = 0; k < 4; ++k) {
        int d = hex_digit(text[i + k]);
        if (d < 0) ok = false;
        code = code * 16 + d;
      }
      if (ok && !(code >= 0xD800 && code <= 0xDFFF)) {
        base::utf8_append(out, char32_t(code));
        i += 4;
        continue;
      }
    }
    out.append(text.substr(start, i - start));
  }
  return out;
}

bool valid_key(std::string_view key) {
  if (key.empty() || key.size() > kMaxHiddenKeyBytes) return false;
  return std::all_of(key.begin(), key.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '.';
  });
}

std::string_view formula_body(std::string_view formula) {
  if (formula.starts_with('=')) formula.remove_prefix(1);
  return formula;
}

}  // namespace

DataName parse_hidden_data_name(std::string_view name) {
  if (starts_with_ci(name, "_xq_")) {
    std::string_view rest = name.substr(4);
    auto us = rest.rfind('_');
    if (us == std::string_view::npos) return {};
    std::string_view key = rest.substr(0, us);
    std::string_view digits = rest.substr(us + 1);
    if (key.empty() || digits.empty() || digits.size() > 9) return {};
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return {};
    if (digits.size() > 1 && digits[0] == '0') return {};
    std::uint32_t n = 0;
    for (char c : digits) n = n * 10 + std::uint32_t(c - '0');
    return ChunkDataName{std::string(key), n};
  }
  if (starts_with_ci(name, "_qz_") && name.size() > 4)
    return WholeDataName{std::string(name.substr(4))};
  return {};
}

bool is_hidden_data_name(const std::vector<model::DefinedName>& names, std::string_view text) {
  for (const auto& n : names) {
    if (n.scope || !base::ascii_eq_ignore_case(n.name, text)) continue;
    DataName parsed = parse_hidden_data_name(n.name);
    if (std::holds_alternative<WholeDataName>(parsed)) return true;
    if (std::holds_alternative<ChunkDataName>(parsed) && n.hidden) return true;
  }
  return false;
}

std::optional<std::string> read_hidden_data(const model::Workbook& workbook, std::string_view key) {
  std::map<std::uint32_t, const std::string*> chunks;
  const std::string* whole = nullptr;
  for (const auto& n : workbook.names) {
    if (n.scope) continue;
    DataName parsed = parse_hidden_data_name(n.name);
    if (const auto* c = std::get_if<ChunkDataName>(&parsed)) {
      if (!n.hidden || !base::ascii_eq_ignore_case(c->key, key)) continue;
      chunks[c->number] = &n.formula;
    } else if (const auto* w = std::get_if<WholeDataName>(&parsed)) {
      if (!whole && base::ascii_eq_ignore_case(w->key, key)) whole = &n.formula;
    }
  }
  std::string text;
  if (!chunks.empty() && chunks.begin()->first == 0) {
    std::uint32_t expect = 0;
    for (const auto& [number, formula] : chunks) {
      if (number != expect) break;
      text += decode_literals(formula_body(*formula));
      if (text.size() > kMaxJoinedChunkBytes) return std::nullopt;
      ++expect;
    }
    text = unescape(text);
  } else if (whole) {
    text = decode_literals(formula_body(*whole));
  } else {
    return std::nullopt;
  }
  if (base::utf8_count_chars(text) > kMaxHiddenChars) return std::nullopt;
  return text;
}

std::optional<base::json::Value> read_hidden_json(const model::Workbook& workbook,
                                                  std::string_view key) {
  auto text = read_hidden_data(workbook, key);
  if (!text) return std::nullopt;
  auto v = base::json::parse_value(*text);
  if (!v) return std::nullopt;
  return std::move(*v);
}

std::vector<std::string> encode_hidden_chunks(std::string_view text) {
  std::vector<std::string> chunks;
  std::string chunk;
  std::size_t chunk_units = 0;
  std::string literal = "\"";
  std::size_t literal_units = 1;
  std::size_t weight = 0;
  auto close_literal = [&] {
    literal.push_back('"');
    ++literal_units;
    if (!chunk.empty() && chunk_units + literal_units + 1 > kMaxChunkUnits) {
      chunks.push_back(std::move(chunk));
      chunk.clear();
      chunk_units = 0;
    } else if (!chunk.empty()) {
      chunk.push_back('&');
      ++chunk_units;
    }
    chunk += literal;
    chunk_units += literal_units;
    literal = "\"";
    literal_units = 1;
    weight = 0;
  };
  std::size_t i = 0;
  while (i < text.size()) {
    char32_t cp = base::utf8_next(text, i);
    bool escape = needs_escape(cp);
    std::size_t w = escape ? 5 : cp >= 0x10000 ? 2 : 1;
    if (weight + w > kMaxLiteralWeight) close_literal();
    weight += w;
    if (escape) {
      static constexpr char kHex[] = "0123456789ABCDEF";
      base::utf8_append(literal, kEscapeMark);
      for (int shift = 12; shift >= 0; shift -= 4) literal.push_back(kHex[(cp >> shift) & 0xF]);
      literal_units += 5;
    } else if (cp == '"') {
      literal += "\"\"";
      literal_units += 2;
    } else {
      base::utf8_append(literal, cp);
      literal_units += cp >= 0x10000 ? 2 : 1;
    }
  }
  if (text.empty()) return chunks;
  close_literal();
  chunks.push_back(std::move(chunk));
  return chunks;
}

std::optional<std::string> store_hidden_data(
    model::Workbook& workbook, const std::vector<std::pair<std::string, std::string>>& entries) {
  std::vector<std::string> lower_keys;
  std::vector<model::DefinedName> fresh;
  for (const auto& [key, text] : entries) {
    if (!valid_key(key))
      return "`" + key + "` can't name workbook data: use letters, digits, `_` and `.`";
    if (base::utf8_count_chars(text) > kMaxHiddenChars)
      return std::string("The data is too large to keep in the workbook (4 MB at most).");
    std::string lower = ascii_lower(key);
    if (std::find(lower_keys.begin(), lower_keys.end(), lower) != lower_keys.end())
      return "`" + key + "` is given twice.";
    lower_keys.push_back(std::move(lower));
    auto chunks = encode_hidden_chunks(text);
    for (std::size_t n = 0; n < chunks.size(); ++n)
      fresh.push_back(model::DefinedName{"_xq_" + key + "_" + std::to_string(n), std::nullopt,
                                         std::move(chunks[n]), std::string(kDataComment), true});
  }
  for (const auto& existing : workbook.names) {
    if (existing.scope || existing.hidden) continue;
    for (const auto& f : fresh)
      if (base::ascii_eq_ignore_case(existing.name, f.name))
        return "The workbook has a defined name '" + existing.name +
               "', which Tabulorix needs for its own data. Rename it first.";
  }
  auto& names = workbook.names.make_mut();
  remove_stale_data_names(names, lower_keys);
  for (auto& f : fresh) names.push_back(std::move(f));
  return std::nullopt;
}

std::optional<std::string> store_hidden_text(model::Workbook& workbook, std::string_view key,
                                             std::string_view text) {
  return store_hidden_data(workbook, {{std::string(key), std::string(text)}});
}

std::optional<std::string> write_hidden_json(model::Workbook& workbook, std::string_view key,
                                             const base::json::Value& value) {
  return store_hidden_text(workbook, key,
                           base::json::print_value(value, base::json::Layout::Compact));
}

base::json::Value read_named_json(const model::Workbook& workbook, std::string_view name) {
  for (const auto& n : workbook.names) {
    if (n.name != name) continue;
    std::string_view f = formula_body(n.formula);
    if (f.size() < 2 || f.front() != '"' || f.back() != '"') return nullptr;
    std::string inner;
    std::string_view body = f.substr(1, f.size() - 2);
    for (std::size_t i = 0; i < body.size(); ++i) {
      inner.push_back(body[i]);
      if (body[i] == '"' && i + 1 < body.size() && body[i + 1] == '"') ++i;
    }
    auto v = base::json::parse_value(inner);
    return v ? std::move(*v) : base::json::Value();
  }
  return nullptr;
}

void write_named_json(model::Workbook& workbook, std::string_view name,
                      const base::json::Value& value) {
  std::string text = "\"";
  for (char c : base::json::print_value(value, base::json::Layout::Compact)) {
    text.push_back(c);
    if (c == '"') text.push_back('"');
  }
  text.push_back('"');
  auto& names = workbook.names.make_mut();
  remove_names_equal(names, name);
  names.push_back(
      model::DefinedName{std::string(name), std::nullopt, std::move(text), std::string(), true});
}

void remove_names_equal(std::vector<model::DefinedName>& names, std::string_view name) {
  std::erase_if(names, [&](const model::DefinedName& n) { return n.name == name; });
}

void remove_stale_data_names(std::vector<model::DefinedName>& names,
                             const std::vector<std::string>& keys) {
  std::erase_if(names, [&](const model::DefinedName& n) {
    if (n.scope) return false;
    DataName parsed = parse_hidden_data_name(n.name);
    std::string key;
    if (const auto* c = std::get_if<ChunkDataName>(&parsed)) {
      if (!n.hidden) return false;
      key = c->key;
    } else if (const auto* w = std::get_if<WholeDataName>(&parsed)) {
      key = w->key;
    } else {
      return false;
    }
    return std::find(keys.begin(), keys.end(), ascii_lower(key)) != keys.end();
  });
}

bool is_not_scenarios_name(const model::DefinedName& name) {
  return !(!name.scope && name.name.size() == 13 &&
           base::ascii_eq_ignore_case(name.name, "_qz_scenarios"));
}

}  // namespace tabulorix::engine

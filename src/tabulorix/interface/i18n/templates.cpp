#include "tabulorix/interface/i18n/templates.h"

namespace tabulorix::interface {

std::string fill_placeholders(std::string_view t, const std::vector<Placeholder>& pairs) {
  std::string out;
  out.reserve(t.size());
  std::size_t pos = 0;
  while (pos < t.size()) {
    const std::size_t open = t.find('{', pos);
    if (open == std::string_view::npos) break;
    out.append(t.substr(pos, open - pos));
    const std::size_t close = t.find('}', open + 1);
    if (close == std::string_view::npos) {
      out += '{';
      pos = open + 1;
      continue;
    }
    const std::string_view name = t.substr(open + 1, close - open - 1);
    const Placeholder* hit = nullptr;
    for (const Placeholder& p : pairs)
      if (p.first == name) {
        hit = &p;
        break;
      }
    if (hit) {
      out.append(hit->second);
      pos = close + 1;
    } else {
      out += '{';
      pos = open + 1;
    }
  }
  if (pos < t.size()) out.append(t.substr(pos));
  return out;
}

std::string tr_fill(Language language, std::string_view key,
                    const std::vector<Placeholder>& pairs) {
  return fill_placeholders(tr_or_english(language, key), pairs);
}

std::string_view strip_command_prefix(std::string_view message) {
  const std::size_t at = message.find("`: ");
  return at == std::string_view::npos ? message : message.substr(at + 3);
}

std::string tr_message(Language language, std::string_view message) {
  std::string_view rest = message;
  if (message.size() >= 9 && message.starts_with("command `")) rest = strip_command_prefix(message);
  const std::string_view shown = tr_or_english(language, rest);
  const std::size_t bar = rest.rfind('|');
  const std::string_view english = bar == std::string_view::npos ? rest : rest.substr(bar + 1);
  // Untranslated messages come back whole: they are not cut at a bar like interface keys.
  if (shown == english) return std::string(rest);
  return std::string(shown);
}

namespace {

struct Piece {
  bool placeholder = false;
  std::string_view text;  // literal text or the name
};

bool is_match_name(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name)
    if (!((c >= 'a' && c <= 'z') || c == '_')) return false;
  return true;
}

// Alternating literal and placeholder pieces, starting and ending with a literal (maybe empty).
std::vector<Piece> split_template(std::string_view t) {
  std::vector<Piece> pieces;
  std::size_t literal_start = 0, pos = 0;
  while (true) {
    const std::size_t open = t.find('{', pos);
    if (open == std::string_view::npos) break;
    const std::size_t close = t.find('}', open + 1);
    if (close == std::string_view::npos) break;
    const std::string_view name = t.substr(open + 1, close - open - 1);
    if (!is_match_name(name)) {
      pos = open + 1;
      continue;
    }
    pieces.push_back({false, t.substr(literal_start, open - literal_start)});
    pieces.push_back({true, name});
    literal_start = pos = close + 1;
  }
  pieces.push_back({false, t.substr(literal_start)});
  return pieces;
}

}  // namespace

std::optional<std::vector<Placeholder>> match_template(std::string_view template_text,
                                                       std::string_view text) {
  const std::vector<Piece> pieces = split_template(template_text);
  std::vector<Placeholder> out;
  std::string_view rest = text;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const Piece& p = pieces[i];
    if (!p.placeholder) {
      if (!rest.starts_with(p.text)) return std::nullopt;
      rest.remove_prefix(p.text.size());
      continue;
    }
    const std::string_view next = pieces[i + 1].text;  // a placeholder is always followed
    const bool next_is_last = i + 2 == pieces.size();
    std::string_view value;
    if (next_is_last) {
      if (!rest.ends_with(next)) return std::nullopt;
      value = rest.substr(0, rest.size() - next.size());
    } else {
      const std::size_t at = rest.find(next);
      if (at == std::string_view::npos) return std::nullopt;
      value = rest.substr(0, at);
    }
    out.emplace_back(p.text, value);
    rest.remove_prefix(value.size());
  }
  if (!rest.empty()) return std::nullopt;
  if (fill_placeholders(template_text, out) != text) return std::nullopt;
  return out;
}

}  // namespace tabulorix::interface

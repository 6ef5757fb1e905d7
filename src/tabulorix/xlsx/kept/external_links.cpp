#include "tabulorix/xlsx/kept/external_links.h"

#include <array>

#include "base/unicode.h"
#include "base/utf8.h"

namespace tabulorix::xlsx {
namespace {

bool is_sep(char c) { return c == '\\' || c == '/'; }

bool ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The Windows prefix of a path and whether it is a plain drive; empty when there is none.
std::pair<std::size_t, bool> prefix_of(std::string_view p, bool& verbatim) {
  verbatim = false;
  if (p.size() >= 2 && ascii_letter(p[0]) && p[1] == ':') return {2, true};
  if (p.starts_with("\\\\?\\")) {
    verbatim = true;
    std::string_view rest = p.substr(4);
    if (rest.size() >= 2 && ascii_letter(rest[0]) && rest[1] == ':') return {6, false};
    const bool unc = rest.starts_with("UNC\\");
    std::size_t at = unc ? 8 : 4;
    for (int names = unc ? 2 : 1; names > 0 && at <= p.size(); --names) {
      const auto next = p.find('\\', at);
      if (names == 1) return {next == std::string_view::npos ? p.size() : next, false};
      if (next == std::string_view::npos) return {p.size(), false};
      at = next + 1;
    }
    return {p.size(), false};
  }
  if (p.size() >= 2 && is_sep(p[0]) && is_sep(p[1])) {
    // \\server\share, or \\.\device: two names after the leading separators.
    std::size_t at = 2;
    for (int names = 2; names > 0; --names) {
      std::size_t next = at;
      while (next < p.size() && !is_sep(p[next])) ++next;
      if (next == at) return {0, false};
      at = next;
      if (names > 1) {
        if (at >= p.size()) return {0, false};
        ++at;
      }
    }
    return {at, false};
  }
  return {0, false};
}

std::optional<std::string> percent_decoded(std::string_view raw) {
  std::string out;
  const auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '%' && i + 2 < raw.size() && hex(raw[i + 1]) >= 0 && hex(raw[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hex(raw[i + 1]) * 16 + hex(raw[i + 2])));
      i += 2;
    } else {
      out.push_back(raw[i]);
    }
  }
  if (!base::utf8_is_valid(out)) return std::nullopt;
  return out;
}

bool has_scheme(std::string_view t) {
  const auto colon = t.find(':');
  if (colon == std::string_view::npos || colon == 0 || !ascii_letter(t[0])) return false;
  for (std::size_t i = 0; i < colon; ++i) {
    const char c = t[i];
    if (!(ascii_letter(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'))
      return false;
  }
  return true;
}

struct Component {
  std::string decoded;
  std::string raw;
};

std::optional<std::string> rebase_target(std::string_view target, const NormalizedPath& source,
                                         const NormalizedPath& dest) {
  if (target.empty() || has_scheme(target) || is_sep(target.front())) return std::nullopt;
  std::vector<Component> resolved;
  for (const auto& p : source.parts) resolved.push_back({p, p});
  std::size_t at = 0;
  while (at <= target.size()) {
    std::size_t end = at;
    while (end < target.size() && !is_sep(target[end])) ++end;
    const std::string_view seg = target.substr(at, end - at);
    at = end + 1;
    if (seg.empty() || seg == ".") continue;
    if (seg == "..") {
      if (resolved.empty()) return std::nullopt;
      resolved.pop_back();
      continue;
    }
    resolved.push_back({percent_decoded(seg).value_or(std::string(seg)), std::string(seg)});
  }
  if (resolved.empty()) return std::nullopt;
  if (!(source.root.size() == dest.root.size() &&
        base::ascii_eq_ignore_case(source.root, dest.root))) {
    const std::string_view sep = source.root.find('\\') != std::string::npos ? "\\" : "/";
    std::string out = "file:///" + source.root;
    for (std::size_t i = 0; i < resolved.size(); ++i) {
      if (i > 0) out += sep;
      out += resolved[i].raw;
    }
    return out;
  }
  const std::size_t n = resolved.size(), m = dest.parts.size();
  std::size_t common = 0;
  while (common < std::min(m, n - 1) && dest.parts[common] == resolved[common].decoded) ++common;
  std::string out;
  for (std::size_t i = common; i < m; ++i) out += "../";
  for (std::size_t i = common; i < n; ++i) {
    if (i > common) out += "/";
    out += resolved[i].raw;
  }
  return out;
}

}  // namespace

std::optional<NormalizedPath> normalize_absolute_path(std::string_view path) {
  NormalizedPath out;
  bool verbatim = false;
  auto [prefix, drive] = prefix_of(path, verbatim);
  std::string_view rest;
  if (prefix > 0) {
    const bool rooted =
        prefix < path.size() && (verbatim ? path[prefix] == '\\' : is_sep(path[prefix]));
    if (drive && !rooted) return std::nullopt;
    out.root = std::string(path.substr(0, prefix));
    if (rooted || !drive) out.root += "\\";
    rest = path.substr(std::min(prefix + (rooted ? 1 : 0), path.size()));
  } else if (!path.empty() && path.front() == '/') {
    // On POSIX builds "/" is the root of every absolute folder.
    out.root = "/";
    rest = path.substr(1);
  } else {
    return std::nullopt;
  }
  std::size_t at = 0;
  while (at <= rest.size()) {
    std::size_t end = at;
    while (end < rest.size() && !(verbatim ? rest[end] == '\\' : is_sep(rest[end]))) ++end;
    const std::string_view name = rest.substr(at, end - at);
    at = end + 1;
    if (name.empty() || name == ".") continue;
    if (name == "..") {
      if (!out.parts.empty()) out.parts.pop_back();
      continue;
    }
    out.parts.emplace_back(name);
  }
  return out;
}

std::optional<model::Workbook> rebase_external_link_paths(const model::Workbook& wb,
                                                          std::string_view new_folder) {
  if (!wb.passthrough || !wb.source_folder) return std::nullopt;
  const auto source = normalize_absolute_path(wb.source_folder->first);
  const auto dest = normalize_absolute_path(new_folder);
  if (!source || !dest || *source == *dest) return std::nullopt;
  std::vector<model::PassthroughPart> parts = wb.passthrough->parts;
  bool changed = false;
  for (auto& part : parts)
    for (auto& r : part.relationships) {
      if (!r.external) continue;
      const auto slash = r.rel_type.rfind('/');
      const std::string_view kind = slash == std::string::npos
                                        ? std::string_view(r.rel_type)
                                        : std::string_view(r.rel_type).substr(slash + 1);
      if (!base::ascii_eq_ignore_case(kind, "externalLinkPath")) continue;
      if (auto target = rebase_target(r.resolved_target, *source, *dest)) {
        r.resolved_target = *target;
        r.target_as_written = std::move(*target);
        changed = true;
      }
    }
  if (!changed) return std::nullopt;
  model::Workbook copy = wb;
  model::PassthroughContent content = *wb.passthrough;
  content.parts = std::move(parts);
  copy.passthrough = base::Arc<model::PassthroughContent>::make(std::move(content));
  return copy;
}

}  // namespace tabulorix::xlsx

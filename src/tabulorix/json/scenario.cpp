#include "tabulorix/json/scenario.h"

#include <algorithm>

#include "base/unicode.h"
#include "tabulorix/json/entries.h"

namespace tabulorix::json {

namespace j = base::json;

namespace {

bool is_store_name(const model::DefinedName& n) {
  return !n.scope && base::ascii_eq_ignore_case(n.name, kScenarioStoreName);
}

// The characters of every double-quoted run, a doubled quote inside a run standing for one;
// everything outside the runs (the "&" joints, an "=", spaces) is dropped.
std::string quoted_runs(std::string_view formula) {
  std::string out;
  bool in_run = false;
  for (std::size_t i = 0; i < formula.size(); ++i) {
    const char c = formula[i];
    if (!in_run) {
      in_run = c == '"';
    } else if (c != '"') {
      out += c;
    } else if (i + 1 < formula.size() && formula[i + 1] == '"') {
      out += '"';
      ++i;
    } else {
      in_run = false;
    }
  }
  return out;
}

// Pieces of at most kScenarioPieceLength scalar values, each quoted with its quotes doubled,
// joined by "&". Cuts fall only before a lead byte, so no character is split.
std::string quoted_pieces(std::string_view text) {
  std::string out;
  std::size_t count = 0;
  bool open = false;
  for (const char c : text) {
    const bool lead = (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    if (lead && count == kScenarioPieceLength) {
      out += "\"&";
      open = false;
      count = 0;
    }
    if (!open) {
      out += '"';
      open = true;
    }
    if (lead) ++count;
    out += c;
    if (c == '"') out += '"';
  }
  if (open) out += '"';
  return out;
}

}  // namespace

j::Status json_write_scenarios(j::Writer& w, const std::vector<Scenario>& list) {
  return j::Codec<std::vector<Scenario>>::write(w, list);
}

std::vector<Scenario> load_scenarios(const std::vector<model::DefinedName>& names) {
  auto it = std::find_if(names.begin(), names.end(), is_store_name);
  if (it == names.end()) return {};
  auto list = read_scenario_list_json(quoted_runs(it->formula));
  if (!list) return {};
  return std::move(*list);
}

void store_scenarios(std::vector<model::DefinedName>& names, const std::vector<Scenario>& list) {
  std::erase_if(names, is_store_name);
  if (list.empty()) return;
  j::Writer w(j::Layout::Compact);
  std::string text = json_write_scenarios(w, list) ? w.take() : std::string("[]");
  names.push_back(model::DefinedName{std::string(kScenarioStoreName), std::nullopt,
                                     quoted_pieces(text), std::string(kScenarioStoreComment),
                                     true});
}

}  // namespace tabulorix::json

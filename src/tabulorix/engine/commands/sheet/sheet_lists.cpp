#include "tabulorix/engine/commands/sheet/sheet_lists.h"

#include "tabulorix/formula/parser.h"
#include "tabulorix/formula/printer.h"
#include "tabulorix/formula/ref_adjust.h"

namespace tabulorix::engine {

void drop_sheet_names(std::vector<model::DefinedName>& names, std::size_t sheet) {
  std::erase_if(names, [&](const model::DefinedName& n) { return n.scope && *n.scope == sheet; });
}

std::vector<model::DefinedName> copy_sheet_names(const std::vector<model::DefinedName>& names,
                                                 std::size_t source, std::size_t copy,
                                                 std::string_view source_name,
                                                 std::string_view copy_name) {
  std::vector<model::DefinedName> out;
  for (const auto& n : names) {
    if (!n.scope || *n.scope != source) continue;
    model::DefinedName c = n;
    c.scope = copy;
    std::string_view text = n.formula;
    bool eq = text.starts_with('=');
    if (eq) text.remove_prefix(1);
    if (auto tree = formula::parse_formula(text, false, true)) {
      auto renamed = formula::rename_sheet_references(std::move(*tree), source_name, copy_name);
      c.formula = (eq ? "=" : "") + formula::formula_to_text(renamed);
    }
    out.push_back(std::move(c));
  }
  return out;
}

std::vector<std::string> hidden_sheet_names(const std::vector<base::Arc<model::Sheet>>& sheets) {
  std::vector<std::string> out;
  for (const auto& s : sheets)
    if (s->visibility != model::SheetVisibility::Visible) out.push_back(s->name);
  return out;
}

}  // namespace tabulorix::engine

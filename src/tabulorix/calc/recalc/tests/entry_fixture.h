#pragma once
// Shared by the entry-point tests: the pass fixture's workbook and catalogue, driven through
// recalc_all and recalc_after_edit the way the command system does.
#include <string_view>
#include <utility>
#include <vector>

#include "pass_fixture.h"
#include "tabulorix/calc/recalc/recalc.h"

namespace tabulorix::calc::testing {

class EntryFixture : public PassFixture {
 protected:
  RecalcFunctions fns{&pass_registry(), pass_registry_knows};

  void full() { recalc_all(state, wb, fns); }

  // Applies the inputs (see PassFixture::set) and recalculates after them.
  void edit(std::initializer_list<std::pair<std::string_view, std::string_view>> inputs) {
    std::vector<CellKey> changed;
    for (const auto& [cell, input] : inputs) {
      set(cell, input);
      changed.push_back(key(cell));
    }
    recalc_after_edit(state, wb, changed, fns);
  }
};

}  // namespace tabulorix::calc::testing

// function_cases FILE...: runs worksheet-function case files. Each file is a small session:
//
//   # comment                      blank lines are ignored
//   reset                          a fresh workbook (implicit at the top of every file)
//   date1904                       the workbook uses the 1904 date system
//   set A1 2.675                   typed input; `set A1 '123` is the text "123"
//   set A2 "x y"                   quoted text ("" inside is one quote)
//   set Sheet2!B3 =A1*2            a formula cell; sheets are created as needed
//   name Rate =Sheet1!$A$1         a workbook-wide defined name
//   at C5                          later expects evaluate as if written in C5 (default Sheet1!A1)
//   expect =ROUND(A1,2) -> 2.68
//   expect =PI() -> 3.14159265358979 ~1e-13
//
// Cells are recalculated in full before the first expect after a change. Results compare as
// canonical literals (shortest round-trip numbers); with a tolerance (~1e-13, ~1e-9, ~1e-7) numbers
// compare relatively (absolutely against 0). Ends with "N passed, N failed"; exit 1 on a failure.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "base/decimal.h"
#include "tabulorix/calc/eval/constant_host.h"
#include "tabulorix/calc/eval/eval_thread.h"
#include "tabulorix/calc/recalc/ad_hoc.h"
#include "tabulorix/calc/recalc/recalc.h"
#include "tabulorix/core/input.h"
#include "tabulorix/core/references.h"
#include "tabulorix/model/cell_formula.h"
#include "tabulorix/model/sheet.h"
#include "tabulorix/model/sheet_access.h"
#include "tabulorix/model/workbook.h"

namespace {

using tabulorix::core::Value;
namespace calc = tabulorix::calc;
namespace core = tabulorix::core;
namespace model = tabulorix::model;

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

struct Place {
  std::size_t sheet = 0;
  core::CellRef cell;
};

class Session {
 public:
  Session() { reset(); }

  void reset() {
    wb_ = model::new_workbook();
    at_ = {};
    dirty_ = true;
  }

  // "Sheet2!B3", "'My sheet'!B3" or "B3" (on Sheet1); the sheet is added when missing.
  std::optional<Place> place(std::string_view ref) {
    Place p;
    const auto bang = ref.rfind('!');
    if (bang != ref.npos) {
      std::string name(ref.substr(0, bang));
      if (name.size() >= 2 && name.front() == '\'' && name.back() == '\'') {
        std::string unq;
        for (std::size_t i = 1; i + 1 < name.size(); ++i) {
          unq += name[i];
          if (name[i] == '\'' && i + 2 < name.size() && name[i + 1] == '\'') ++i;
        }
        name = unq;
      }
      auto idx = model::sheet_index_by_name(wb_.sheets, name);
      if (!idx) {
        wb_.sheets.push_back(base::make_arc<model::Sheet>(model::new_sheet(name)));
        idx = wb_.sheets.size() - 1;
      }
      p.sheet = *idx;
      ref = ref.substr(bang + 1);
    }
    auto cell = core::parse_cell_a1(ref);
    if (!cell) return std::nullopt;
    p.cell = *cell;
    return p;
  }

  bool set(std::string_view ref, std::string_view input) {
    auto p = place(ref);
    if (!p) return false;
    model::Sheet& sheet = model::sheet_make_mut(wb_, p->sheet);
    if (!input.empty() && input.front() == '=') {
      model::Cell cell;
      cell.formula = model::share_formula(model::formula_from_text(input));
      model::set_cell(sheet, p->cell.row, p->cell.col, std::move(cell));
    } else if (input.size() >= 2 && input.front() == '"' && input.back() == '"') {
      std::string text;
      for (std::size_t i = 1; i + 1 < input.size(); ++i) {
        text += input[i];
        if (input[i] == '"' && input[i + 1] == '"') ++i;
      }
      model::set_cell_value(sheet, p->cell.row, p->cell.col, Value::text(text));
    } else {
      const bool d1904 = wb_.date_system == model::DateSystem::D1904;
      model::set_cell_value(sheet, p->cell.row, p->cell.col,
                            core::value_from_input_text(input, d1904, 2024).value);
    }
    dirty_ = true;
    return true;
  }

  void add_name(std::string_view name, std::string_view formula) {
    wb_.names.push_back({std::string(name), std::nullopt, std::string(formula), {}, false});
    dirty_ = true;
  }

  void set_1904() {
    wb_.date_system = model::DateSystem::D1904;
    dirty_ = true;
  }

  bool at(std::string_view ref) {
    auto p = place(ref);
    if (!p) return false;
    at_ = *p;
    return true;
  }

  Value eval(std::string_view formula) {
    if (dirty_) {
      calc::RecalcState state;
      calc::recalc_all(state, wb_);
      dirty_ = false;
    }
    return calc::eval_formula_text(wb_, at_.sheet, at_.cell.row, at_.cell.col, formula);
  }

 private:
  model::Workbook wb_;
  Place at_;
  bool dirty_ = true;
};

// The expected side as a value: a literal is a formula of constants.
Value literal_value(std::string_view literal) {
  static const model::Workbook empty = model::new_workbook();
  return calc::eval_formula_text(empty, 0, 0, 0, "=" + std::string(literal));
}

bool close_enough(const Value& got, const Value& want, double tol) {
  if (got.is_array() != want.is_array()) return false;
  if (got.is_array()) {
    const auto& a = got.as_array();
    const auto& b = want.as_array();
    if (a.rows != b.rows || a.cols != b.cols) return false;
    for (std::size_t r = 0; r < a.rows; ++r)
      for (std::size_t c = 0; c < a.cols; ++c) {
        const Value* x = a.at(r, c);
        const Value* y = b.at(r, c);
        if (!x || !y) {
          if (x != y) return false;
          continue;
        }
        if (!close_enough(*x, *y, tol)) return false;
      }
    return true;
  }
  if (got.is_number() && want.is_number()) {
    const double g = got.as_number();
    const double w = want.as_number();
    if (g == w) return true;
    if (!std::isfinite(g) || !std::isfinite(w)) return false;
    const double scale = std::fabs(w) == 0 ? 1.0 : std::fabs(w);
    return std::fabs(g - w) <= tol * scale;
  }
  return calc::canonical_value_text(got) == calc::canonical_value_text(want);
}

struct Counts {
  int passed = 0;
  int failed = 0;
};

void run_file(const char* path, Counts& counts) {
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "%s: cannot open\n", path);
    ++counts.failed;
    return;
  }
  Session session;
  std::string line;
  int number = 0;
  auto fail = [&](const std::string& what) {
    std::fprintf(stderr, "%s:%d: %s\n", path, number, what.c_str());
    ++counts.failed;
  };
  while (std::getline(in, line)) {
    ++number;
    std::string_view s = trim(line);
    if (s.empty() || s.front() == '#') continue;
    const auto space = s.find(' ');
    const std::string_view word = s.substr(0, space);
    const std::string_view rest = space == s.npos ? std::string_view() : trim(s.substr(space));
    if (word == "reset") {
      session.reset();
    } else if (word == "date1904") {
      session.set_1904();
    } else if (word == "set" || word == "name") {
      const auto gap = rest.find(' ');
      if (gap == rest.npos) {
        fail("want `" + std::string(word) + " WHERE VALUE`");
        continue;
      }
      const std::string_view where = rest.substr(0, gap);
      const std::string_view value = trim(rest.substr(gap));
      if (word == "name") {
        session.add_name(where, value);
      } else if (!session.set(where, value)) {
        fail("bad cell `" + std::string(where) + "`");
      }
    } else if (word == "at") {
      if (!session.at(rest)) fail("bad cell `" + std::string(rest) + "`");
    } else if (word == "expect") {
      const auto arrow = rest.rfind(" -> ");
      if (arrow == rest.npos) {
        fail("want `expect =FORMULA -> VALUE`");
        continue;
      }
      const std::string_view formula = trim(rest.substr(0, arrow));
      std::string_view want = trim(rest.substr(arrow + 4));
      std::optional<double> tol;
      const auto tilde = want.rfind(" ~");
      if (tilde != want.npos) {
        auto t = base::parse_decimal(trim(want.substr(tilde + 2)));
        if (!t || !(*t > 0)) {
          fail("bad tolerance");
          continue;
        }
        tol = *t;
        want = trim(want.substr(0, tilde));
      }
      const Value got = session.eval(formula);
      const std::string got_text = calc::canonical_value_text(got);
      const bool ok = tol ? close_enough(got, literal_value(want), *tol) : got_text == want;
      if (ok) {
        ++counts.passed;
      } else {
        fail("expect " + std::string(formula) + " -> " + std::string(want) + "\n    got " +
             got_text);
      }
    } else {
      fail("unknown directive `" + std::string(word) + "`");
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: function_cases FILE...\n", stderr);
    return 2;
  }
  Counts counts;
  const bool ran = calc::run_with_eval_stack([&] {
    for (int i = 1; i < argc; ++i) run_file(argv[i], counts);
  });
  if (!ran) {
    std::fputs("function_cases: could not start the evaluation thread\n", stderr);
    return 1;
  }
  std::printf("%d passed, %d failed\n", counts.passed, counts.failed);
  return counts.failed == 0 ? 0 : 1;
}

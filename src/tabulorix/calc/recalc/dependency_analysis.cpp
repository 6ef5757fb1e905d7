#include "tabulorix/calc/recalc/dependency_analysis.h"

#include <absl/container/inlined_vector.h>

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "tabulorix/calc/eval/function_call.h"
#include "tabulorix/functions/registry.h"
#include "tabulorix/model/cell_formula.h"

namespace tabulorix::calc {
namespace {

using formula::FormulaExpr;

using core::kLastCol;
using core::kLastRow;

constexpr std::array<std::string_view, 9> kVolatileNames = {
    "NOW", "TODAY", "RAND", "RANDBETWEEN", "RANDARRAY", "OFFSET", "INDIRECT", "CELL", "INFO",
};

template <std::size_t N>
bool in_list(const std::array<std::string_view, N>& list, std::string_view name) noexcept {
  return std::find(list.begin(), list.end(), name) != list.end();
}

struct Rect {
  std::uint32_t row0, col0, row1, col1;
};

Rect ref_rect(const formula::RefShape& shape) {
  const auto& a = shape.first;
  const auto& b = shape.second;
  switch (shape.kind) {
    case formula::RefShape::Kind::Cell:
      return {a.row, a.col, a.row, a.col};
    case formula::RefShape::Kind::Area:
      return {std::min(a.row, b.row), std::min(a.col, b.col), std::max(a.row, b.row),
              std::max(a.col, b.col)};
    case formula::RefShape::Kind::Rows:
      return {std::min(a.row, b.row), 0, std::max(a.row, b.row), kLastCol};
    case formula::RefShape::Kind::Columns:
      break;
  }
  return {0, std::min(a.col, b.col), kLastRow, std::max(a.col, b.col)};
}

constexpr std::size_t kNoGroup = static_cast<std::size_t>(-1);

// A visit frame has a node; a close frame has none and names the group it closes.
struct Frame {
  const FormulaExpr* node;
  std::size_t context;  // group the node's references also widen, or kNoGroup
  std::size_t group;    // close frames: the group to close
};

// The walk's stack: in place for the small trees most formulas have, the deeper part on the heap.
// Pushes and pops stay inline and touch whole frames field by field, which keeps this hot loop
// free of calls and of wide reloads of just-stored frames.
class FrameStack {
 public:
  bool empty() const noexcept { return size_ == 0; }
  void push(const FormulaExpr* node, std::size_t context, std::size_t group) {
    if (size_ < kInline) {
      Frame& f = inline_[size_];
      f.node = node;
      f.context = context;
      f.group = group;
    } else {
      deep_.push_back(Frame{node, context, group});
    }
    ++size_;
  }
  // Precondition: not empty.
  Frame pop() {
    --size_;
    if (size_ >= kInline) {
      const Frame f = deep_.back();
      deep_.pop_back();
      return f;
    }
    const Frame& f = inline_[size_];
    Frame out;
    out.node = f.node;
    out.context = f.context;
    out.group = f.group;
    return out;
  }

 private:
  static constexpr std::size_t kInline = 32;
  Frame inline_[kInline];
  std::vector<Frame> deep_;
  std::size_t size_ = 0;
};

class Walk {
 public:
  Walk(const model::Workbook& workbook, std::uint64_t sheet, FunctionKnownTest known)
      : workbook_(workbook), sheet_(sheet), known_(known) {}

  FormulaDeps run(const FormulaExpr& root) {
    stack_.push(&root, kNoGroup, kNoGroup);
    std::uint64_t visits = 0;
    while (!stack_.empty()) {
      const Frame f = stack_.pop();
      if (!f.node) {
        close_group(f.group, f.context);
        continue;
      }
      if (++visits > kMaxDependencyVisits) {
        deps_.is_volatile = true;
        break;
      }
      visit(*f.node, f.context);
    }
    return std::move(deps_);
  }

 private:
  void push_visit(const FormulaExpr& node, std::size_t context) {
    stack_.push(&node, context, kNoGroup);
  }
  // Children go on the stack last first, so they are walked first to last.
  void push_children(std::span<const formula::ExprBox> children, std::size_t context) {
    for (auto it = children.rbegin(); it != children.rend(); ++it) push_visit(**it, context);
  }

  void visit(const FormulaExpr& node, std::size_t context) {
    std::visit(
        [&](const auto& n) {
          using N = std::decay_t<decltype(n)>;
          if constexpr (std::is_same_v<N, formula::ParenNode>) {
            push_visit(*n.inner, context);
          } else if constexpr (std::is_same_v<N, formula::UnaryNode>) {
            push_visit(*n.operand, context);
          } else if constexpr (std::is_same_v<N, formula::ArrayNode>) {
            for (auto row = n.rows.rbegin(); row != n.rows.rend(); ++row)
              push_children(*row, context);
          } else if constexpr (std::is_same_v<N, formula::RefNode>) {
            record(ref_rect(n.shape), n.sheet, context);
          } else if constexpr (std::is_same_v<N, formula::NameNode> ||
                               std::is_same_v<N, formula::StructRefNode>) {
            deps_.is_volatile = true;
          } else if constexpr (std::is_same_v<N, formula::BinaryNode>) {
            std::size_t inner = context;
            if (n.op == formula::BinaryOp::Range) {
              inner = groups_.size();
              groups_.emplace_back();
              stack_.push(nullptr, context, inner);
            }
            push_visit(*n.right, inner);
            push_visit(*n.left, inner);
          } else if constexpr (std::is_same_v<N, formula::CallNode>) {
            apply_function_rules(n, context);
            push_children(n.args, context);
          } else if constexpr (std::is_same_v<N, formula::ApplyNode>) {
            push_children(n.args, context);
            push_visit(*n.callee, context);
          }
        },
        node.node);
  }

  void close_group(std::size_t group, std::size_t parent) {
    std::vector<RangeDep> rects = std::move(groups_[group]);
    groups_[group].clear();
    for (const RangeDep& r : rects) {
      if (parent != kNoGroup) merge_into(parent, r);
      deps_.ranges.push_back(r);
    }
  }

  void merge_into(std::size_t group, const RangeDep& r) {
    for (RangeDep& g : groups_[group]) {
      if (g.sheet != r.sheet) continue;
      g.row0 = std::min(g.row0, r.row0);
      g.col0 = std::min(g.col0, r.col0);
      g.row1 = std::max(g.row1, r.row1);
      g.col1 = std::max(g.col1, r.col1);
      return;
    }
    groups_[group].push_back(r);
  }

  std::optional<std::uint64_t> sheet_position(const std::string& name) const {
    auto i = model::sheet_index_by_name(workbook_.sheets, name);
    if (!i) return std::nullopt;
    return static_cast<std::uint64_t>(*i);
  }

  void record(const Rect& rect, const formula::RefSheet& part, std::size_t context) {
    std::uint64_t first = sheet_;
    std::uint64_t last = sheet_;
    if (part.kind() == formula::RefSheet::Kind::One) {
      auto s = sheet_position(part.first());
      if (!s) return;
      first = last = *s;
    } else if (part.kind() == formula::RefSheet::Kind::Range) {
      auto a = sheet_position(part.first());
      auto b = sheet_position(part.last());
      if (!a || !b) return;
      first = std::min(*a, *b);
      last = std::max(*a, *b);
    }
    for (std::uint64_t s = first;; ++s) {
      const RangeDep r{rect.row0, rect.col0, rect.row1, rect.col1, s};
      if (context != kNoGroup) merge_into(context, r);
      deps_.ranges.push_back(r);
      if (s == last) break;
    }
  }

  static bool is_constant_node(const FormulaExpr& e) {
    switch (e.kind()) {
      case formula::ExprKind::Number:
      case formula::ExprKind::Text:
      case formula::ExprKind::Bool:
      case formula::ExprKind::Error:
      case formula::ExprKind::Array:
      case formula::ExprKind::Missing:
        return true;
      default:
        return false;
    }
  }

  // SUMIF/AVERAGEIF read a sum range of the criteria range's shape from the third argument's
  // corner.
  void sumif_reshape(const formula::CallNode& call, std::size_t context) {
    const auto* criteria = call.args[0]->get_if<formula::RefNode>();
    const auto* sum = call.args[2]->get_if<formula::RefNode>();
    if (!criteria || !sum) {
      if (!is_constant_node(*call.args[2])) deps_.is_volatile = true;
      return;
    }
    const Rect c = ref_rect(criteria->shape);
    const Rect s = ref_rect(sum->shape);
    const std::uint64_t row1 =
        std::min<std::uint64_t>(std::uint64_t{s.row0} + (std::uint64_t{c.row1} - c.row0), kLastRow);
    const std::uint64_t col1 =
        std::min<std::uint64_t>(std::uint64_t{s.col0} + (std::uint64_t{c.col1} - c.col0), kLastCol);
    const Rect r{std::min<std::uint32_t>(s.row0, static_cast<std::uint32_t>(row1)),
                 std::min<std::uint32_t>(s.col0, static_cast<std::uint32_t>(col1)),
                 std::max<std::uint32_t>(s.row0, static_cast<std::uint32_t>(row1)),
                 std::max<std::uint32_t>(s.col0, static_cast<std::uint32_t>(col1))};
    record(r, sum->sheet, context);
  }

  // GETPIVOTDATA reads the report of the pivot table its second argument points into.
  void pivot_report(const formula::CallNode& call, std::size_t context) {
    if (call.args.size() <= 1) {
      deps_.is_volatile = true;
      return;
    }
    const auto* ref = call.args[1]->get_if<formula::RefNode>();
    std::optional<std::uint64_t> sheet;
    if (ref && ref->sheet.kind() == formula::RefSheet::Kind::None) sheet = sheet_;
    if (ref && ref->sheet.kind() == formula::RefSheet::Kind::One)
      sheet = sheet_position(ref->sheet.first());
    if (!sheet || *sheet >= workbook_.sheets.size()) {
      deps_.is_volatile = true;
      return;
    }
    const Rect a = ref_rect(ref->shape);
    for (const model::PivotTable& pivot : workbook_.sheets[*sheet]->pivots) {
      if (!pivot.last_range) continue;
      const core::RangeRef& lr = *pivot.last_range;
      const Rect p{std::min(lr.start.row, lr.end.row), std::min(lr.start.col, lr.end.col),
                   std::max(lr.start.row, lr.end.row), std::max(lr.start.col, lr.end.col)};
      if (p.row0 <= a.row1 && p.row1 >= a.row0 && p.col0 <= a.col1 && p.col1 >= a.col0) {
        record(p, ref->sheet, context);
        return;
      }
    }
    deps_.is_volatile = true;
  }

  void apply_function_rules(const formula::CallNode& call, std::size_t context) {
    const std::string_view name = call.name;
    if (in_list(kVolatileNames, name)) {
      deps_.is_volatile = true;
    } else if (name == "SUMIF" || name == "AVERAGEIF") {
      if (call.args.size() == 3) sumif_reshape(call, context);
    } else if (name == "GETPIVOTDATA") {
      pivot_report(call, context);
    } else if (!evaluator_function_names(name) && !(known_ && known_(name))) {
      deps_.is_volatile = true;
    }
  }

  const model::Workbook& workbook_;
  std::uint64_t sheet_;
  FunctionKnownTest known_;
  // Most formulas are small: their walk needs no heap beyond the result.
  FrameStack stack_;
  absl::InlinedVector<std::vector<RangeDep>, 2> groups_;
  FormulaDeps deps_;
};

}  // namespace

bool registry_knows_function(std::string_view name) {
  // Call nodes hold normalised names, so the registry's own normalisation is skipped.
  return functions::function_registry().find_exact(name) != nullptr;
}

FormulaDeps analyze_formula_dependencies(const model::Workbook& workbook, std::uint64_t sheet,
                                         const formula::FormulaExpr& tree,
                                         FunctionKnownTest known) {
  return Walk(workbook, sheet, known).run(tree);
}

std::optional<FormulaDeps> formula_dependencies(const model::CellFormula& formula,
                                                const model::Workbook& workbook,
                                                std::uint64_t sheet, FunctionKnownTest known) {
  // The kept tree is read in place: no count traffic on a tree that many cells may share.
  if (formula.tree) return analyze_formula_dependencies(workbook, sheet, *formula.tree, known);
  base::Arc<formula::FormulaExpr> tree = model::formula_tree(formula);
  if (!tree) return std::nullopt;
  return analyze_formula_dependencies(workbook, sheet, *tree, known);
}

bool evaluator_function_names(std::string_view name) noexcept {
  return is_evaluator_only_name(name);
}

bool is_known_function_name(std::string_view name) {
  std::string upper(name);
  for (char& ch : upper)
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  return evaluator_function_names(upper) || functions::lookup_function(name) != nullptr;
}

}  // namespace tabulorix::calc

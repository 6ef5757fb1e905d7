#include "tabulorix/xlsx/formula/array_walk.h"

#include <algorithm>
#include <array>
#include <utility>

#include "base/unicode.h"
#include "tabulorix/formula/parser.h"
#include "tabulorix/formula/printer.h"
#include "tabulorix/formula/tree_walk.h"
#include "tabulorix/model/cell_formula.h"
#include "tabulorix/model/sheet_access.h"
#include "tabulorix/xlsx/formula/array_functions.h"

namespace tabulorix::xlsx {
namespace {

using formula::BinaryNode;
using formula::BinaryOp;
using formula::FormulaExpr;
using formula::ParenNode;
using formula::RefShape;
using formula::UnaryNode;
using formula::UnaryOp;

// Native frames one formula may take; parsed trees stay far below, built ones are cut short.
constexpr std::uint32_t kMaxFrames = 2048;

bool is_reference_op(BinaryOp op) noexcept {
  return op == BinaryOp::Range || op == BinaryOp::Union || op == BinaryOp::Intersect;
}

bool is_explicit_at(const FormulaExpr& n) noexcept {
  const auto* u = n.get_if<UnaryNode>();
  return u && u->op == UnaryOp::ImplicitIntersect;
}

ArgMode or_array(ArgMode own, ArgMode mode) noexcept {
  return own == ArgMode::Array ? ArgMode::Array : mode;
}

std::string memo_key(std::string_view lower_name, std::size_t scope, bool pass) {
  std::string key(lower_name);
  key += '\0';
  key += std::to_string(scope);
  key += pass ? '1' : '0';
  return key;
}

std::string record_key(const NameRecord& r) { return memo_key(r.name, r.scope, r.second_pass); }

ArrayWalk::MemoEntry* find_memo(ArrayWalk& walk, const std::string& key) {
  for (auto& m : walk.name_memo)
    if (m.key == key) return &m;
  return nullptr;
}

void memo_done(ArrayWalk& walk, std::string key, ArrayShape shape, bool one_cell) {
  if (auto* m = find_memo(walk, key)) {
    m->shape = shape;
    m->one_cell = one_cell;
    m->done = true;
    return;
  }
  walk.name_memo.push_back({std::move(key), shape, one_cell, true});
}

ArrayShape reference_shape(ArrayWalk& walk, const formula::RefNode& ref) {
  if (ref.sheet.kind() == formula::RefSheet::Kind::Range) return ArrayShape::Range;
  switch (ref.shape.kind) {
    case RefShape::Kind::Cell:
      return ArrayShape::Scalar;
    case RefShape::Kind::Rows:
    case RefShape::Kind::Columns:
      return ArrayShape::Range;
    case RefShape::Kind::Area:
      if (ref.shape.first.row != ref.shape.second.row ||
          ref.shape.first.col != ref.shape.second.col)
        return ArrayShape::Range;
      walk.saw_one_cell_area = true;
      return walk.second_pass ? ArrayShape::Range : ArrayShape::Scalar;
  }
  return ArrayShape::Range;
}

ArrayShape structured_reference_shape(ArrayWalk& walk, const formula::StructRefNode& s,
                                      std::size_t sheet) {
  const formula::StructRefParts& parts = *s.parts;
  const model::Table* table = nullptr;
  const auto& sheets = walk.workbook->sheets;
  if (!parts.table.empty()) {
    if (const auto at = model::find_table_by_name(sheets, parts.table))
      table = &sheets[at->first]->tables[at->second];
  } else {
    walk.uses_this_table_ref = true;
    if (sheet < sheets.size()) table = model::table_at_cell(*sheets[sheet], walk.row, walk.col);
  }
  bool single_row = false;
  for (const formula::StructItem item : parts.items)
    single_row = single_row || item == formula::StructItem::Headers ||
                 item == formula::StructItem::Totals || item == formula::StructItem::ThisRow;
  if (parts.first_column) {
    if (!parts.last_column || base::ascii_eq_ignore_case(*parts.first_column, *parts.last_column))
      return single_row ? ArrayShape::Scalar : ArrayShape::Range;
    return ArrayShape::Range;
  }
  if (!table) return ArrayShape::Range;
  return table->columns.size() == 1 && single_row ? ArrayShape::Scalar : ArrayShape::Range;
}

// The value-position rule: a range where one value is wanted is narrowed with "@".
Walked narrow_in_value_position(ArrayWalk& walk, const FormulaExpr& node, Walked w, ArgMode mode,
                                bool union_flag) {
  if (mode != ArgMode::Value || w.shape != ArrayShape::Range) return w;
  const auto* b = node.get_if<BinaryNode>();
  if (b && b->op == BinaryOp::Union && !union_flag) return {std::move(w.node), ArrayShape::Scalar};
  ++walk.intersections;
  return {wrap_in_at(walked_tree(std::move(w), node)), ArrayShape::Scalar};
}

Walked walk_unary(ArrayWalk& walk, const FormulaExpr& node, const UnaryNode& u, std::size_t sheet,
                  ArgMode mode, std::uint64_t depth) {
  Walked operand;
  ArrayShape shape = ArrayShape::Scalar;
  switch (u.op) {
    case UnaryOp::TrimLeading:
    case UnaryOp::TrimTrailing:
    case UnaryOp::TrimAll:
    case UnaryOp::Spill:
      operand = walk_node(walk, *u.operand, sheet, or_array(mode, ArgMode::Reference), depth + 1);
      shape = ArrayShape::Range;
      break;
    case UnaryOp::Neg:
    case UnaryOp::Plus:
    case UnaryOp::Percent:
      operand = walk_node(walk, *u.operand, sheet, or_array(mode, ArgMode::Value), depth + 1);
      shape = operand.shape != ArrayShape::Scalar ? ArrayShape::Array : ArrayShape::Scalar;
      break;
    case UnaryOp::ImplicitIntersect:
      if (walk.explicit_at) return walk_explicit_at(walk, *u.operand, sheet, mode, depth, false);
      operand = walk_node(walk, *u.operand, sheet, or_array(mode, ArgMode::Reference), depth + 1);
      shape = ArrayShape::Scalar;
      break;
  }
  if (!operand.node) return {std::nullopt, shape};
  (void)node;
  return {FormulaExpr::unary(u.op, std::move(*operand.node)), shape};
}

struct FrameGuard {
  explicit FrameGuard(ArrayWalk& w) : walk(w) { ++walk.frames; }
  ~FrameGuard() { --walk.frames; }
  FrameGuard(const FrameGuard&) = delete;
  FrameGuard& operator=(const FrameGuard&) = delete;
  ArrayWalk& walk;
};

}  // namespace

const NameShapeCache::Entry* NameShapeCache::find(const std::string& key) const {
  const auto it = entries_.find(key);
  return it == entries_.end() ? nullptr : &it->second;
}

void NameShapeCache::insert(std::string key, Entry entry) {
  if (entries_.size() >= kMaxEntries) return;
  entries_.try_emplace(std::move(key), std::move(entry));
}

ArrayWalk new_array_walk(const model::Workbook& workbook, std::uint32_t row, std::uint32_t col,
                         const ArrayFunctionRegistry& registry, NameShapeCache& cache) {
  ArrayWalk walk;
  walk.workbook = &workbook;
  walk.name_cache = &cache;
  walk.registry = &registry;
  walk.row = row;
  walk.col = col;
  return walk;
}

bool wraps_bare(const FormulaExpr& node) noexcept {
  switch (node.kind()) {
    case formula::ExprKind::Array:
    case formula::ExprKind::Ref:
    case formula::ExprKind::Name:
    case formula::ExprKind::StructRef:
    case formula::ExprKind::Call:
      return true;
    case formula::ExprKind::Unary: {
      const auto& u = node.as<UnaryNode>();
      return u.op == UnaryOp::Spill && u.operand->is<formula::RefNode>();
    }
    default:
      return false;
  }
}

FormulaExpr wrap_in_at(FormulaExpr node) {
  if (!wraps_bare(node)) node = FormulaExpr::paren(std::move(node));
  return FormulaExpr::unary(UnaryOp::ImplicitIntersect, std::move(node));
}

std::optional<FormulaExpr> survives_round_trip(FormulaExpr tree) {
  auto parsed = formula::parse_formula(formula::formula_to_text(tree));
  if (!parsed || !formula::formula_tree_eq(*parsed, tree)) return std::nullopt;
  return tree;
}

FormulaExpr walked_tree(Walked&& walked, const FormulaExpr& original) {
  if (walked.node) return std::move(*walked.node);
  return formula::clone_formula_tree(original);
}

Walked walk_node(ArrayWalk& walk, const FormulaExpr& node, std::size_t sheet, ArgMode mode,
                 std::uint64_t depth) {
  walk.deepest = std::max(walk.deepest, depth);
  if (depth >= ArrayWalk::kMaxDepth || walk.budget == 0 || walk.frames >= kMaxFrames) {
    walk.complete = false;
    return {std::nullopt, ArrayShape::Array};
  }
  const FrameGuard guard(walk);
  --walk.budget;
  const bool union_flag = std::exchange(walk.union_needs_at, false);

  Walked w;
  switch (node.kind()) {
    case formula::ExprKind::Number:
    case formula::ExprKind::Text:
    case formula::ExprKind::Bool:
    case formula::ExprKind::Error:
    case formula::ExprKind::Missing:
      return w;
    case formula::ExprKind::Array: {
      const auto& rows = node.as<formula::ArrayNode>().rows;
      const bool one = rows.empty() || (rows.size() == 1 && rows[0].size() < 2);
      w.shape = one ? ArrayShape::Scalar : ArrayShape::Array;
      break;
    }
    case formula::ExprKind::Ref:
      w.shape = reference_shape(walk, node.as<formula::RefNode>());
      break;
    case formula::ExprKind::Name:
      w.shape = name_shape(walk, node.as<formula::NameNode>().name, sheet, depth);
      break;
    case formula::ExprKind::StructRef:
      w.shape = structured_reference_shape(walk, node.as<formula::StructRefNode>(), sheet);
      break;
    case formula::ExprKind::Unary: {
      if (is_explicit_at(node)) walk.union_needs_at = union_flag;
      w = walk_unary(walk, node, node.as<UnaryNode>(), sheet, mode, depth);
      walk.union_needs_at = false;
      break;
    }
    case formula::ExprKind::Binary:
      w = walk_operator_chain(walk, node, sheet, mode, depth);
      break;
    case formula::ExprKind::Call:
      w = walk_call(walk, node, sheet, mode, depth + 1);
      break;
    case formula::ExprKind::Apply:
      walk.legacy_ok = false;
      w.shape = ArrayShape::Array;
      break;
    case formula::ExprKind::Paren: {
      walk.union_needs_at = union_flag;
      Walked inner = walk_node(walk, *node.as<ParenNode>().inner, sheet, mode, depth + 1);
      walk.union_needs_at = false;
      w.shape = inner.shape;
      if (inner.node) w.node = FormulaExpr::paren(std::move(*inner.node));
      break;
    }
  }
  return narrow_in_value_position(walk, node, std::move(w), mode, union_flag);
}

Walked walk_operator_chain(ArrayWalk& walk, const FormulaExpr& node, std::size_t sheet,
                           ArgMode mode, std::uint64_t depth) {
  struct Frame {
    const FormulaExpr* expr;
    ArgMode mode;
  };
  // Most chains are short; a long one spills to the heap.
  std::array<Frame, 16> inline_spine{};
  std::vector<Frame> long_spine;
  std::size_t length = 0;
  const auto push = [&](Frame f) {
    if (length < inline_spine.size()) {
      inline_spine[length] = f;
    } else {
      if (long_spine.empty()) long_spine.assign(inline_spine.begin(), inline_spine.end());
      long_spine.push_back(f);
    }
    ++length;
  };
  const auto frame = [&](std::size_t i) -> const Frame& {
    return long_spine.empty() ? inline_spine[i] : long_spine[i];
  };
  const FormulaExpr* at = &node;
  ArgMode at_mode = mode;
  while (const auto* b = at->get_if<BinaryNode>()) {
    if (length > 0) {
      if (walk.budget == 0) {
        walk.complete = false;
      } else {
        --walk.budget;
      }
    }
    push({at, at_mode});
    at_mode = at_mode == ArgMode::Array ? ArgMode::Array
              : is_reference_op(b->op)  ? ArgMode::Reference
                                        : ArgMode::Value;
    at = b->left.get();
  }
  Walked left = walk_node(walk, *at, sheet, at_mode, depth);
  const FormulaExpr* left_original = at;
  for (std::size_t i = length; i-- > 0;) {
    const Frame& f = frame(i);
    const auto& b = f.expr->as<BinaryNode>();
    const bool reference = is_reference_op(b.op);
    const ArgMode right_mode = f.mode == ArgMode::Array ? ArgMode::Array
                               : reference              ? ArgMode::Reference
                                                        : ArgMode::Value;
    Walked right = walk_node(walk, *b.right, sheet, right_mode, depth);
    Walked built;
    if (left.node || right.node)
      built.node = FormulaExpr::binary(b.op, walked_tree(std::move(left), *left_original),
                                       walked_tree(std::move(right), *b.right));
    if (!reference) {
      built.shape = left.shape != ArrayShape::Scalar || right.shape != ArrayShape::Scalar
                        ? ArrayShape::Array
                        : ArrayShape::Scalar;
    } else if (i == 0 || f.mode != ArgMode::Value) {
      built.shape = ArrayShape::Range;
    } else {
      ++walk.intersections;
      built.node = wrap_in_at(walked_tree(std::move(built), *f.expr));
      built.shape = ArrayShape::Scalar;
    }
    left = std::move(built);
    left_original = f.expr;
  }
  return left;
}

ArrayShape name_shape(ArrayWalk& walk, std::string_view text, std::size_t sheet,
                      std::uint64_t depth) {
  for (auto it = walk.lets.rbegin(); it != walk.lets.rend(); ++it)
    if (base::ascii_eq_ignore_case(it->first, text)) return it->second;

  const model::Workbook& wb = *walk.workbook;
  std::size_t scope = sheet;
  std::string_view name = text;
  if (const std::size_t bang = text.rfind('!'); bang != std::string_view::npos) {
    const std::string sheet_name = core::unquote_sheet_name(text.substr(0, bang));
    if (const auto index = model::sheet_index_by_name(wb.sheets, sheet_name)) scope = *index;
    name = text.substr(bang + 1);
  }
  const model::DefinedName* defined = model::find_defined_name(wb, name, scope);
  if (!defined)
    return model::find_table_by_name(wb.sheets, name) ? ArrayShape::Range : ArrayShape::Scalar;

  const std::string lower = base::ascii_to_lower(name);
  std::string key = memo_key(lower, scope, walk.second_pass);
  if (const auto* m = find_memo(walk, key)) {
    walk.used_memo = true;
    if (!m->done) {
      walk.legacy_ok = false;
      return ArrayShape::Array;
    }
    walk.saw_one_cell_area = walk.saw_one_cell_area || m->one_cell;
    return m->shape;
  }

  if (const NameShapeCache::Entry* e = walk.name_cache->find(key);
      e && depth + 1 + e->depth_used < ArrayWalk::kMaxDepth && e->nodes_used <= walk.budget &&
      std::none_of(e->dependencies.begin(), e->dependencies.end(), [&](const NameRecord& r) {
        return find_memo(walk, record_key(r)) != nullptr;
      })) {
    walk.deepest = std::max(walk.deepest, depth + 1 + e->depth_used);
    walk.legacy_ok = walk.legacy_ok && e->legacy;
    walk.saw_one_cell_area = walk.saw_one_cell_area || e->one_cell;
    walk.budget -= e->nodes_used;
    for (const NameRecord& r : e->dependencies) {
      memo_done(walk, record_key(r), r.shape, r.one_cell);
      walk.dependencies.push_back(r);
    }
    return e->shape;
  }

  std::string_view formula_text = defined->formula;
  while (!formula_text.empty() && formula_text.front() == '=') formula_text.remove_prefix(1);
  auto tree = formula::parse_formula(formula_text, false, true);
  if (!tree) return ArrayShape::Array;

  walk.name_memo.push_back({key, ArrayShape::Scalar, false, false});
  struct Saved {
    std::vector<std::pair<std::string, ArrayShape>> lets;
    bool saw_one_cell_area;
    std::uint64_t budget;
    std::size_t dependencies;
    std::uint64_t deepest;
    bool legacy_ok, complete, uses_this_table_ref, used_memo, probing, explicit_at;
    std::uint64_t intersections;
  } saved{std::move(walk.lets), walk.saw_one_cell_area, walk.budget,      walk.dependencies.size(),
          walk.deepest,         walk.legacy_ok,         walk.complete,    walk.uses_this_table_ref,
          walk.used_memo,       walk.probing,           walk.explicit_at, walk.intersections};
  walk.lets.clear();
  walk.saw_one_cell_area = false;
  walk.uses_this_table_ref = false;
  walk.used_memo = false;
  walk.legacy_ok = true;
  walk.complete = true;
  walk.deepest = 0;
  walk.probing = true;
  walk.explicit_at = false;

  const std::size_t name_sheet =
      defined->scope && *defined->scope < wb.sheets.size() ? *defined->scope : sheet;
  const ArrayShape shape = walk_node(walk, *tree, name_sheet, ArgMode::Array, depth + 1).shape;

  const bool name_legacy = walk.legacy_ok;
  const bool name_complete = walk.complete;
  const bool name_table_ref = walk.uses_this_table_ref;
  const bool name_memo_used = walk.used_memo;
  const bool one_cell = walk.saw_one_cell_area;
  const std::uint64_t name_deepest = walk.deepest;

  walk.lets = std::move(saved.lets);
  walk.legacy_ok = walk.legacy_ok && saved.legacy_ok;
  walk.complete = walk.complete && saved.complete;
  walk.uses_this_table_ref = walk.uses_this_table_ref || saved.uses_this_table_ref;
  walk.used_memo = walk.used_memo || saved.used_memo;
  walk.deepest = std::max(walk.deepest, saved.deepest);
  walk.probing = saved.probing;
  walk.explicit_at = saved.explicit_at;
  walk.intersections = saved.intersections;
  walk.saw_one_cell_area = saved.saw_one_cell_area || one_cell;
  walk.dependencies.push_back({lower, scope, walk.second_pass, shape, one_cell});

  if (name_complete && !name_table_ref && !name_memo_used) {
    NameShapeCache::Entry entry;
    entry.dependencies.assign(
        walk.dependencies.begin() + static_cast<std::ptrdiff_t>(saved.dependencies),
        walk.dependencies.end());
    entry.shape = shape;
    entry.legacy = name_legacy;
    entry.one_cell = one_cell;
    entry.depth_used = name_deepest > depth + 1 ? name_deepest - (depth + 1) : 0;
    entry.nodes_used = saved.budget - walk.budget;
    walk.name_cache->insert(key, std::move(entry));
  }
  memo_done(walk, std::move(key), shape, one_cell);
  return shape;
}

ArrayShape probe_shape(ArrayWalk& walk, const FormulaExpr& tree, std::size_t sheet,
                       std::uint64_t depth) {
  const bool probing = std::exchange(walk.probing, true);
  const bool explicit_at = std::exchange(walk.explicit_at, false);
  const std::uint64_t intersections = walk.intersections;
  const ArrayShape shape = walk_node(walk, tree, sheet, ArgMode::Array, depth).shape;
  walk.probing = probing;
  walk.explicit_at = explicit_at;
  walk.intersections = intersections;
  return shape;
}

Walked analyze_formula_root(ArrayWalk& walk, const FormulaExpr& tree, std::size_t sheet) {
  walk.root_shape = ArrayShape::Scalar;
  if (walk.explicit_at && is_explicit_at(tree)) {
    const FrameGuard guard(walk);
    return walk_explicit_at(walk, *tree.as<UnaryNode>().operand, sheet, ArgMode::Value, 0, true);
  }
  Walked w = walk_node(walk, tree, sheet, ArgMode::Value, 0);
  walk.root_shape = w.shape;
  if (w.shape == ArrayShape::Array && walk.legacy_ok) {
    ++walk.intersections;
    w.node = wrap_in_at(walked_tree(std::move(w), tree));
  }
  return w;
}

Walked walk_explicit_at(ArrayWalk& walk, const FormulaExpr& operand, std::size_t sheet,
                        ArgMode mode, std::uint64_t depth, bool at_root) {
  const auto* paren = operand.get_if<ParenNode>();
  const bool paren_aside = paren && !wraps_bare(*paren->inner);
  const FormulaExpr& target = paren_aside ? *paren->inner : operand;

  const std::uint64_t intersections = walk.intersections;
  const bool keep_for_second =
      (target.is<formula::RefNode>() || target.is<formula::NameNode>()) && !walk.second_pass;

  const auto walk_once = [&](bool& one_cell_seen) {
    const bool aside = std::exchange(walk.saw_one_cell_area, false);
    Walked w = walk_node(walk, target, sheet, mode, depth + 1);
    one_cell_seen = walk.saw_one_cell_area;
    walk.saw_one_cell_area = aside || one_cell_seen;
    return w;
  };
  bool one_cell_seen = false;
  Walked w = walk_once(one_cell_seen);
  bool added = walk.intersections > intersections && !is_explicit_at(target);

  if (keep_for_second && w.shape == ArrayShape::Scalar && !added && one_cell_seen) {
    const std::uint64_t budget = walk.budget;
    const bool legacy_ok = walk.legacy_ok;
    const bool complete = walk.complete;
    const bool kept = walk.kept_at_over_non_scalar;
    walk.second_pass = true;
    bool second_one_cell = false;
    Walked second = walk_once(second_one_cell);
    walk.second_pass = false;
    if (walk.intersections > intersections) {
      w = std::move(second);
      added = true;
    } else {
      walk.budget = budget;
      walk.legacy_ok = legacy_ok;
      walk.complete = complete;
      walk.kept_at_over_non_scalar = kept;
    }
  }

  if (added && w.node && is_explicit_at(*w.node)) {
    --walk.intersections;
    FormulaExpr inner = std::move(*w.node->as<UnaryNode>().operand);
    if (auto* p = inner.get_if<ParenNode>(); p && !wraps_bare(*p->inner)) {
      FormulaExpr content = std::move(*p->inner);
      return {std::move(content), ArrayShape::Scalar};
    }
    return {std::move(inner), ArrayShape::Scalar};
  }
  if (at_root && w.shape == ArrayShape::Array) {
    walk.root_shape = ArrayShape::Array;
    return {walked_tree(std::move(w), target), ArrayShape::Scalar};
  }
  if (w.shape != ArrayShape::Scalar) walk.kept_at_over_non_scalar = true;
  if (!w.node && !paren_aside) return {std::nullopt, ArrayShape::Scalar};
  FormulaExpr kept = walked_tree(std::move(w), target);
  if (paren_aside) kept = FormulaExpr::paren(std::move(kept));
  return {FormulaExpr::unary(UnaryOp::ImplicitIntersect, std::move(kept)), ArrayShape::Scalar};
}

// ---- reading ------------------------------------------------------------------------------------

std::optional<model::CellFormula> convert_formula_on_read(const model::Workbook& workbook,
                                                          std::size_t sheet, std::uint32_t row,
                                                          std::uint32_t col,
                                                          const model::CellFormula& formula,
                                                          const ArrayFunctionRegistry& registry,
                                                          NameShapeCache& cache) {
  if (formula.array) return std::nullopt;
  const base::Arc<FormulaExpr> tree = model::formula_tree(formula);
  if (!tree) return std::nullopt;
  ArrayWalk walk = new_array_walk(workbook, row, col, registry, cache);
  Walked walked = analyze_formula_root(walk, *tree, sheet);
  if (walk.legacy_ok && walk.complete) {
    if (walk.intersections == 0) return std::nullopt;
    if (auto kept = survives_round_trip(walked_tree(std::move(walked), *tree)))
      return model::formula_from_tree(std::move(*kept));
  }
  if (!is_explicit_at(*tree) &&
      (walk.root_shape != ArrayShape::Scalar || (walk.legacy_ok && walk.complete))) {
    if (auto wrapped = survives_round_trip(wrap_in_at(formula::clone_formula_tree(*tree))))
      return model::formula_from_tree(std::move(*wrapped));
  }
  return std::nullopt;
}

void array_formula_on_read(model::Workbook& workbook, const std::vector<ArrayFormulaCells>& cells,
                           const ArrayFunctionRegistry& registry) {
  NameShapeCache cache;
  for (const ArrayFormulaCells& list : cells) {
    if (list.sheet >= workbook.sheets.size()) continue;
    std::vector<std::pair<core::CellRef, model::CellFormula>> changed;
    {
      const model::Sheet& sheet = *workbook.sheets[list.sheet];
      for (const core::CellRef& at : list.cells) {
        const model::Cell* cell = model::cell_store_get(sheet.cells, at.row, at.col);
        if (!cell || !cell->formula) continue;
        if (auto f = convert_formula_on_read(workbook, list.sheet, at.row, at.col, *cell->formula,
                                             registry, cache))
          changed.emplace_back(at, std::move(*f));
      }
    }
    if (changed.empty()) continue;
    model::Sheet& sheet = model::sheet_make_mut(workbook, list.sheet);
    for (auto& [at, f] : changed) {
      const model::Cell* cell = model::cell_store_get(sheet.cells, at.row, at.col);
      if (!cell || !cell->formula) continue;
      model::Cell copy = *cell;
      copy.formula = model::share_formula(std::move(f));
      model::cell_store_set(sheet.cells, at.row, at.col, std::move(copy));
    }
  }
}

// ---- writing ------------------------------------------------------------------------------------

bool contains_explicit_at(const FormulaExpr& tree) {
  bool found = false;
  formula::visit_formula_tree(tree,
                              [&](const FormulaExpr& n) { found = found || is_explicit_at(n); });
  return found;
}

FormulaExpr strip_explicit_at(FormulaExpr tree) {
  return formula::rewrite_formula_tree(std::move(tree), [](FormulaExpr n) -> FormulaExpr {
    if (!is_explicit_at(n)) return n;
    FormulaExpr inner = std::move(*n.as<UnaryNode>().operand);
    if (auto* p = inner.get_if<ParenNode>(); p && !wraps_bare(*p->inner))
      return std::move(*p->inner);
    return inner;
  });
}

FormulaWriteForm array_formula_on_write(const model::Workbook& workbook, std::size_t sheet,
                                        std::uint32_t row, std::uint32_t col,
                                        const model::CellFormula& formula,
                                        const ArrayFunctionRegistry& registry,
                                        NameShapeCache& cache) {
  using Kind = FormulaWriteForm::Kind;
  const base::Arc<FormulaExpr> tree = model::formula_tree(formula);
  if (!tree) return {};
  ArrayWalk walk = new_array_walk(workbook, row, col, registry, cache);
  walk.explicit_at = contains_explicit_at(*tree);
  Walked walked = analyze_formula_root(walk, *tree, sheet);
  if (!walk.explicit_at) {
    if (!walk.legacy_ok || (walk.complete && walk.intersections > 0))
      return {Kind::SingleCellArray, std::nullopt};
    return {};
  }
  if (walk.legacy_ok && walk.complete) {
    if (walk.kept_at_over_non_scalar || walk.intersections > 0)
      return {Kind::SingleCellArray, std::nullopt};
    if (auto kept = survives_round_trip(walked_tree(std::move(walked), *tree)))
      return {Kind::Rewritten, std::move(*kept)};
    return {Kind::SingleCellArray, std::nullopt};
  }

  std::vector<FormulaExpr> candidates;
  if (is_explicit_at(*tree)) {
    const FormulaExpr& operand = *tree->as<UnaryNode>().operand;
    const auto* p = operand.get_if<ParenNode>();
    candidates.push_back(
        formula::clone_formula_tree(p && !wraps_bare(*p->inner) ? *p->inner : operand));
  }
  candidates.push_back(strip_explicit_at(formula::clone_formula_tree(*tree)));
  for (FormulaExpr& candidate : candidates) {
    const model::CellFormula built =
        model::formula_from_tree(formula::clone_formula_tree(candidate));
    const auto read = convert_formula_on_read(workbook, sheet, row, col, built, registry, cache);
    const bool taken = read ? read->tree && formula::formula_tree_eq(*read->tree, *tree)
                            : formula::formula_tree_eq(candidate, *tree);
    if (!taken) continue;
    if (auto kept = survives_round_trip(std::move(candidate)))
      return {Kind::Rewritten, std::move(*kept)};
    return {Kind::SingleCellArray, std::nullopt};
  }
  return {Kind::SingleCellArray, std::nullopt};
}

}  // namespace tabulorix::xlsx

#pragma once
// The array walk: which places of a formula take one value, a reference or a whole array, and
// what shape each node yields. Older files narrow a range in a value position by themselves; the
// model narrows only where "@" says so. On read the walk adds the "@" the older semantics implied
// (=A1:A3*2 becomes =@A1:A3*2); on write it chooses how a model formula is stored so that reading
// it back gives the same formula. Function calls follow the rules of array_functions.h.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/hash.h"
#include "tabulorix/core/references.h"
#include "tabulorix/formula/formula_expr.h"
#include "tabulorix/model/cell.h"
#include "tabulorix/model/workbook.h"

namespace tabulorix::xlsx {

// The shape of a node's result; shapes join to the widest.
enum class ArrayShape : std::uint8_t { Scalar = 0, Range = 1, Array = 2 };
// The kind of position a node is walked in.
enum class ArgMode : std::uint8_t { Value = 0, Reference = 1, Array = 2 };

inline ArrayShape join_shape(ArrayShape a, ArrayShape b) noexcept { return a > b ? a : b; }

// What the function registry says; an empty callback answers as for an unknown function.
struct ArrayFunctionRegistry {
  std::function<bool(std::string_view)> function_is_registered;
  // The registry's argument kind at a zero-based position is "one value" (the last listed kind
  // repeats; a registered function without kinds gives false; an unknown one gives true).
  std::function<bool(std::string_view, std::size_t)> registry_argument_is_scalar;
};

// One defined name as the walk met it.
struct NameRecord {
  std::string name;  // ASCII lower case
  std::size_t scope = 0;
  bool second_pass = false;
  ArrayShape shape = ArrayShape::Scalar;
  bool one_cell = false;
};

// Shapes of defined names that do not depend on the formula's position, shared by the formulas of
// one read or one save.
class NameShapeCache {
 public:
  static constexpr std::size_t kMaxEntries = 65'536;  // a workbook of names must not grow it
  struct Entry {
    std::vector<NameRecord> dependencies;  // the name's own record last
    ArrayShape shape = ArrayShape::Scalar;
    bool legacy = true;
    bool one_cell = false;
    std::uint64_t depth_used = 0;
    std::uint64_t nodes_used = 0;
  };
  const Entry* find(const std::string& key) const;
  void insert(std::string key, Entry entry);
  std::size_t size() const noexcept { return entries_.size(); }

 private:
  base::FlatMap<std::string, Entry> entries_;
};

// The state of the analysis of one formula.
struct ArrayWalk {
  static constexpr std::uint64_t kMaxDepth = 256;
  static constexpr std::uint64_t kNodeBudget = 16'384;

  struct MemoEntry {
    std::string key;
    ArrayShape shape = ArrayShape::Scalar;
    bool one_cell = false;
    bool done = false;
  };

  std::vector<std::pair<std::string, ArrayShape>> lets;
  std::vector<NameRecord> dependencies;
  const model::Workbook* workbook = nullptr;
  NameShapeCache* name_cache = nullptr;
  const ArrayFunctionRegistry* registry = nullptr;
  std::vector<MemoEntry> name_memo;
  std::uint64_t deepest = 0;
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  std::uint64_t budget = kNodeBudget;
  std::uint64_t intersections = 0;
  bool uses_this_table_ref = false;
  bool used_memo = false;
  bool legacy_ok = true;
  bool complete = true;
  bool explicit_at = false;
  bool second_pass = false;
  bool saw_one_cell_area = false;
  bool kept_at_over_non_scalar = false;
  bool probing = false;
  bool union_needs_at = false;
  ArrayShape root_shape = ArrayShape::Scalar;
  // Native frames in use; trees built in code are not bounded by the parser's nesting.
  std::uint32_t frames = 0;
};

// A walked node: the replacement when the walk changed it (none: the node stays as it was).
struct Walked {
  std::optional<formula::FormulaExpr> node;
  ArrayShape shape = ArrayShape::Scalar;
};

ArrayWalk new_array_walk(const model::Workbook& workbook, std::uint32_t row, std::uint32_t col,
                         const ArrayFunctionRegistry& registry, NameShapeCache& cache);

// The whole formula in a value position; sets root_shape.
Walked analyze_formula_root(ArrayWalk& walk, const formula::FormulaExpr& tree, std::size_t sheet);
Walked walk_node(ArrayWalk& walk, const formula::FormulaExpr& node, std::size_t sheet, ArgMode mode,
                 std::uint64_t depth);
Walked walk_operator_chain(ArrayWalk& walk, const formula::FormulaExpr& node, std::size_t sheet,
                           ArgMode mode, std::uint64_t depth);
// An explicit "@" met in the writer's mode; the result is always Scalar.
Walked walk_explicit_at(ArrayWalk& walk, const formula::FormulaExpr& operand, std::size_t sheet,
                        ArgMode mode, std::uint64_t depth, bool at_root);
ArrayShape name_shape(ArrayWalk& walk, std::string_view text, std::size_t sheet,
                      std::uint64_t depth);
// The shape of a tree analysed on the side (its rewritten form is dropped).
ArrayShape probe_shape(ArrayWalk& walk, const formula::FormulaExpr& tree, std::size_t sheet,
                       std::uint64_t depth);

// "@" over the node, the node put in parentheses unless it is a constant array, a reference, a
// name, a structured reference, a call or the spill of a reference.
formula::FormulaExpr wrap_in_at(formula::FormulaExpr node);
// Whether wrap_in_at takes the node without parentheses.
bool wraps_bare(const formula::FormulaExpr& node) noexcept;
// The tree, when its printed text reads back as the same tree.
std::optional<formula::FormulaExpr> survives_round_trip(formula::FormulaExpr tree);
// The node when unchanged, else the replacement (a copy is made only for an unchanged node).
formula::FormulaExpr walked_tree(Walked&& walked, const formula::FormulaExpr& original);

// ---- reading ------------------------------------------------------------------------------------

// Formula cells of one sheet whose formulas were stored with the older semantics.
struct ArrayFormulaCells {
  std::size_t sheet = 0;
  std::vector<core::CellRef> cells;
};

// The new formula of one cell read from a file, or none when it stays.
std::optional<model::CellFormula> convert_formula_on_read(const model::Workbook& workbook,
                                                          std::size_t sheet, std::uint32_t row,
                                                          std::uint32_t col,
                                                          const model::CellFormula& formula,
                                                          const ArrayFunctionRegistry& registry,
                                                          NameShapeCache& cache);

// Rewrites the listed cells in place (values and styles stay). One name cache per call.
void array_formula_on_read(model::Workbook& workbook, const std::vector<ArrayFormulaCells>& cells,
                           const ArrayFunctionRegistry& registry);

// ---- writing ------------------------------------------------------------------------------------

struct FormulaWriteForm {
  enum class Kind : std::uint8_t { Plain, Rewritten, SingleCellArray };
  Kind kind = Kind::Plain;
  std::optional<formula::FormulaExpr> tree;  // Rewritten only
};

// How a model formula without an array range or the dynamic flag is stored.
FormulaWriteForm array_formula_on_write(const model::Workbook& workbook, std::size_t sheet,
                                        std::uint32_t row, std::uint32_t col,
                                        const model::CellFormula& formula,
                                        const ArrayFunctionRegistry& registry,
                                        NameShapeCache& cache);

bool contains_explicit_at(const formula::FormulaExpr& tree);
formula::FormulaExpr strip_explicit_at(formula::FormulaExpr tree);

}  // namespace tabulorix::xlsx

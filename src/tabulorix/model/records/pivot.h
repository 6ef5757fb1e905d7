#pragma once
// Pivot tables and their fields, values, filters and data cells.

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "tabulorix/core/references.h"
#include "tabulorix/core/value.h"
#include "tabulorix/model/records/anchor.h"

namespace tabulorix::model {

enum class PivotSort : std::uint8_t { Asc, Desc, None };
enum class PivotDateGroup : std::uint8_t { None, Years, Quarters, Months, Days };
enum class PivotFunc : std::uint8_t {
  Sum,
  Count,
  Average,
  Max,
  Min,
  Product,
  CountNumbers,
  DistinctCount,
  StdDev,
  StdDevP,
  Var,
  VarP
};
enum class PivotShowAs : std::uint8_t {
  Normal,
  PercentOfGrandTotal,
  PercentOfColumnTotal,
  PercentOfRowTotal,
  RunningTotal,
  Rank
};
enum class PivotLayout : std::uint8_t { Compact, Outline, Tabular };

// A row or column field.
struct PivotField {
  std::string source_col;  // header name of the source column
  PivotSort sort = PivotSort::Asc;
  PivotDateGroup date_group = PivotDateGroup::None;
  std::vector<std::string> collapsed_items;
  bool operator==(const PivotField&) const = default;
};

struct PivotValue {
  std::string source_col;  // a source column or a calculated field
  PivotFunc func = PivotFunc::Sum;
  std::string name;  // caption
  PivotShowAs show_as = PivotShowAs::Normal;
  std::optional<std::string> number_format;
  bool operator==(const PivotValue&) const = default;
};

// A report filter field.
struct PivotFilter {
  std::string source_col;
  std::optional<std::vector<std::string>> selected;  // none: every item passes
  bool operator==(const PivotFilter&) const = default;
};

struct PivotCalcField {
  std::string name;
  std::string formula;  // such as "=Sales*0.1"
  bool operator==(const PivotCalcField&) const = default;
};

// One row or column item of a data cell.
struct PivotItemRef {
  std::string field;
  std::string label;
  core::Value value;
  // Values compare by values_identical (NaN equals nothing).
  friend bool operator==(const PivotItemRef& a, const PivotItemRef& b);
};

// One value cell of the report as last written; offsets from the top-left of `last_range`.
struct PivotDataCell {
  std::string data_field;
  std::string source_col;
  std::vector<PivotItemRef> items;
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  bool operator==(const PivotDataCell&) const = default;
};

// The value cells of a report as last written, in a holder shared by every copy of the
// PivotTable and set at most once: writing a report gives the PivotTable a new holder, and a
// holder still unset may be filled later (for a lookup) without copying the sheet.
class PivotDataIndex {
 public:
  // A new, unset holder.
  PivotDataIndex();
  // A new holder set to `cells`; an empty list leaves it unset.
  explicit PivotDataIndex(std::vector<PivotDataCell> cells);

  bool is_set() const noexcept;
  // The cells, or null while unset.
  const std::vector<PivotDataCell>* cells() const noexcept;
  // Sets an unset holder (every copy sees it); false and nothing changed when already set or when
  // `cells` is empty. Safe from several threads.
  bool set(std::vector<PivotDataCell> cells) const;
  bool shares_holder(const PivotDataIndex& other) const noexcept { return ptr_eq(h_, other.h_); }

  // Both unset, or both set to equal lists.
  friend bool operator==(const PivotDataIndex& a, const PivotDataIndex& b);

 private:
  struct Holder {
    mutable std::atomic<const std::vector<PivotDataCell>*> cells{nullptr};
    Holder() = default;
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;
    ~Holder();
  };
  base::Arc<Holder> h_;
};

struct PivotTable {
  std::uint32_t id = 0;
  std::string name = "PivotTable1";
  std::string source;    // a range reference such as "Sheet1!$A$1:$E$200", or a table name
  core::CellRef anchor;  // destination of the report
  std::vector<PivotField> rows;
  std::vector<PivotField> columns;
  std::vector<PivotValue> values;
  std::vector<PivotFilter> filters;
  PivotLayout layout = PivotLayout::Compact;
  bool enable_show_details = true;
  bool grand_totals_rows = true;
  bool grand_totals_cols = true;
  bool subtotals = true;
  bool subtotals_top = true;
  std::string style = "PivotStyleLight16";
  bool show_headers = true;
  std::optional<core::RangeRef> last_range;  // where the report was last written
  std::vector<PivotCalcField> calculated_fields;
  PivotDataIndex data_index;
  bool values_on_rows = false;                   // the "Σ Values" field stands among the rows
  std::optional<std::uint64_t> values_position;  // its place among the row fields
  bool operator==(const PivotTable&) const = default;
};

}  // namespace tabulorix::model

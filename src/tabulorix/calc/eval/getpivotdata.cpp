#include "tabulorix/calc/eval/getpivotdata.h"

#include <algorithm>
#include <atomic>
#include <optional>

#include "base/hash.h"
#include "base/unicode.h"
#include "tabulorix/calc/eval/eval.h"
#include "tabulorix/calc/eval/form_steps.h"
#include "tabulorix/model/sheet.h"
#include "tabulorix/model/sheet_access.h"

namespace tabulorix::calc {

using core::ErrorKind;
using core::Value;

namespace {

std::atomic<PivotRefreshFn> g_refresh_service{nullptr};

// Names and item texts are compared trimmed and lower-cased.
std::string normalised(std::string_view text) {
  return base::to_lower(base::trim_white_space(text));
}

// Length-prefixed, so that no text can run into the next one.
void append_part(std::string& key, std::string_view part) {
  key += std::to_string(part.size());
  key += ':';
  key += part;
}

std::string pair_key(std::string_view field, bool is_bool, std::string_view text) {
  std::string key;
  append_part(key, field);
  key += is_bool ? 'b' : 't';
  append_part(key, text);
  return key;
}

// The index key of a data field and (field, item) pairs, independent of the pairs' order.
std::string index_key(std::string_view data_field, std::vector<std::string> pairs) {
  std::sort(pairs.begin(), pairs.end());
  std::string key;
  append_part(key, data_field);
  for (const std::string& p : pairs) append_part(key, p);
  return key;
}

struct NormItem {
  std::string field;
  std::string text;
  Value value;  // typed
};

struct NormCell {
  std::string names[2];  // the data field's caption and its source column
  std::vector<NormItem> items;
  std::uint32_t row = 0;
  std::uint32_t col = 0;
};

// One (field, item) pair of a lookup, the field already normalised.
struct LookupPair {
  std::string field;
  Value item;
};

bool item_fits(const NormItem& item, const Value& v, bool lenient) {
  switch (v.kind()) {
    case core::ValueKind::Bool:
      return item.value.is_bool() && item.value.as_bool() == v.as_bool();
    case core::ValueKind::Error:
      return false;
    case core::ValueKind::Number:
      if (item.value.is_number() && item.value.as_number() == v.as_number()) return true;
      if (!lenient) return false;
      break;
    default:
      break;
  }
  auto text = core::value_to_text(v);
  return text && item.text == normalised(*text);
}

bool entry_matches(const NormCell& e, std::string_view d, const std::vector<LookupPair>& pairs,
                   bool lenient) {
  if (d != e.names[0] && d != e.names[1]) return false;
  if (e.items.size() != pairs.size()) return false;
  for (const LookupPair& p : pairs) {
    const bool found = std::any_of(e.items.begin(), e.items.end(), [&](const NormItem& item) {
      return item.field == p.field && item_fits(item, p.item, lenient);
    });
    if (!found) return false;
  }
  return true;
}

}  // namespace

struct PivotReportMemo::Report {
  std::uint64_t sheet = 0;
  std::size_t pivot = 0;
  std::uint32_t pivot_id = 0;
  const PivotDataCells* stored = nullptr;  // the stored value cells this report was built from
  base::Arc<PivotDataCells> refreshed;
  std::vector<NormCell> cells;
  base::FlatMap<std::string, std::size_t> index;  // built on first use
  bool indexed = false;

  void normalise(const PivotDataCells& source) {
    cells.reserve(source.size());
    for (const model::PivotDataCell& c : source) {
      NormCell& n = cells.emplace_back();
      n.names[0] = normalised(c.data_field);
      n.names[1] = normalised(c.source_col);
      n.row = c.row;
      n.col = c.col;
      n.items.reserve(c.items.size());
      for (const model::PivotItemRef& item : c.items)
        n.items.push_back({normalised(item.field), normalised(item.label), item.value});
    }
  }

  void build_index() {
    indexed = true;
    for (std::size_t i = 0; i < cells.size(); ++i) {
      const NormCell& c = cells[i];
      std::vector<std::string> pairs;
      pairs.reserve(c.items.size());
      for (const NormItem& item : c.items)
        pairs.push_back(pair_key(item.field, item.value.is_bool(), item.text));
      index.try_emplace(index_key(c.names[0], pairs), i);
      if (c.names[1] != c.names[0]) index.try_emplace(index_key(c.names[1], pairs), i);
    }
  }

  // The matching value cell for data field d (normalised) and the lookup pairs, or null.
  const NormCell* lookup(std::string_view d, const std::vector<LookupPair>& pairs) {
    const NormCell* candidate = nullptr;
    std::vector<std::string> probe;
    bool probe_ok = true;
    bool all_text = true;
    for (const LookupPair& p : pairs) {
      all_text = all_text && p.item.is_text();
      auto text = core::value_to_text(p.item);
      if (!text) {
        probe_ok = false;
        continue;
      }
      probe.push_back(pair_key(p.field, p.item.is_bool(), normalised(*text)));
    }
    if (probe_ok) {
      if (!indexed) build_index();
      auto it = index.find(index_key(d, std::move(probe)));
      if (it != index.end()) candidate = &cells[it->second];
    }
    if (all_text) return candidate;
    if (candidate && entry_matches(*candidate, d, pairs, false)) return candidate;
    for (const NormCell& c : cells)
      if (entry_matches(c, d, pairs, false)) return &c;
    if (candidate) return candidate;
    for (const NormCell& c : cells)
      if (entry_matches(c, d, pairs, true)) return &c;
    return nullptr;
  }
};

bool install_pivot_refresh_service(PivotRefreshFn service) noexcept {
  PivotRefreshFn expected = nullptr;
  return service && g_refresh_service.compare_exchange_strong(expected, service);
}

PivotRefreshFn pivot_refresh_service() noexcept { return g_refresh_service.load(); }

PivotReportMemo::PivotReportMemo() = default;
PivotReportMemo::~PivotReportMemo() = default;
PivotReportMemo::PivotReportMemo(PivotReportMemo&&) noexcept = default;
PivotReportMemo& PivotReportMemo::operator=(PivotReportMemo&&) noexcept = default;

std::vector<PivotReportMemo::Refreshed> PivotReportMemo::refreshed() const {
  std::vector<Refreshed> out;
  for (const auto& r : reports_)
    if (r->refreshed) out.push_back({r->sheet, r->pivot, r->pivot_id, r->refreshed});
  return out;
}

PivotReportMemo::Report* PivotReportMemo::report(const model::Workbook& workbook,
                                                 std::uint64_t sheet, std::size_t pivot) {
  const model::PivotTable& table = workbook.sheets[sheet]->pivots[pivot];
  const PivotDataCells* stored = table.data_index.cells();
  auto it = std::find_if(reports_.begin(), reports_.end(), [&](const auto& r) {
    return r->sheet == sheet && r->pivot == pivot && r->pivot_id == table.id;
  });
  if (it != reports_.end()) {
    Report& r = **it;
    // A stale table uses its refreshed report, a current one the report it was indexed from.
    if (stored ? r.stored == stored : r.stored == nullptr)
      return r.refreshed || stored ? &r : nullptr;
    reports_.erase(it);
  }
  auto report = std::make_unique<Report>();
  report->sheet = sheet;
  report->pivot = pivot;
  report->pivot_id = table.id;
  if (stored) {
    report->stored = stored;
    report->normalise(*stored);
  } else {
    const PivotRefreshFn service = pivot_refresh_service();
    if (!service) return nullptr;
    auto fresh = service(workbook, sheet, table);
    // A failed refresh keeps the stored report, which a stale table does not have.
    if (fresh) {
      report->refreshed = base::make_arc<PivotDataCells>(std::move(*fresh));
      report->normalise(*report->refreshed);
    }
  }
  reports_.push_back(std::move(report));
  Report& r = *reports_.back();
  return r.refreshed || r.stored ? &r : nullptr;
}

void store_refreshed_pivot_reports(model::Workbook& working, const PivotReportMemo& memo) {
  for (const PivotReportMemo::Refreshed& r : memo.refreshed()) {
    if (r.sheet >= working.sheets.size() || r.cells->empty()) continue;
    const auto& pivots = working.sheets[r.sheet]->pivots;
    if (r.pivot >= pivots.size() || pivots[r.pivot].id != r.pivot_id ||
        pivots[r.pivot].data_index.is_set())
      continue;
    model::sheet_make_mut(working, r.sheet).pivots[r.pivot].data_index =
        model::PivotDataIndex(*r.cells);
  }
}

namespace {

// The value of an argument reduced to a scalar.
Value scalar_argument(EvalContext& ctx, const formula::FormulaExpr& node) {
  Value v;
  eval_to_value(v, ctx, node);
  return v.is_array() ? core::value_to_scalar(v) : v;
}

bool overlaps(const core::RangeRef& r, const Area& a) {
  const auto [r0, r1] = std::minmax(r.start.row, r.end.row);
  const auto [c0, c1] = std::minmax(r.start.col, r.end.col);
  return a.start_row <= r1 && r0 <= a.end_row && a.start_col <= c1 && c0 <= a.end_col;
}

void getpivotdata(EvalResult& out, EvalContext& ctx, SpecialArgs args, PivotReportMemo& memo) {
  auto fail = [&out](ErrorKind kind) { out = EvalResult::error(kind); };
  const Value data_value = scalar_argument(ctx, *args[0]);
  if (data_value.is_error()) return fail(ErrorKind::Ref);
  auto data_field = core::value_to_text(data_value);
  if (!data_field) return fail(ErrorKind::Ref);

  EvalResult target;
  eval_expr(target, ctx, *args[1]);
  if (target.is_error()) {
    out = std::move(target);
    return;
  }
  if (!target.is_reference() || target.areas().empty()) return fail(ErrorKind::Ref);
  const Area area = target.areas().front();

  struct Pair {
    std::string field;
    Value item;
  };
  std::vector<Pair> pairs;
  pairs.reserve((args.size() - 2) / 2);
  for (std::size_t i = 2; i + 1 < args.size(); i += 2) {
    const Value field = scalar_argument(ctx, *args[i]);
    if (field.is_error()) return fail(field.as_error());
    auto name = core::value_to_text(field);
    if (!name) return fail(name.error());
    Value item = scalar_argument(ctx, *args[i + 1]);
    if (item.is_error()) return fail(item.as_error());
    for (const Pair& earlier : pairs)
      if (text_equals_caseless(earlier.field, *name)) return fail(ErrorKind::Ref);
    pairs.push_back({std::move(*name), std::move(item)});
  }

  const model::Workbook& workbook = ctx.host->workbook();
  if (area.sheet >= workbook.sheets.size()) return fail(ErrorKind::Ref);
  const model::Sheet& sheet = *workbook.sheets[area.sheet];
  std::size_t pivot_pos = 0;
  while (pivot_pos < sheet.pivots.size() && !(sheet.pivots[pivot_pos].last_range &&
                                              overlaps(*sheet.pivots[pivot_pos].last_range, area)))
    ++pivot_pos;
  if (pivot_pos == sheet.pivots.size()) return fail(ErrorKind::Ref);
  const model::PivotTable& pivot = sheet.pivots[pivot_pos];

  std::vector<LookupPair> filters;
  for (const Pair& p : pairs) {
    auto named = [&p](const model::PivotField& f) {
      return text_equals_caseless(f.source_col, p.field);
    };
    if (std::any_of(pivot.rows.begin(), pivot.rows.end(), named) ||
        std::any_of(pivot.columns.begin(), pivot.columns.end(), named)) {
      filters.push_back({normalised(p.field), p.item});
      continue;
    }
    // A page filter with exactly this one item selected is satisfied and takes no further part.
    auto filter = std::find_if(
        pivot.filters.begin(), pivot.filters.end(),
        [&p](const model::PivotFilter& f) { return text_equals_caseless(f.source_col, p.field); });
    auto item_text = core::value_to_text(p.item);
    if (filter == pivot.filters.end() || !filter->selected || filter->selected->size() != 1 ||
        !item_text || !text_equals_caseless(*item_text, filter->selected->front()))
      return fail(ErrorKind::Ref);
  }

  PivotReportMemo::Report* report = memo.report(workbook, area.sheet, pivot_pos);
  if (!report) return fail(ErrorKind::Ref);
  const NormCell* cell = report->lookup(normalised(*data_field), filters);
  if (!cell) return fail(ErrorKind::Ref);

  const core::RangeRef& placed = *pivot.last_range;
  const std::uint32_t bottom = std::max(placed.start.row, placed.end.row);
  const std::uint32_t right = std::max(placed.start.col, placed.end.col);
  const std::uint32_t top = std::min(placed.start.row, placed.end.row);
  const std::uint32_t left = std::min(placed.start.col, placed.end.col);
  const std::uint64_t row = std::uint64_t(top) + cell->row;
  const std::uint64_t col = std::uint64_t(left) + cell->col;
  if (row > bottom || col > right) return fail(ErrorKind::Ref);
  out = model::cell_value(sheet, static_cast<std::uint32_t>(row), static_cast<std::uint32_t>(col));
}

}  // namespace

void eval_getpivotdata(EvalResult& out, EvalContext& ctx, SpecialArgs args) {
  if (args.size() < 2) {
    out = EvalResult::error(ErrorKind::Value);
    return;
  }
  if (args.size() % 2 != 0 || args.size() > 254) {
    out = EvalResult::error(ErrorKind::Ref);
    return;
  }
  if (ctx.pivot_reports) {
    getpivotdata(out, ctx, args, *ctx.pivot_reports);
    return;
  }
  PivotReportMemo memo;
  getpivotdata(out, ctx, args, memo);
}

}  // namespace tabulorix::calc

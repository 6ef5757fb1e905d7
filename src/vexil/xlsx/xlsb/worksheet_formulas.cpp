#include "vexil/xlsx/xlsb/worksheet_formulas.h"

#include "vexil/xlsx/xlsb/fields.h"
#include "vexil/xlsx/xlsb/formula/decoder.h"

namespace vexil::xlsx {
namespace {

constexpr std::string_view kTooMuchText = "more formula text than the limits allow";
constexpr std::string_view kBadReferences = "malformed shared or array formula references";
constexpr std::string_view kMissing = "a shared or array formula that is missing from the file";
constexpr std::string_view kMalformed = "malformed shared or array formulas";

std::uint32_t rd32(XlsbBytes b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
         (static_cast<std::uint32_t>(b[at + 2]) << 16) |
         (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

bool inside(const sheetref::RangeRef& r, std::uint32_t row, std::uint32_t col) {
  return row >= r.start.row && row <= r.end.row && col >= r.start.col && col <= r.end.col;
}

struct FormulaRecord {
  sheetref::RangeRef range;
  XlsbBytes tokens;
  XlsbBytes extra;
};

// The layout of BrtShrFmla and BrtArrFmla; none when it is malformed in any way.
std::optional<FormulaRecord> read_formula_record(const XlsbRecord& r, std::uint32_t anchor_row,
                                                 std::uint32_t anchor_col) {
  XlsbCursor c = r.payload;
  auto r1 = xlsb_read_u32(c);
  auto r2 = r1 ? xlsb_read_u32(c) : r1;
  auto c1 = r2 ? xlsb_read_u32(c) : r2;
  auto c2 = c1 ? xlsb_read_u32(c) : c1;
  if (!c2) return std::nullopt;
  if (r.id == 426 && !xlsb_read_u8(c)) return std::nullopt;
  auto len = xlsb_read_u32(c);
  if (!len || *len == 0 || *len > 16'384) return std::nullopt;
  auto tokens = xlsb_take_bytes(c, *len);
  if (!tokens) return std::nullopt;
  auto extra_len = xlsb_read_u32(c);
  if (!extra_len) return std::nullopt;
  auto extra = xlsb_take_bytes(c, *extra_len);
  if (!extra || !c.empty()) return std::nullopt;
  if (*c2 > 16'383 || *r2 > 1'048'575 || *r2 < *r1 || *c2 < *c1) return std::nullopt;
  const sheetref::RangeRef range{{*r1, *c1}, {*r2, *c2}};
  if (r.id == 427 && !inside(range, anchor_row, anchor_col)) return std::nullopt;
  if (r.id == 426 && (*r1 != anchor_row || *c1 != anchor_col)) return std::nullopt;
  return FormulaRecord{range, *tokens, *extra};
}

}  // namespace

void xlsb_formula_notice(ReaderNotices& notices, std::string_view reason) {
  std::string text = "XLSB: some formulas were kept as their saved results (";
  text += reason;
  text.push_back(')');
  notices.push_warning(std::move(text));
}

std::optional<std::string> xlsb_formula_to_text(XlsbBytes tokens, XlsbBytes extra,
                                                const XlsbFormulaOrigin& origin,
                                                const XlsbFormulaEnv& env) {
  if (!env.context) return std::nullopt;
  if (env.tally->formula_text_bytes >= env.limit) {
    xlsb_formula_notice(*env.notices, kTooMuchText);
    return std::nullopt;
  }
  auto tree = xlsb_decode_formula_plain(tokens, extra, *env.context, origin);
  if (!tree) {
    xlsb_formula_notice(*env.notices, tree.error());
    return std::nullopt;
  }
  std::string text = xlsb_expr_to_text(*tree);
  std::uint64_t total = 0;
  if (__builtin_add_overflow(env.tally->formula_text_bytes, text.size(), &total))
    total = UINT64_MAX;
  if (total > env.limit) {
    xlsb_formula_notice(*env.notices, kTooMuchText);
    return std::nullopt;
  }
  env.tally->formula_text_bytes = total;
  return text;
}

std::optional<XlsxFormula> xlsb_resolve_shared_member(XlsbFormulaTables& tables, std::uint32_t row,
                                                      std::uint32_t col, std::uint32_t anchor_row,
                                                      std::uint32_t anchor_col,
                                                      const XlsbFormulaEnv& env) {
  const std::uint64_t key = xlsb_cell_key(anchor_row, anchor_col);
  if (auto it = tables.shared.find(key); it != tables.shared.end()) {
    XlsbSharedFormula& e = it->second;
    if (!e.tokens) return std::nullopt;
    if (!inside(e.range, row, col)) {
      xlsb_formula_notice(*env.notices, kBadReferences);
      return std::nullopt;
    }
    std::uint64_t total = 0;
    if (__builtin_add_overflow(env.tally->formula_text_bytes, e.anchor_text_len, &total) ||
        total > env.limit) {
      xlsb_formula_notice(*env.notices, kTooMuchText);
      return std::nullopt;
    }
    auto text = xlsb_formula_to_text(
        *e.tokens, e.extra, XlsbFormulaOrigin{1, row, static_cast<std::uint16_t>(col)}, env);
    if (!text) {
      e.tokens.reset();
      return std::nullopt;
    }
    XlsxFormula f;
    f.text = std::move(*text);
    f.kind = XlsxFormulaKind::Shared;
    f.shared_index = e.shared_index;
    return f;
  }
  if (auto it = tables.arrays.find(key); it != tables.arrays.end()) {
    if (!it->second.usable || inside(it->second.range, row, col)) return std::nullopt;
    xlsb_formula_notice(*env.notices, kBadReferences);
    return std::nullopt;
  }
  xlsb_formula_notice(*env.notices, kMissing);
  return std::nullopt;
}

XlsbCellFormula xlsb_cell_formula(XlsbFormulaTables& tables, XlsbBytes tokens, XlsbBytes extra,
                                  std::uint32_t row, std::uint32_t col, const XlsbFormulaEnv& env) {
  XlsbCellFormula out;
  if (!tokens.empty() && tokens[0] == 0x01) {
    if (tokens.size() != 5 || extra.size() != 4) {
      xlsb_formula_notice(*env.notices, kBadReferences);
      return out;
    }
    const std::uint32_t anchor_row = rd32(tokens, 1);
    const std::uint32_t anchor_col = rd32(extra, 0);
    if (anchor_row == row && anchor_col == col) {
      out.expects_record = env.context != nullptr;
      return out;
    }
    if (env.context)
      out.formula = xlsb_resolve_shared_member(tables, row, col, anchor_row, anchor_col, env);
    return out;
  }
  if (auto text = xlsb_formula_to_text(tokens, extra, XlsbFormulaOrigin{}, env)) {
    XlsxFormula f;
    f.text = std::move(*text);
    out.formula = std::move(f);
  }
  return out;
}

bool xlsb_anchor_record(XlsbFormulaTables& tables, const XlsbRecord& record,
                        std::uint32_t anchor_row, std::uint32_t anchor_col,
                        const XlsbFormulaEnv& env, std::optional<XlsxFormula>& formula) {
  formula.reset();
  if (record.id != 426 && record.id != 427) {
    xlsb_formula_notice(*env.notices, kMissing);
    return false;
  }
  const std::uint64_t key = xlsb_cell_key(anchor_row, anchor_col);
  auto parsed = read_formula_record(record, anchor_row, anchor_col);
  if (!parsed) {
    xlsb_formula_notice(*env.notices, kMalformed);
    tables.shared[key] = XlsbSharedFormula{
        std::nullopt,
        {},
        {},
        0,
        static_cast<std::uint32_t>(std::min<std::uint64_t>(tables.shared_entries, UINT32_MAX))};
    ++tables.shared_entries;
    tables.arrays[key] = XlsbArrayFormula{false, {}};
    return true;
  }
  if (record.id == 427) {
    const auto index =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(tables.shared_entries, UINT32_MAX));
    ++tables.shared_entries;
    auto text = xlsb_formula_to_text(
        parsed->tokens, parsed->extra,
        XlsbFormulaOrigin{1, anchor_row, static_cast<std::uint16_t>(anchor_col)}, env);
    XlsbSharedFormula entry;
    entry.range = parsed->range;
    entry.shared_index = index;
    if (text) {
      entry.tokens = parsed->tokens;
      entry.extra = parsed->extra;
      entry.anchor_text_len = text->size();
      XlsxFormula f;
      f.text = std::move(*text);
      f.kind = XlsxFormulaKind::Shared;
      f.shared_index = index;
      f.range = parsed->range;
      formula = std::move(f);
    }
    tables.shared[key] = std::move(entry);
    return true;
  }
  auto text = xlsb_formula_to_text(parsed->tokens, parsed->extra, XlsbFormulaOrigin{}, env);
  tables.arrays[key] = XlsbArrayFormula{text.has_value(), parsed->range};
  if (text) {
    XlsxFormula f;
    f.text = std::move(*text);
    f.kind = XlsxFormulaKind::Array;
    f.range = parsed->range;
    formula = std::move(f);
  }
  return true;
}

}  // namespace vexil::xlsx

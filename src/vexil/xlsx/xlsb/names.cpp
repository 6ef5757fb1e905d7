#include <algorithm>
#include <utility>

#include "base/hash.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "vexil/xlsx/attrs.h"
#include "vexil/xlsx/xlsb/formula/decoder.h"
#include "vexil/xlsx/xlsb/number_text.h"
#include "vexil/xlsx/xlsb/workbook.h"

namespace vexil::xlsx {
namespace {

constexpr std::string_view kLeftOut = "XLSB: some defined names were left out (";

bool is_parameter(std::string_view text) {
  return text.size() >= 6 && base::ascii_eq_ignore_case(text.substr(0, 6), "_xlpm.");
}

void left_out(ReaderNotices& warnings, std::string_view reason) {
  std::string text(kLeftOut);
  text += reason;
  text.push_back(')');
  warnings.push_warning(std::move(text));
}

struct KeptName {
  std::size_t record = 0;
  std::string formula;
  std::vector<std::uint32_t> used;
  std::uint32_t local_sheet_id = 0;
  bool local = false;
};

AttributePairs name_attributes(const XlsbNameRecord& r) {
  AttributePairs out;
  const std::uint32_t f = r.flags;
  if (r.description) out.emplace_back("description", *r.description);
  if (r.help) out.emplace_back("help", *r.help);
  if (f & 0x02) out.emplace_back("function", "1");
  if (f & 0x04) out.emplace_back("vbProcedure", "1");
  if ((f & 0x08) && !(f & 0x04)) out.emplace_back("xlm", "1");
  const std::uint32_t group = (f >> 6) & 0x1FF;
  if ((f & 0x08) && group != 0) out.emplace_back("functionGroupId", xlsb_decimal_text(group));
  if (r.shortcut_key != 0) {
    std::string key;
    base::utf8_append(key, r.shortcut_key);
    out.emplace_back("shortcutKey", std::move(key));
  }
  if (f & (1u << 15)) out.emplace_back("publishToServer", "1");
  if (f & (1u << 16)) out.emplace_back("workbookParameter", "1");
  return out;
}

}  // namespace

void xlsb_read_workbook_names(XlsxWorkbook& workbook, std::vector<XlsbNameRecord> name_records,
                              const std::vector<std::optional<std::uint32_t>>& sheet_positions,
                              XlsbFormulaContext* context, const ReadLimits& limits,
                              XlsbReadTally& tally, ReaderNotices& warnings) {
  if (!context) {
    warnings.push_warning_str(
        "XLSB: the workbook's sheet links or names could not be read; formulas keep their saved "
        "results");
    return;
  }
  XlsbFormulaContext& ctx = *context;
  const std::size_t name_count = ctx.names.size();
  std::vector<bool> dropped(name_count, false);

  // A sheet's own name of the same text would capture a workbook name on that sheet.
  base::FlatSet<std::pair<std::uint32_t, std::string>> shadow;
  for (const XlsbNameEntry& e : ctx.names)
    if (e.sheet && !e.needs_no_formula && !is_parameter(e.text))
      shadow.emplace(*e.sheet, base::to_lower(e.text));

  std::vector<KeptName> kept;
  for (std::size_t i = 0; i < name_records.size(); ++i) {
    const XlsbNameRecord& r = name_records[i];
    if (r.name_index >= name_count) continue;
    XlsbNameEntry& e = ctx.names[r.name_index];
    if (e.needs_no_formula || is_parameter(e.text)) continue;
    KeptName k;
    k.record = i;
    if (e.sheet) {
      if (*e.sheet >= sheet_positions.size() || !sheet_positions[*e.sheet]) {
        left_out(warnings, "names of sheets the reader skips");
        dropped[r.name_index] = true;
        continue;
      }
      k.local = true;
      k.local_sheet_id = *sheet_positions[*e.sheet];
    }
    if (r.tokens.empty()) {
      const bool procedure = (r.flags & 0x0E) == 0x0E;
      const bool database = !e.sheet && (r.flags & 0x20) && e.text == "_xlnm.Database";
      if (procedure || database) {
        e.formula_read = true;
      } else {
        left_out(warnings, "empty formula");
        dropped[r.name_index] = true;
      }
      continue;
    }
    auto tree = xlsb_decode_formula(r.tokens, r.extra, ctx, XlsbFormulaOrigin{2, 0, 0}, k.used);
    if (!tree) {
      left_out(warnings, tree.error());
      dropped[r.name_index] = true;
      continue;
    }
    if (e.sheet) {
      bool shadowed = false;
      for (std::uint32_t u : k.used) {
        if (u >= name_count) continue;
        const XlsbNameEntry& used = ctx.names[u];
        if (used.sheet || used.needs_no_formula || is_parameter(used.text)) continue;
        if (shadow.contains(std::pair{*e.sheet, base::to_lower(used.text)})) {
          shadowed = true;
          break;
        }
      }
      if (shadowed) {
        left_out(warnings, "workbook names shadowed by local names");
        dropped[r.name_index] = true;
        continue;
      }
    }
    k.formula = xlsb_expr_to_text(*tree);
    std::uint64_t total = 0;
    if (__builtin_add_overflow(tally.formula_text_bytes, k.formula.size(), &total))
      total = UINT64_MAX;
    if (total > limits.xlsb_max_formula_text_bytes) {
      left_out(warnings, "more formula text than the limits allow");
      dropped[r.name_index] = true;
      continue;
    }
    tally.formula_text_bytes = total;
    kept.push_back(std::move(k));
  }

  // A name that uses a left-out name is left out too, to the end of the chain.
  base::FlatMap<std::uint32_t, std::vector<std::size_t>> users;
  for (std::size_t k = 0; k < kept.size(); ++k)
    for (std::uint32_t u : kept[k].used) users[u].push_back(k);
  std::vector<std::uint32_t> work;
  for (std::uint32_t p = 0; p < name_count; ++p)
    if (dropped[p]) work.push_back(p);
  while (!work.empty()) {
    const std::uint32_t p = work.back();
    work.pop_back();
    const auto it = users.find(p);
    if (it == users.end()) continue;
    for (std::size_t k : it->second) {
      const std::uint32_t index = name_records[kept[k].record].name_index;
      if (dropped[index]) continue;
      dropped[index] = true;
      left_out(warnings, "names using a name that was left out");
      work.push_back(index);
    }
  }

  std::vector<XlsxDefinedName> names;
  for (KeptName& k : kept) {
    const XlsbNameRecord& r = name_records[k.record];
    if (dropped[r.name_index]) continue;
    XlsbNameEntry& e = ctx.names[r.name_index];
    XlsxDefinedName d;
    d.name = e.text;
    d.formula = std::move(k.formula);
    d.comment = r.comment.value_or(std::string());
    d.other_attributes = name_attributes(r);
    if (k.local) d.local_sheet_id = k.local_sheet_id;
    d.hidden = r.flags & 1;
    e.formula_read = true;
    names.push_back(std::move(d));
  }
  workbook.defined_names = std::move(names);
}

}  // namespace vexil::xlsx

#include "tabulorix/calc/eval/constant_host.h"

#include "base/decimal.h"
#include "tabulorix/model/probes.h"
#include "tabulorix/model/sheet.h"
#include "tabulorix/model/sheet_access.h"

namespace tabulorix::calc {

core::Value ConstantHost::cell_value(std::uint64_t sheet, std::uint32_t row, std::uint32_t col) {
  ++cells_read;
  if (sheet >= wb_.sheets.size()) return core::Value();
  return model::cell_value(*wb_.sheets[sheet], row, col);
}

double ConstantHost::random() {
  rng_state ^= rng_state >> 12;
  rng_state ^= rng_state << 25;
  rng_state ^= rng_state >> 27;
  std::uint64_t r = rng_state * 0x2545F4914F6CDD1Dull;
  return static_cast<double>(r >> 11) * (1.0 / 9007199254740992.0);
}

void ConstantHost::volatile_call_notice(const VolatileCall& call) {
  volatile_notices.emplace_back(call.name.empty() ? std::string("OFFSET") : std::string(call.name));
}

std::optional<core::RangeRef> ConstantHost::spill_range(std::uint64_t sheet, std::uint32_t row,
                                                        std::uint32_t col) {
  if (sheet >= wb_.sheets.size()) return std::nullopt;
  const model::Sheet& s = *wb_.sheets[sheet];
  auto it = s.spill_areas.find(core::CellRef{row, col});
  if (it == s.spill_areas.end()) return std::nullopt;
  return it->second;
}

std::vector<core::Value> ConstantHost::range_values(std::uint64_t sheet, const CellRect& rect) {
  std::vector<core::Value> out;
  std::uint64_t n = (std::uint64_t(rect.end_row) - rect.start_row + 1) *
                    (std::uint64_t(rect.end_col) - rect.start_col + 1);
  range_cells_read += n;
  out.reserve(n);
  const model::Sheet* s = sheet < wb_.sheets.size() ? wb_.sheets[sheet].get() : nullptr;
  for (std::uint32_t r = rect.start_row;; ++r) {
    for (std::uint32_t c = rect.start_col;; ++c) {
      out.push_back(s ? model::cell_value(*s, r, c) : core::Value());
      if (c == rect.end_col) break;
    }
    if (r == rect.end_row) break;
  }
  return out;
}

std::optional<core::RangeRef> ConstantHost::used_extent(std::uint64_t sheet) {
  if (sheet >= wb_.sheets.size()) return std::nullopt;
  return model::sheet_used_range(*wb_.sheets[sheet]);
}

bool ConstantHost::for_each_cell(std::uint64_t sheet, const CellRect& rect, CellVisitor& visitor) {
  if (sheet >= wb_.sheets.size()) return false;
  const model::Sheet& s = *wb_.sheets[sheet];
  const core::RangeRef range{{rect.start_row, rect.start_col}, {rect.end_row, rect.end_col}};
  // Only stored cells and spilled values can hold values: never step through empty positions.
  bool stopped = model::any_stored_cell_in(
      s.cells, range, [&](std::uint32_t r, std::uint32_t c, const model::Cell&) {
        core::Value v = model::cell_value(s, r, c);
        return !v.is_empty() && !visitor.visit(v);
      });
  if (stopped) return true;
  for (const auto& [at, value] : s.spill_values) {
    if (!model::range_contains(range, at.row, at.col) || value.is_empty()) continue;
    if (model::cell_store_get(s.cells, at.row, at.col)) continue;  // visited above
    if (!visitor.visit(value)) return true;
  }
  return true;
}

}  // namespace tabulorix::calc

namespace tabulorix::calc {

namespace {
enum class NumberText : std::uint8_t { Display, Shortest };

void append_number(std::string& out, double x) {
  if (x == 0) x = 0;  // -0 reads as 0 in every cell
  std::string t = base::format_shortest(x);
  for (char& c : t)
    if (c == 'e') c = 'E';
  out += t;
}

void append_literal(std::string& out, const core::Value& v, NumberText numbers) {
  switch (v.kind()) {
    case core::ValueKind::Empty:
      break;
    case core::ValueKind::Text:
      out += '"';
      for (char c : v.as_text()) {
        if (c == '"') out += '"';
        out += c;
      }
      out += '"';
      break;
    case core::ValueKind::Error:
      out += core::error_literal(v.as_error());
      break;
    case core::ValueKind::Array: {
      const core::Array& a = v.as_array();
      out += '{';
      for (std::size_t r = 0; r < a.rows; ++r) {
        if (r) out += ';';
        for (std::size_t c = 0; c < a.cols; ++c) {
          if (c) out += ',';
          if (const core::Value* e = a.at(r, c)) append_literal(out, *e, numbers);
        }
      }
      out += '}';
      break;
    }
    case core::ValueKind::Number:
      if (numbers == NumberText::Shortest) {
        append_number(out, v.as_number());
        break;
      }
      out += core::value_display_text(v);
      break;
    default:
      out += core::value_display_text(v);
      break;
  }
}
}  // namespace

std::string value_literal_text(const core::Value& value) {
  std::string out;
  append_literal(out, value, NumberText::Display);
  return out;
}

std::string canonical_value_text(const core::Value& value) {
  std::string out;
  append_literal(out, value, NumberText::Shortest);
  return out;
}

}  // namespace tabulorix::calc

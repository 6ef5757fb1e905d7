#include "tabulorix/json/generate_workbook.h"

#include <iterator>
#include <string>
#include <utility>

#include "tabulorix/json/cells.h"
#include "tabulorix/json/generate.h"
#include "tabulorix/json/generate_objects.h"

namespace tabulorix::json {
namespace {

namespace j = base::json;

// splitmix64, as the other generators use: the same sequence on every machine.
class Rng {
 public:
  explicit Rng(std::uint64_t seed) : s_(seed ^ 0x2545F4914F6CDD1Dull) {}
  std::uint64_t next() {
    std::uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  std::uint32_t below(std::uint32_t n) { return static_cast<std::uint32_t>(next() % n); }
  bool coin() { return (next() & 1) != 0; }

 private:
  std::uint64_t s_;
};

std::string text(Rng& rng) {
  static constexpr const char* kPieces[] = {"a",  "Zz", " ", "\"",   "\\", "\n",   "é",
                                            "漢", "😀",  "!", "$A$1", "=",  "\x01", ""};
  std::string out;
  for (std::uint32_t n = rng.below(5); n > 0; --n) out += kPieces[rng.below(std::size(kPieces))];
  return out;
}

template <class E>
E pick(Rng& rng, E last) {
  return static_cast<E>(rng.below(static_cast<std::uint32_t>(last) + 1));
}

// A JSON value of every kind, numbers in all three forms; `depth` bounds the nesting.
j::Value json_value(Rng& rng, int depth) {
  switch (rng.below(depth > 0 ? 8 : 6)) {
    case 0:
      return j::Value();
    case 1:
      return j::Value(rng.coin());
    case 2:
      return j::Value::u64(rng.next() >> rng.below(64));
    case 3:
      return j::Value::i64(-static_cast<std::int64_t>(rng.below(1'000'000)) - 1);
    case 4: {
      static constexpr double kFloats[] = {0.5, -2.25, 1e300, 1.0, 3.0e-7, 123456.789};
      return j::Value::f64(kFloats[rng.below(std::size(kFloats))]);
    }
    case 5:
      return j::Value(text(rng));
    case 6: {
      j::Array arr;
      for (std::uint32_t n = rng.below(4); n > 0; --n) arr.push_back(json_value(rng, depth - 1));
      return j::Value(std::move(arr));
    }
    default: {
      j::Object obj;
      for (std::uint32_t n = rng.below(4); n > 0; --n)
        obj.set(text(rng), json_value(rng, depth - 1));
      return j::Value(std::move(obj));
    }
  }
}

std::vector<model::Step> steps(Rng& rng, int depth, std::uint32_t most);

model::Step step(Rng& rng, int depth) {
  model::Step s;
  switch (rng.below(depth > 0 ? 4 : 2)) {
    case 0:
      s.kind =
          model::StepKind::Command{rng.coin() ? "home.bold" : "data.sort_2", json_value(rng, 2)};
      break;
    case 1:
      s.kind = model::StepKind::Stop{text(rng), rng.coin()};
      break;
    case 2: {
      model::StepKind::Repeat r;
      r.over = text(rng);
      r.of = pick(rng, model::RepeatAxis::Columns);
      r.max = rng.coin() ? 10000 : static_cast<std::uint32_t>(rng.next());
      r.body = steps(rng, depth - 1, 3);
      s.kind = std::move(r);
      break;
    }
    default: {
      model::StepKind::If i;
      i.cell = text(rng);
      i.op = pick(rng, model::ConditionOp::Contains);
      i.value = json_value(rng, 1);
      i.then_steps = steps(rng, depth - 1, 2);
      i.else_steps = steps(rng, depth - 1, 2);
      s.kind = std::move(i);
      break;
    }
  }
  s.enabled = rng.below(4) != 0;
  s.breakpoint = rng.below(4) == 0;
  if (rng.coin()) s.note = text(rng);
  return s;
}

std::vector<model::Step> steps(Rng& rng, int depth, std::uint32_t most) {
  std::vector<model::Step> out;
  for (std::uint32_t n = rng.below(most + 1); n > 0; --n) out.push_back(step(rng, depth));
  return out;
}

std::optional<std::string> maybe_text(Rng& rng) {
  if (rng.coin()) return std::nullopt;
  return text(rng);
}

model::Macro macro(Rng& rng, std::size_t index) {
  model::Macro m;
  // Names are trimmed when macros load, so none begins or ends with white space.
  m.name = "Macro " + std::to_string(index + 1) + (rng.coin() ? "é" : "");
  m.description = text(rng);
  m.shortcut = maybe_text(rng);
  for (std::uint32_t n = rng.below(3); n > 0; --n) {
    model::NamedInput in;
    in.name = rng.coin() ? "Input" : "data";
    in.kind = pick(rng, model::InputKind::Range);
    in.rows = {rng.below(3), rng.below(3)};
    in.cols = {rng.below(3), rng.coin() ? 0 : static_cast<std::uint32_t>(rng.next())};
    in.header = rng.coin();
    for (std::uint32_t k = rng.below(3); k > 0; --k)
      in.col_types.push_back(pick(rng, model::ColType::Any));
    in.non_empty = rng.coin();
    in.default_ref = maybe_text(rng);
    m.inputs.push_back(std::move(in));
  }
  m.steps = steps(rng, 3, 4);
  m.output = model::OutputRule{maybe_text(rng), pick(rng, model::OnConflict::ShiftRight)};
  for (std::uint32_t n = rng.below(3); n > 0; --n) m.permissions.push_back(text(rng));
  return m;
}

model::Style style(Rng& rng) {
  auto styles = generate_styles(rng.next(), 2);
  return styles.back();
}

}  // namespace

std::vector<model::Macro> generate_macros(std::uint64_t seed, std::size_t count) {
  Rng rng(seed);
  std::vector<model::Macro> out;
  for (std::size_t i = 0; i < count; ++i) out.push_back(macro(rng, i));
  return out;
}

model::Workbook generate_workbook(std::uint64_t seed, KeptMacros kept) {
  Rng rng(seed);
  model::Workbook wb;
  for (std::uint32_t n = rng.below(3) + 1; n > 0; --n) {
    model::Sheet sheet = generate_sheet(rng.next());
    (void)cell_store_insert_all(sheet.cells);
    wb.sheets.push_back(base::make_arc<model::Sheet>(std::move(sheet)));
  }
  for (std::uint32_t n = rng.below(4); n > 0; --n) {
    // A comment is always a text in the file, so the model holds one.
    std::optional<std::uint64_t> scope;
    if (rng.coin()) scope = rng.below(4);
    wb.names.push_back({text(rng), scope, "=" + text(rng), text(rng), rng.coin()});
  }
  wb.styles = model::StyleTable(generate_styles(rng.next(), 1 + rng.below(8)));
  wb.theme = generate_theme(rng.next());
  wb.date_system = pick(rng, model::DateSystem::D1904);
  static constexpr double kChanges[] = {0.001, 100.0, 1e20, 1.5e-7, 0.0};
  wb.calc = {pick(rng, model::CalcMode::Manual),       rng.coin(), rng.below(32768),
             kChanges[rng.below(std::size(kChanges))], rng.coin(), rng.coin()};
  wb.show_objects = pick(rng, model::ShowObjects::None);
  wb.remove_personal_info = rng.coin();
  wb.active_sheet = rng.below(5);
  if (rng.coin())
    wb.view = {rng.coin(), rng.coin(), rng.coin(), rng.coin() ? 600u : rng.below(1001)};
  wb.props = {text(rng), text(rng), text(rng), text(rng), text(rng), text(rng)};
  wb.protected_structure = rng.coin();
  if (rng.coin()) wb.structure_password = generate_sheet_protection(rng.next()).password;
  for (std::uint32_t n = rng.below(3); n > 0; --n) {
    std::vector<std::string> list;
    for (std::uint32_t k = rng.below(4); k > 0; --k) list.push_back(text(rng));
    wb.custom_lists.push_back(std::move(list));
  }
  for (std::uint32_t n = rng.below(3); n > 0; --n)
    wb.cell_styles.emplace_back(text(rng), style(rng));
  for (std::uint32_t n = rng.below(3); n > 0; --n) {
    model::PhoneticString p{text(rng), {}, std::nullopt};
    for (std::uint32_t k = rng.below(3); k > 0; --k)
      p.runs.push_back({rng.below(10), rng.below(10), text(rng)});
    if (rng.coin()) p.props = model::PhoneticProps{rng.below(5), maybe_text(rng), maybe_text(rng)};
    wb.phonetics.push_back(std::move(p));
  }
  switch (rng.below(3)) {
    case 0:
      break;
    case 1:
      wb.vba_project = base::make_arc<std::vector<std::uint8_t>>();
      break;
    default: {
      std::vector<std::uint8_t> bytes(1 + rng.below(60));
      for (auto& b : bytes) b = static_cast<std::uint8_t>(rng.below(256));
      wb.vba_project = base::make_arc<std::vector<std::uint8_t>>(std::move(bytes));
    }
  }
  if (rng.coin()) wb.csv_delimiter = static_cast<std::uint8_t>(rng.below(256));
  if (const std::uint32_t n = rng.below(4); n > 0)
    wb.macros = base::make_arc<std::vector<model::Macro>>(generate_macros(rng.next(), n));
  if (kept == KeptMacros::Some) {
    std::vector<j::Value> values;
    for (std::uint32_t n = rng.below(3) + 1; n > 0; --n) {
      j::Object obj;
      obj.set("v", j::Value::u64(2 + rng.below(5)));
      obj.set("name", j::Value(text(rng)));
      obj.set("future", json_value(rng, 3));
      values.emplace_back(std::move(obj));
    }
    wb.newer_macros = base::make_arc<std::vector<j::Value>>(std::move(values));
  }
  return wb;
}

}  // namespace tabulorix::json

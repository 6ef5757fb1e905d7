// Formula throughput: parse + print of 100,000 generated formulas (MB/s of formula text), and the
// longest chain the text limit allows (8,192 characters, 4,000 operands) through parse, print,
// rewrite and clone. Tree memory: heap bytes and allocations per node of the parsed trees held
// at once (target: at most 48 bytes per node, no allocation per node in the common case).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "tabulorix/formula/parser.h"
#include "tabulorix/formula/printer.h"
#include "tabulorix/formula/ref_adjust.h"
#include "tabulorix/formula/tree_walk.h"

// The counting operator new below pairs with free(); the compiler cannot see that they match.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {

using namespace tabulorix::formula;

// Live heap bytes (whole malloc chunks: usable size plus the size word) and allocations so far.
std::atomic<std::int64_t> g_live_bytes{0};
std::atomic<std::uint64_t> g_allocations{0};

// A fixed-seed generator so every run measures the same formulas.
struct Rng {
  std::uint64_t s = 0x9E3779B97F4A7C15ull;
  std::uint32_t next(std::uint32_t n) {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return static_cast<std::uint32_t>(s % n);
  }
};

std::string cell(Rng& r) {
  std::string out;
  if (r.next(4) == 0) out += '$';
  out += static_cast<char>('A' + r.next(26));
  if (r.next(4) == 0) out += '$';
  out += std::to_string(1 + r.next(5000));
  return out;
}

std::string operand(Rng& r, int depth) {
  switch (r.next(depth > 2 ? 6 : 9)) {
    case 0:
      return cell(r);
    case 1:
      return cell(r) + ":" + cell(r);
    case 2:
      return "Jan:Mar!" + cell(r);
    case 3:
      return "'Sheet " + std::to_string(r.next(9)) + "'!" + cell(r);
    case 4:
      return "Sales[[#Data],[Amount]]";
    case 5:
      return std::to_string(r.next(1000)) + "." + std::to_string(r.next(100));
    case 6:
      return "IF(" + operand(r, depth + 1) + ">" + operand(r, depth + 1) + "," +
             operand(r, depth + 1) + ",\"no\")";
    case 7:
      return "LET(x," + operand(r, depth + 1) + ",x*" + operand(r, depth + 1) + ")";
    default:
      return "SUM({1,2;3,4}," + operand(r, depth + 1) + ")";
  }
}

const std::vector<std::string>& generated_formulas() {
  static const std::vector<std::string> formulas = [] {
    Rng r;
    std::vector<std::string> out;
    out.reserve(100'000);
    static const char* const kOps[] = {"+", "-", "*", "/", "&", "="};
    for (int i = 0; i < 100'000; ++i) {
      std::string f = "=" + operand(r, 0);
      for (std::uint32_t n = r.next(4); n > 0; --n) f += kOps[r.next(6)] + operand(r, 0);
      out.push_back(std::move(f));
    }
    return out;
  }();
  return formulas;
}

std::size_t count_nodes(const FormulaExpr& tree) {
  std::size_t n = 0;
  visit_formula_tree(tree, [&](const FormulaExpr&) { ++n; });
  return n;
}

// Holds the parsed trees of `texts` at once and reports what they cost per node. Runs first, so
// the node store starts empty and every byte it takes shows.
void tree_memory(benchmark::State& state, const std::vector<std::string>& texts) {
  std::size_t nodes = 0;
  double bytes = 0, allocations = 0;
  for (auto _ : state) {
    std::vector<FormulaExpr> trees;
    trees.reserve(texts.size());
    const std::int64_t bytes_before = g_live_bytes.load();
    const std::uint64_t allocations_before = g_allocations.load();
    for (const auto& f : texts)
      if (auto t = parse_formula(f)) trees.push_back(std::move(*t));
    bytes = double(g_live_bytes.load() - bytes_before);
    allocations = double(g_allocations.load() - allocations_before);
    nodes = 0;
    for (const auto& t : trees) nodes += count_nodes(t);
    // The root nodes live in the vector, whose buffer was reserved before the count started.
    bytes += double(trees.size() * sizeof(FormulaExpr));
  }
  state.counters["nodes"] = double(nodes);
  state.counters["bytes/node"] = bytes / double(nodes);
  state.counters["target_bytes/node"] = 48;
  state.counters["allocs/node"] = allocations / double(nodes);
  state.counters["sizeof(FormulaExpr)"] = double(sizeof(FormulaExpr));
}

void BM_TreeMemoryGenerated(benchmark::State& state) { tree_memory(state, generated_formulas()); }
BENCHMARK(BM_TreeMemoryGenerated)->Iterations(1)->Unit(benchmark::kMillisecond);

// A million distinct formulas of about ten nodes each, such as a filled-down column holds.
void BM_TreeMemoryTenNodes(benchmark::State& state) {
  static const std::vector<std::string> texts = [] {
    std::vector<std::string> out;
    out.reserve(1'000'000);
    for (int i = 1; i <= 1'000'000; ++i) {
      std::string r = std::to_string(i);
      out.push_back("=IF(A" + r + ">0,SUM(B" + r + ":D" + r + ")*2,C" + r + "-1)");
    }
    return out;
  }();
  tree_memory(state, texts);
}
BENCHMARK(BM_TreeMemoryTenNodes)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ParsePrintGenerated(benchmark::State& state) {
  const auto& formulas = generated_formulas();
  std::size_t bytes = 0;
  for (const auto& f : formulas) bytes += f.size();
  std::string out;
  for (auto _ : state) {
    for (const auto& f : formulas) {
      auto tree = parse_formula(f);
      out.clear();
      if (tree) print_formula(out, *tree);
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.counters["formulas"] = static_cast<double>(formulas.size());
}
BENCHMARK(BM_ParsePrintGenerated)->Unit(benchmark::kMillisecond);

void BM_ParseGenerated(benchmark::State& state) {
  const auto& formulas = generated_formulas();
  std::size_t bytes = 0;
  for (const auto& f : formulas) bytes += f.size();
  for (auto _ : state)
    for (const auto& f : formulas) benchmark::DoNotOptimize(parse_formula(f));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.counters["formulas/s"] =
      benchmark::Counter(double(state.iterations() * formulas.size()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ParseGenerated)->Unit(benchmark::kMillisecond);

void BM_PrintGenerated(benchmark::State& state) {
  std::vector<FormulaExpr> trees;
  std::size_t bytes = 0;
  for (const auto& f : generated_formulas()) {
    if (auto t = parse_formula(f)) {
      trees.push_back(std::move(*t));
      bytes += f.size();
    }
  }
  std::string out;
  for (auto _ : state) {
    for (const auto& t : trees) {
      out.clear();
      print_formula(out, t);
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_PrintGenerated)->Unit(benchmark::kMillisecond);

// The formula a generated workbook holds in every cell; the figure is ns per formula.
void BM_ParseSimple(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(parse_formula("=A5*2+1"));
}
BENCHMARK(BM_ParseSimple);

void BM_PrintSimple(benchmark::State& state) {
  const auto tree = parse_formula("=A5*2+1");
  std::string out;
  for (auto _ : state) {
    out.clear();
    print_formula(out, *tree);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_PrintSimple);

std::string long_chain() {
  std::string s = "=A1";
  for (int i = 1; i < 4000; ++i) s += "+1";
  while (s.size() < 8193) s += "1";
  return s;
}

void BM_ChainParse(benchmark::State& state) {
  const std::string text = long_chain();
  for (auto _ : state) benchmark::DoNotOptimize(parse_formula(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ChainParse);

void BM_ChainPrint(benchmark::State& state) {
  const auto tree = parse_formula(long_chain());
  std::string out;
  for (auto _ : state) {
    out.clear();
    print_formula(out, *tree);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_ChainPrint);

void BM_ChainClone(benchmark::State& state) {
  const auto tree = parse_formula(long_chain());
  for (auto _ : state) benchmark::DoNotOptimize(clone_formula_tree(*tree));
}
BENCHMARK(BM_ChainClone);

// Includes one clone per iteration, since the rewrite consumes its tree.
void BM_ChainCloneAndRewrite(benchmark::State& state) {
  const auto tree = parse_formula(long_chain());
  for (auto _ : state)
    benchmark::DoNotOptimize(offset_formula_references(clone_formula_tree(*tree), 1, 1));
}
BENCHMARK(BM_ChainCloneAndRewrite);

}  // namespace

void* operator new(std::size_t n) {
  void* p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  g_live_bytes.fetch_add(std::int64_t(malloc_usable_size(p) + sizeof(std::size_t)),
                         std::memory_order_relaxed);
  return p;
}
void operator delete(void* p) noexcept {
  if (!p) return;
  g_live_bytes.fetch_sub(std::int64_t(malloc_usable_size(p) + sizeof(std::size_t)),
                         std::memory_order_relaxed);
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

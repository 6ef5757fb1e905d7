// XML reading speed on a generated 100 MB worksheet part (tokenizer, event reader, whole tree),
// and the memory of a streaming parse of a shared-strings part with 1,000,000 items, which must
// stay flat however many items the part holds.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <string>

#include "vexil/xml/detail/tokenizer.h"
#include "vexil/xml/tree.h"

namespace {

using namespace vexil::xml;

const std::string& worksheet() {
  static const std::string doc = [] {
    std::string s =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
        "<sheetData>";
    constexpr std::size_t kTarget = 100u << 20;
    std::string row;
    for (std::uint64_t r = 1; s.size() < kTarget; ++r) {
      row.clear();
      row += "<row r=\"" + std::to_string(r) + "\" spans=\"1:8\">";
      for (char col = 'A'; col < 'I'; ++col) {
        const std::string ref = col + std::to_string(r);
        if (col == 'C')
          row += "<c r=\"" + ref + "\" t=\"s\"><v>" + std::to_string(r % 977) + "</v></c>";
        else if (col == 'F')
          row += "<c r=\"" + ref + "\"><f>SUM(A" + std::to_string(r) + ":B" + std::to_string(r) +
                 ")&amp;1</f><v>" + std::to_string(r * 3) + "</v></c>";
        else
          row += "<c r=\"" + ref + "\" s=\"2\"><v>" + std::to_string(r * 7 + col) + ".25</v></c>";
      }
      row += "</row>";
      s += row;
    }
    s += "</sheetData></worksheet>";
    return s;
  }();
  return doc;
}

const std::string& shared_strings() {
  static const std::string doc = [] {
    std::string s =
        "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "count=\"1000000\">";
    for (int i = 0; i < 1'000'000; ++i)
      s += "<si><t xml:space=\"preserve\">text number " + std::to_string(i) + " &lt;x&gt;</t></si>";
    return s + "</sst>";
  }();
  return doc;
}

XmlLimits limits(std::uint64_t max_bytes) {
  return XmlLimits{
      .namespace_mode = NamespaceMode::AsWritten,
      .prefix_table = nullptr,
      .max_bytes = max_bytes,
      .max_depth = 256,
      .max_nodes = ~std::uint64_t{0},
      .max_elements = kXmlNoLimit,
      .max_attributes_per_element = 1024,
      .max_attributes_total = ~std::uint64_t{0},
      .detach_depth = 2,
      .keep_namespace_declarations = true,
      .strict = false,
      .check_end_tags = false,
      .keep_cdata = false,
      .keep_processing_instructions = false,
      .keep_comments = false,
      .drop_whitespace_text = false,
      .undefined_entities = UndefinedEntities::Drop,
      .doctype = DocTypePolicy::Accept,
  };
}

std::size_t heap_in_use() { return mallinfo2().uordblks; }

// Heap in use is sampled every 1000 items; it must not grow with the number of items.
void BM_StreamSharedStrings(benchmark::State& state) {
  const std::string& doc = shared_strings();
  const XmlLimits l = limits(doc.size());
  const std::vector<std::string> names{"si"};
  std::size_t items = 0;
  std::size_t peak_growth = 0;
  for (auto _ : state) {
    items = 0;
    const std::size_t before = heap_in_use();
    auto r = parse_xml_tree_streaming(doc, l, names, [&](XmlElement&& e) {
      if (++items % 1000 == 0) peak_growth = std::max(peak_growth, heap_in_use() - before);
      benchmark::DoNotOptimize(e);
    });
    benchmark::DoNotOptimize(r);
  }
  state.counters["items"] = static_cast<double>(items);
  state.counters["input_MiB"] = static_cast<double>(doc.size()) / (1 << 20);
  state.counters["peak_heap_growth_KiB"] = static_cast<double>(peak_growth) / 1024;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
}
BENCHMARK(BM_StreamSharedStrings)->Unit(benchmark::kMillisecond)->Iterations(3);

// Arg 0: markup and text tokens only; arg 1: every attribute of every start tag read as well.
void BM_Tokenize(benchmark::State& state) {
  const std::string& doc = worksheet();
  const bool attributes = state.range(0) != 0;
  std::size_t tokens = 0;
  for (auto _ : state) {
    detail::Tokenizer t(doc);
    detail::RawAttribute a;
    tokens = 0;
    for (;;) {
      const auto tok = t.next();
      if (!tok || tok->kind == detail::TokenKind::EndOfInput) break;
      ++tokens;
      benchmark::DoNotOptimize(tok->text);
      if (attributes && tok->kind == detail::TokenKind::StartTag) {
        detail::AttributeCursor c(doc, tok->attributes_begin, tok->attributes_end);
        while (c.next(a)) benchmark::DoNotOptimize(a.value);
      }
    }
  }
  state.counters["tokens"] = static_cast<double>(tokens);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
}
BENCHMARK(BM_Tokenize)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Printed beside the measured MB/s so the figure reads against its goal.
void goal(benchmark::State& state, double mb_per_s) {
  state.counters["goal_MB/s"] = benchmark::Counter(mb_per_s);
}

const XmlPrefixTable& sheet_prefixes() {
  static const XmlPrefixTable table{
      .entries = {{"", "http://schemas.openxmlformats.org/spreadsheetml/2006/main"},
                  {"r", "http://schemas.openxmlformats.org/officeDocument/2006/relationships"}},
      .fallback_prefix = "ns",
      .element_hook = {},
      .attribute_hook = {},
  };
  return table;
}

// Arg: 0 as written, 1 local names, 2 canonical prefixes, 3 strict (namespaces followed, repeated
// attributes checked by expanded name).
XmlLimits mode_limits(std::size_t bytes, std::int64_t mode) {
  XmlLimits l = limits(bytes);
  l.prefix_table = &sheet_prefixes();
  if (mode == 3)
    l.strict = true;
  else
    l.namespace_mode = static_cast<NamespaceMode>(mode);
  return l;
}

void BM_EventReader(benchmark::State& state) {
  const std::string& doc = worksheet();
  const XmlLimits l = mode_limits(doc.size(), state.range(0));
  for (auto _ : state) {
    XmlEventReader reader(doc, l, XmlEndNames::Omit);
    XmlEvent e;
    while (reader.next(e).value_or(false)) benchmark::DoNotOptimize(e);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
  goal(state, 300);
}
BENCHMARK(BM_EventReader)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// 10,000 nested elements each declaring a prefix, then 200,000 elements at the bottom whose
// names and attributes use the outermost one: a lookup that scans the bindings in scope makes
// this quadratic.
void BM_EventReaderDeepDeclarations(benchmark::State& state) {
  static const std::string doc = [] {
    constexpr int kDepth = 10'000;
    std::string s;
    for (int i = 0; i < kDepth; ++i)
      s += "<p" + std::to_string(i) + ":e xmlns:p" + std::to_string(i) + "=\"urn:n" +
           std::to_string(i) + "\">";
    for (int i = 0; i < 200'000; ++i) s += "<p0:c p0:a=\"1\" b=\"2\"/>";
    for (int i = kDepth - 1; i >= 0; --i) s += "</p" + std::to_string(i) + ":e>";
    return s;
  }();
  XmlLimits l = mode_limits(doc.size(), state.range(0));
  l.max_depth = 20'000;
  for (auto _ : state) {
    XmlEventReader reader(doc, l, XmlEndNames::Omit);
    XmlEvent e;
    while (reader.next(e).value_or(false)) benchmark::DoNotOptimize(e);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
  goal(state, 300);
}
BENCHMARK(BM_EventReaderDeepDeclarations)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

void BM_ParseTree(benchmark::State& state) {
  const std::string& doc = worksheet();
  const XmlLimits l = mode_limits(doc.size(), state.range(0));
  for (auto _ : state) {
    auto tree = parse_xml_tree(doc, l);
    benchmark::DoNotOptimize(tree);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
}
BENCHMARK(BM_ParseTree)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

}  // namespace

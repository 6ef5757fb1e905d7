// Cross-checks of the reader: generated texts round-trip, and mutated texts are accepted or
// rejected exactly as Python's json module does (messages are ours alone, so only the verdict is
// compared).

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/json/generate.h"
#include "base/json/reader.h"
#include "base/json/writer.h"

namespace {

namespace json = base::json;

TEST(JsonRoundTrip, GeneratedTextsReadPrintAndReadAgainUnchanged) {
  for (std::uint64_t seed = 1; seed <= 20; ++seed) {
    const auto layout = seed % 2 ? json::Layout::Pretty : json::Layout::Compact;
    auto v = json::parse_value(json::generate_json_text(seed, 20000, layout));
    ASSERT_TRUE(v) << v.error().display();
    const std::string printed = json::print_value(*v, layout);
    auto again = json::parse_value(printed);
    ASSERT_TRUE(again) << again.error().display();
    EXPECT_EQ(*again, *v) << seed;
    EXPECT_EQ(json::print_value(*again, layout), printed) << seed;
  }
}

// Reading builds objects by one sort; setting members one at a time is the simple model.
TEST(JsonObjects, BuiltFromMembersAsIfEachWereSetInTurn) {
  std::uint64_t state = 7;
  auto next = [&] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return state >> 33;
  };
  for (std::size_t n : {0u, 1u, 2u, 3u, 17u, 300u, 5000u}) {
    for (std::uint64_t keys : {1u, 4u, 64u, 100000u}) {
      std::vector<json::Object::Member> members;
      json::Object model;
      for (std::size_t i = 0; i < n; ++i) {
        // Prefixes of one another and repeats, so order and replacement both matter.
        std::string key(next() % 3, 'k');
        key += std::to_string(next() % keys);
        members.emplace_back(key, json::Value::u64(i));
        model.set(key, json::Value::u64(i));
      }
      // Already sorted input takes the no-sort path.
      std::vector<json::Object::Member> sorted(model.begin(), model.end());
      EXPECT_EQ(json::Object::from_members(std::move(members)), model) << n << " " << keys;
      EXPECT_EQ(json::Object::from_members(std::move(sorted)), model) << n << " " << keys;
    }
  }
  auto v = json::parse_value(R"({"b":1,"a":2,"b":3,"":4,"a":5})");
  ASSERT_TRUE(v);
  EXPECT_EQ(json::print_value(*v, json::Layout::Compact), R"({"":4,"a":5,"b":3})");
}

struct Mutator {
  std::uint64_t s;
  std::uint64_t next() {
    std::uint64_t z = (s += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
};

TEST(JsonDifferential, AcceptsAndRejectsLikePythonJson) {
  if (std::system("python3 -c 'import json' >/dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";
  const std::vector<std::string> seeds = {
      "{\"a\": [1, -2.5e3, true, false, null], \"b\": {\"c\": \"d\\u00e9\\n\"}}",
      "[0, -0, 1E5, 1e-2, \"x\\\"y\", [], {}, [[]], {\"\": 0}]",
      "\"caf\xC3\xA9 \\ud83d\\ude00 \\t\\\\\"",
      " 123 ",
      json::generate_json_text(7, 300, json::Layout::Compact),
  };
  static constexpr char kAlphabet[] = "{}[]\",:0123456789-+.eE \t\n\\utfnalsr/\x01\xC3\xA9\xFF";
  Mutator rng{42};
  std::vector<std::string> texts;
  for (int i = 0; i < 4000; ++i) {
    std::string t = seeds[rng.next() % seeds.size()];
    for (int edits = 1 + static_cast<int>(rng.next() % 3); edits > 0; --edits) {
      std::size_t at = t.empty() ? 0 : rng.next() % (t.size() + 1);
      char c = kAlphabet[rng.next() % (sizeof(kAlphabet) - 1)];
      switch (rng.next() % 3) {
        case 0:
          t.insert(at, 1, c);
          break;
        case 1:
          if (at < t.size()) t.erase(at, 1);
          break;
        default:
          if (at < t.size()) t[at] = c;
      }
    }
    // Known differences: Python reads lone surrogates and reads 1e400 as infinity.
    auto ours = json::parse_value(t);
    if (!ours && (ours.error().message.find("surrogate") != std::string::npos ||
                  ours.error().message.find("hex escape") != std::string::npos ||
                  ours.error().message == "number out of range"))
      continue;
    texts.push_back(std::move(t));
  }
  const auto dir = std::filesystem::temp_directory_path();
  const auto in_path = dir / ("json_diff_in_" + std::to_string(::getpid()));
  const auto out_path = dir / ("json_diff_out_" + std::to_string(::getpid()));
  {
    std::ofstream in(in_path);
    for (const std::string& t : texts) {
      static constexpr char kHex[] = "0123456789abcdef";
      for (unsigned char c : t) in << kHex[c >> 4] << kHex[c & 15];
      in << '\n';
    }
  }
  const std::string script =
      "import sys, json\n"
      "def bad(c): raise ValueError(c)\n"
      "out = []\n"
      "for line in open(sys.argv[1]):\n"
      "    try:\n"
      "        json.loads(bytes.fromhex(line.strip()).decode('utf-8'), parse_constant=bad)\n"
      "        out.append('1')\n"
      "    except Exception:\n"
      "        out.append('0')\n"
      "open(sys.argv[2], 'w').write(''.join(out))\n";
  const std::string cmd = "python3 -c \"$(cat <<'PYEOF'\n" + script + "PYEOF\n)\" " +
                          in_path.string() + " " + out_path.string();
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::ifstream out(out_path);
  std::string verdicts;
  std::getline(out, verdicts);
  std::filesystem::remove(in_path);
  std::filesystem::remove(out_path);
  ASSERT_EQ(verdicts.size(), texts.size());
  int accepted = 0;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    auto ours = json::parse_value(texts[i]);
    accepted += ours.has_value();
    EXPECT_EQ(ours.has_value(), verdicts[i] == '1')
        << texts[i] << " -> " << (ours ? std::string("ok") : ours.error().display());
  }
  // The mutations must exercise both sides.
  EXPECT_GT(accepted, 100);
  EXPECT_LT(accepted, static_cast<int>(texts.size()) - 100);
}

}  // namespace

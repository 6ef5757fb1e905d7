#include "base/json/generate.h"

#include <bit>
#include <string_view>

namespace base::json {
namespace {

// splitmix64: a small, seedable generator with no global state.
struct Rng {
  std::uint64_t s;
  std::uint64_t next() {
    std::uint64_t z = (s += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  std::uint64_t below(std::uint64_t n) { return next() % n; }
  double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
};

constexpr std::string_view kWords[] = {"alpha",
                                       "Beta",
                                       "gamma\tdelta",
                                       "quote\"d",
                                       "back\\slash",
                                       "caf\xC3\xA9",
                                       "\xE6\x97\xA5\xE6\x9C\xAC",
                                       "emoji \xF0\x9F\x98\x80",
                                       "line\nbreak",
                                       "ctl\x01",
                                       "slash/ok",
                                       "Revenue",
                                       "Q1 2024",
                                       "=SUM(A1:A9)"};

void text(Rng& rng, std::string& out) {
  out.clear();
  const std::uint64_t words = 1 + rng.below(4);
  for (std::uint64_t i = 0; i < words; ++i) {
    if (i) out += ' ';
    out += kWords[rng.below(std::size(kWords))];
  }
}

double number(Rng& rng) {
  switch (rng.below(4)) {
    case 0:
      return static_cast<double>(rng.below(100000)) / 100.0;
    case 1:
      return (rng.unit() - 0.5) * 1e6;
    case 2:
      return std::bit_cast<double>((rng.next() & 0x800FFFFFFFFFFFFFull) |
                                   ((rng.below(2046) + 1) << 52));  // any finite double
    default:
      return rng.unit();
  }
}

}  // namespace

std::string generate_json_text(std::uint64_t seed, std::size_t approx_bytes, Layout layout) {
  Rng rng{seed};
  Writer w(layout);
  std::string scratch;
  w.begin_array();
  for (std::uint64_t id = 0; w.text().size() < approx_bytes; ++id) {
    w.begin_object();
    w.key("id");
    w.u64(id);
    w.key("name");
    text(rng, scratch);
    w.string(scratch);
    w.key("score");
    w.f64(number(rng));
    w.key("delta");
    w.i64(static_cast<std::int64_t>(rng.below(2000000)) - 1000000);
    w.key("active");
    w.boolean(rng.below(2) == 0);
    w.key("parent");
    if (id > 0 && rng.below(3) != 0)
      w.u64(rng.below(id));
    else
      w.null();
    w.key("values");
    w.begin_array();
    for (std::uint64_t k = rng.below(8); k > 0; --k) w.f64(number(rng));
    w.end_array();
    w.key("tags");
    w.begin_object();
    for (std::uint64_t k = rng.below(4); k > 0; --k) {
      text(rng, scratch);
      w.key(scratch);
      w.begin_array();
      w.u64(rng.below(1000));
      w.begin_object();
      w.key("deep");
      w.boolean(true);
      w.end_object();
      w.end_array();
    }
    w.end_object();
    w.end_object();
  }
  w.end_array();
  return w.take();
}

}  // namespace base::json

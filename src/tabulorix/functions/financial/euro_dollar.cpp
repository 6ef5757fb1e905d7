// EUROCONVERT at the fixed euro rates; DOLLARDE and DOLLARFR.
#include <cmath>
#include <string_view>

#include "base/unicode.h"
#include "tabulorix/core/input.h"
#include "tabulorix/functions/financial/financial_functions.h"
#include "tabulorix/functions/financial/financial_support.h"

namespace tabulorix::functions::financial {

namespace {

using core::Value;

struct EuroCurrency {
  std::string_view code;
  double units_per_euro;
  int decimals;
};

constexpr EuroCurrency kEuroCurrencies[] = {
    {"BEF", 40.3399, 0}, {"LUF", 40.3399, 0},  {"DEM", 1.95583, 2}, {"ESP", 166.386, 0},
    {"FRF", 6.55957, 2}, {"IEP", 0.787564, 2}, {"ITL", 1936.27, 0}, {"NLG", 2.20371, 2},
    {"ATS", 13.7603, 2}, {"PTE", 200.482, 0},  {"FIM", 5.94573, 2}, {"GRD", 340.75, 0},
    {"SIT", 239.64, 2},  {"EUR", 1, 2},
};

bool same_ascii_caseless(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = char(x - 32);
    if (y >= 'a' && y <= 'z') y = char(y - 32);
    if (x != y) return false;
  }
  return true;
}

std::expected<const EuroCurrency*, ErrorKind> euro_currency_lookup(Args args, std::size_t count,
                                                                   std::size_t i) {
  if (i >= count || i >= args.size()) return fail(ErrorKind::Value);
  auto text = core::value_to_text(core::value_to_scalar(args[i].value));
  if (!text) return fail(text.error());
  for (const EuroCurrency& c : kEuroCurrencies)
    if (same_ascii_caseless(*text, c.code)) return &c;
  return fail(ErrorKind::Value);
}

Result fractional_dollar(Args args, std::size_t count, bool to_decimal) {
  auto v = read_numbers<2>(args, count);
  if (!v) return fail(v.error());
  const double x = (*v)[0], fraction = std::trunc((*v)[1]);
  if (fraction < 0) return fail(ErrorKind::Num);
  if (fraction < 1) return fail(ErrorKind::Div0);
  const double d = std::pow(10.0, std::ceil(std::log10(fraction)));
  const double i = std::trunc(x);
  return to_decimal ? ((x - i) * d) / fraction + i : ((x - i) * fraction) / d + i;
}

}  // namespace

void fn_euroconvert(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  auto number = arg_number(args, count, 0);
  if (!number) return store(out, fail(number.error()));
  auto source = euro_currency_lookup(args, count, 1);
  if (!source) return store(out, fail(source.error()));
  auto target = euro_currency_lookup(args, count, 2);
  if (!target) return store(out, fail(target.error()));
  bool full_precision = false;
  if (count > 3 && args.size() > 3) {
    auto b = core::value_to_bool(core::value_to_scalar(args[3].value));
    if (!b) return store(out, fail(b.error()));
    full_precision = *b;
  }
  bool triangulate = false;
  double precision = 0;
  if (count > 4 && args.size() > 4 && !args[4].omitted()) {
    const Value p = core::value_to_scalar(args[4].value);
    double x = 0;
    if (p.is_number()) {
      x = p.as_number();
    } else if (p.is_text()) {
      auto parsed = core::parse_number_with_format(base::trim_white_space(p.as_text()), false);
      if (!parsed) return store(out, fail(ErrorKind::Value));
      x = parsed->number;
    } else if (p.is_bool()) {
      x = p.as_bool() ? 1 : 0;
    } else if (p.is_error()) {
      return store(out, fail(p.as_error()));
    }
    x = std::trunc(x);
    if (!(x >= 3)) return store(out, fail(ErrorKind::Value));
    precision = std::min(x, 17.0);
    triangulate = true;
  }
  if (*source == *target) return store(out, *number);
  double euros = *number / (*source)->units_per_euro;
  if (triangulate && (*source)->code != "EUR")
    euros = round_significant(euros, static_cast<std::int64_t>(precision));
  double amount = (*target)->units_per_euro * euros;
  if (!full_precision) amount = round_decimal(amount, (*target)->decimals);
  store(out, amount);
}

void fn_dollarde(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  store(out, fractional_dollar(args, count, true));
}
void fn_dollarfr(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  store(out, fractional_dollar(args, count, false));
}

}  // namespace tabulorix::functions::financial

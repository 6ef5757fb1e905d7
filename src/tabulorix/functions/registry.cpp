#include "tabulorix/functions/registry.h"

#include <array>
#include <mutex>

#include "base/unicode.h"
#include "tabulorix/functions/catalogues.h"

namespace tabulorix::functions {

namespace {

constexpr std::uint8_t kAll[] = {1};
constexpr std::uint8_t kTwoOfThree[] = {1, 1, 0};
constexpr std::uint8_t kTwoOfFour[] = {1, 1, 0, 0};
constexpr std::uint8_t kFirstOfTwo[] = {1, 0};
constexpr std::uint8_t kThird[] = {0, 0, 1};
constexpr std::uint8_t kThreeOfFour[] = {1, 1, 1, 0};

constexpr std::array<RangeRefusedList, 9> kRangeRefusedLists = {{
    {"EOMONTH EDATE YEARFRAC WEEKNUM", kAll},
    {"WORKDAY NETWORKDAYS", kTwoOfThree},
    {"WORKDAY.INTL NETWORKDAYS.INTL", kTwoOfFour},
    {"ACCRINT ACCRINTM AMORDEGRC AMORLINC COUPDAYBS COUPDAYS COUPDAYSNC COUPNCD COUPNUM COUPPCD "
     "CUMIPMT CUMPRINC DISC DOLLARDE DOLLARFR DURATION EFFECT INTRATE MDURATION NOMINAL ODDFPRICE "
     "ODDFYIELD ODDLPRICE ODDLYIELD PRICE PRICEDISC PRICEMAT RECEIVED TBILLEQ TBILLPRICE "
     "TBILLYIELD YIELD YIELDDISC YIELDMAT",
     kAll},
    {"FVSCHEDULE XNPV", kFirstOfTwo},
    {"XIRR", kThird},
    {"ISEVEN ISODD QUOTIENT MROUND FACTDOUBLE SQRTPI RANDBETWEEN", kAll},
    {"SERIESSUM", kThreeOfFour},
    {"BIN2DEC BIN2HEX BIN2OCT DEC2BIN DEC2HEX DEC2OCT HEX2BIN HEX2DEC HEX2OCT OCT2BIN OCT2DEC "
     "OCT2HEX CONVERT DELTA GESTEP ERF ERF.PRECISE ERFC ERFC.PRECISE BESSELI BESSELJ BESSELK "
     "BESSELY COMPLEX IMABS IMAGINARY IMARGUMENT IMCONJUGATE IMCOS IMCOSH IMCOT IMCSC IMCSCH "
     "IMDIV IMEXP IMLN IMLOG10 IMLOG2 IMPOWER IMREAL IMSEC IMSECH IMSIN IMSINH IMSQRT IMSUB "
     "IMTAN",
     kAll},
}};

bool is_ascii_space(char c) noexcept {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool list_contains(std::string_view list, std::string_view name) noexcept {
  std::size_t i = 0;
  while (i < list.size()) {
    while (i < list.size() && is_ascii_space(list[i])) ++i;
    std::size_t start = i;
    while (i < list.size() && !is_ascii_space(list[i])) ++i;
    if (i > start && list.substr(start, i - start) == name) return true;
  }
  return false;
}

}  // namespace

std::span<const RangeRefusedList> range_refused_lists() noexcept { return kRangeRefusedLists; }

FunctionRegistry FunctionRegistry::from_catalogues(
    std::vector<std::vector<FunctionDef>> catalogues, FamilyServices services) {
  FunctionRegistry reg;
  reg.services_ = services;
  std::size_t total = 0;
  for (const auto& c : catalogues) total += c.size();
  reg.specs_.reserve(total);
  for (auto& c : catalogues) {
    for (auto& fn_spec : c) reg.specs_.push_back(std::move(fn_spec));
  }
  for (auto& fn_spec : reg.specs_) {
    for (const auto& list : kRangeRefusedLists) {
      if (list_contains(list.names, fn_spec.name)) {
        fn_spec.range_refused.assign(list.refused.begin(), list.refused.end());
        break;
      }
    }
  }
  reg.index_.reserve(reg.specs_.size());
  for (std::size_t i = 0; i < reg.specs_.size(); ++i) reg.index_.try_emplace(reg.specs_[i].name, i);
  return reg;
}

const FunctionDef* FunctionRegistry::find_exact(std::string_view name) const {
  auto it = index_.find(name);
  return it == index_.end() ? nullptr : &specs_[it->second];
}

const FunctionDef* FunctionRegistry::lookup(std::string_view name) const {
  return find_exact(normalize_lookup_name(name));
}

std::string normalize_lookup_name(std::string_view name) {
  std::string s(base::trim_white_space(name));
  for (char& c : s) c = base::ascii_upper(c);
  std::size_t skip = 0;
  while (s.size() - skip >= 6) {
    std::string_view rest = std::string_view(s).substr(skip, 6);
    if (rest != "_XLFN." && rest != "_XLWS.") break;
    skip += 6;
  }
  s.erase(0, skip);
  return s;
}

FunctionRegistry build_function_registry() {
  std::vector<std::vector<FunctionDef>> catalogues;
  catalogues.reserve(11);
  catalogues.push_back(math_function_specs());
  catalogues.push_back(statistical_function_specs());
  catalogues.push_back(forecast_function_specs());
  catalogues.push_back(text_function_specs());
  catalogues.push_back(date_function_specs());
  catalogues.push_back(lookup_function_specs());
  catalogues.push_back(dynamic_array_function_specs());
  catalogues.push_back(financial_function_specs());
  catalogues.push_back(information_function_specs());
  catalogues.push_back(engineering_function_specs());
  catalogues.push_back(database_function_specs());
  return FunctionRegistry::from_catalogues(std::move(catalogues),
                                           FamilyServices{&subtotal_value, &aggregate_value});
}

const FunctionRegistry& function_registry() {
  // Built once on first use; immutable afterwards. A function-local static is a thread-safe
  // once-initialiser and is never destroyed before its last reader.
  static const FunctionRegistry* const registry = new FunctionRegistry(build_function_registry());
  return *registry;
}

const FunctionDef* lookup_function(std::string_view name) {
  return function_registry().lookup(name);
}

}  // namespace tabulorix::functions

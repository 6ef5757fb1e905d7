// CONVERT: units by case-sensitive names, decimal and binary prefixes, temperature by kelvin.
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>

#include "tabulorix/functions/args.h"
#include "tabulorix/functions/engineering/engineering_functions.h"

namespace tabulorix::functions::engineering {

namespace {

using core::Value;
using Args = std::span<const FunctionArg>;

enum class Quantity {
  Mass,
  Distance,
  Time,
  Pressure,
  Force,
  Energy,
  Power,
  Magnetism,
  Temperature,
  Volume,
  Area,
  Information,
  Speed
};
enum class Prefix { None, Decimal, Squared, Cubed, DecimalBinary };

struct Unit {
  Quantity quantity;
  std::array<std::string_view, 3> names;  // the first is canonical; unused slots are empty
  double factor;                          // in the quantity's base unit
  Prefix prefix;
};

// Table order matters: the first unit with a name wins.
constexpr Unit kUnits[] = {
    {Quantity::Mass, {"g", "", ""}, 1, Prefix::Decimal},
    {Quantity::Mass, {"sg", "", ""}, 14593.9029372064, Prefix::None},
    {Quantity::Mass, {"lbm", "", ""}, 453.59237, Prefix::None},
    {Quantity::Mass, {"u", "", ""}, 1.6605390666e-24, Prefix::Decimal},
    {Quantity::Mass, {"ozm", "", ""}, 28.349523125, Prefix::None},
    {Quantity::Mass, {"grain", "", ""}, 0.06479891, Prefix::None},
    {Quantity::Mass, {"cwt", "shweight", ""}, 45359.237, Prefix::None},
    {Quantity::Mass, {"uk_cwt", "lcwt", "hweight"}, 50802.34544, Prefix::None},
    {Quantity::Mass, {"stone", "", ""}, 6350.29318, Prefix::None},
    {Quantity::Mass, {"ton", "", ""}, 907184.74, Prefix::None},
    {Quantity::Mass, {"uk_ton", "LTON", "brton"}, 1016046.9088, Prefix::None},
    {Quantity::Distance, {"m", "", ""}, 1, Prefix::Decimal},
    {Quantity::Distance, {"mi", "", ""}, 1609.344, Prefix::None},
    {Quantity::Distance, {"Nmi", "", ""}, 1852, Prefix::None},
    {Quantity::Distance, {"in", "", ""}, 0.0254, Prefix::None},
    {Quantity::Distance, {"ft", "", ""}, 0.3048, Prefix::None},
    {Quantity::Distance, {"yd", "", ""}, 0.9144, Prefix::None},
    {Quantity::Distance, {"ang", "", ""}, 1e-10, Prefix::Decimal},
    {Quantity::Distance, {"ell", "", ""}, 1.143, Prefix::None},
    {Quantity::Distance, {"ly", "", ""}, 9460730472580800, Prefix::Decimal},
    {Quantity::Distance, {"parsec", "pc", ""}, 3.085677581491367e16, Prefix::Decimal},
    {Quantity::Distance, {"Picapt", "Pica", ""}, 0.00035277777777777776, Prefix::None},
    {Quantity::Distance, {"pica", "", ""}, 0.004233333333333333, Prefix::None},
    {Quantity::Distance, {"survey_mi", "", ""}, 1609.347218694437, Prefix::None},
    {Quantity::Time, {"yr", "", ""}, 31557600, Prefix::None},
    {Quantity::Time, {"day", "d", ""}, 86400, Prefix::None},
    {Quantity::Time, {"hr", "", ""}, 3600, Prefix::None},
    {Quantity::Time, {"mn", "min", ""}, 60, Prefix::None},
    {Quantity::Time, {"sec", "s", ""}, 1, Prefix::Decimal},
    {Quantity::Pressure, {"Pa", "p", ""}, 1, Prefix::Decimal},
    {Quantity::Pressure, {"atm", "at", ""}, 101325, Prefix::Decimal},
    {Quantity::Pressure, {"mmHg", "", ""}, 133.322387415, Prefix::Decimal},
    {Quantity::Pressure, {"psi", "", ""}, 6894.75729316836, Prefix::None},
    {Quantity::Pressure, {"Torr", "", ""}, 133.32236842105263, Prefix::None},
    {Quantity::Force, {"N", "", ""}, 1, Prefix::Decimal},
    {Quantity::Force, {"dyn", "dy", ""}, 1e-05, Prefix::Decimal},
    {Quantity::Force, {"lbf", "", ""}, 4.4482216152605, Prefix::None},
    {Quantity::Force, {"pond", "", ""}, 0.00980665, Prefix::Decimal},
    {Quantity::Energy, {"J", "", ""}, 1, Prefix::Decimal},
    {Quantity::Energy, {"e", "", ""}, 1e-07, Prefix::Decimal},
    {Quantity::Energy, {"c", "", ""}, 4.184, Prefix::Decimal},
    {Quantity::Energy, {"cal", "", ""}, 4.1868, Prefix::Decimal},
    {Quantity::Energy, {"eV", "ev", ""}, 1.602176634e-19, Prefix::Decimal},
    {Quantity::Energy, {"HPh", "hh", ""}, 2684519.53769617, Prefix::None},
    {Quantity::Energy, {"Wh", "wh", ""}, 3600, Prefix::Decimal},
    {Quantity::Energy, {"flb", "", ""}, 1.3558179483314, Prefix::None},
    {Quantity::Energy, {"BTU", "btu", ""}, 1055.05585262, Prefix::None},
    {Quantity::Power, {"W", "w", ""}, 1, Prefix::Decimal},
    {Quantity::Power, {"HP", "h", ""}, 745.6998715822702, Prefix::None},
    {Quantity::Power, {"PS", "", ""}, 735.49875, Prefix::None},
    {Quantity::Magnetism, {"T", "", ""}, 1, Prefix::Decimal},
    {Quantity::Magnetism, {"ga", "", ""}, 0.0001, Prefix::Decimal},
    {Quantity::Temperature, {"C", "cel", ""}, 1, Prefix::None},
    {Quantity::Temperature, {"F", "fah", ""}, 1, Prefix::None},
    {Quantity::Temperature, {"K", "kel", ""}, 1, Prefix::Decimal},
    {Quantity::Temperature, {"Rank", "", ""}, 1, Prefix::None},
    {Quantity::Temperature, {"Reau", "", ""}, 1, Prefix::None},
    {Quantity::Volume, {"l", "L", "lt"}, 0.001, Prefix::Decimal},
    {Quantity::Volume, {"tsp", "", ""}, 4.9289215937500005e-06, Prefix::None},
    {Quantity::Volume, {"tspm", "", ""}, 5e-06, Prefix::None},
    {Quantity::Volume, {"tbs", "", ""}, 1.478676478125e-05, Prefix::None},
    {Quantity::Volume, {"oz", "", ""}, 2.95735295625e-05, Prefix::None},
    {Quantity::Volume, {"cup", "", ""}, 0.0002365882365, Prefix::None},
    {Quantity::Volume, {"pt", "us_pt", ""}, 0.000473176473, Prefix::None},
    {Quantity::Volume, {"uk_pt", "", ""}, 0.00056826125, Prefix::None},
    {Quantity::Volume, {"qt", "", ""}, 0.000946352946, Prefix::None},
    {Quantity::Volume, {"uk_qt", "", ""}, 0.0011365225, Prefix::None},
    {Quantity::Volume, {"gal", "", ""}, 0.003785411784, Prefix::None},
    {Quantity::Volume, {"uk_gal", "", ""}, 0.00454609, Prefix::None},
    {Quantity::Volume, {"m3", "", ""}, 1, Prefix::Cubed},
    {Quantity::Volume, {"mi3", "", ""}, 4168181825.44058, Prefix::None},
    {Quantity::Volume, {"Nmi3", "", ""}, 6352182208, Prefix::None},
    {Quantity::Volume, {"yd3", "", ""}, 0.764554857984, Prefix::None},
    {Quantity::Volume, {"ft3", "", ""}, 0.028316846592000004, Prefix::None},
    {Quantity::Volume, {"in3", "", ""}, 1.6387064e-05, Prefix::None},
    {Quantity::Volume, {"ang3", "", ""}, 1e-30, Prefix::Cubed},
    {Quantity::Volume, {"ly3", "", ""}, 8.467866646237152e47, Prefix::None},
    {Quantity::Volume, {"Picapt3", "Pica3", ""}, 4.3903956618655683e-11, Prefix::None},
    {Quantity::Volume, {"barrel", "", ""}, 0.158987294928, Prefix::None},
    {Quantity::Volume, {"bushel", "", ""}, 0.03523907016688, Prefix::None},
    {Quantity::Volume, {"MTON", "", ""}, 1.13267386368, Prefix::None},
    {Quantity::Volume, {"GRT", "regton", ""}, 2.8316846592, Prefix::None},
    {Quantity::Area, {"m2", "", ""}, 1, Prefix::Squared},
    {Quantity::Area, {"ha", "", ""}, 10000, Prefix::None},
    {Quantity::Area, {"ar", "", ""}, 100, Prefix::Decimal},
    {Quantity::Area, {"ft2", "", ""}, 0.09290304, Prefix::None},
    {Quantity::Area, {"in2", "", ""}, 0.00064516, Prefix::None},
    {Quantity::Area, {"yd2", "", ""}, 0.83612736, Prefix::None},
    {Quantity::Area, {"mi2", "", ""}, 2589988.110336, Prefix::None},
    {Quantity::Area, {"Nmi2", "", ""}, 3429904, Prefix::None},
    {Quantity::Area, {"ang2", "", ""}, 1e-20, Prefix::Squared},
    {Quantity::Area, {"ly2", "", ""}, 8.950542107481893e31, Prefix::None},
    {Quantity::Area, {"Picapt2", "Pica2", ""}, 1.2445216049382715e-07, Prefix::None},
    {Quantity::Area, {"uk_acre", "", ""}, 4046.8564224, Prefix::None},
    {Quantity::Area, {"us_acre", "", ""}, 4046.872609874252, Prefix::None},
    {Quantity::Area, {"Morgen", "", ""}, 2500, Prefix::None},
    {Quantity::Information, {"bit", "", ""}, 1, Prefix::DecimalBinary},
    {Quantity::Information, {"byte", "", ""}, 8, Prefix::DecimalBinary},
    {Quantity::Speed, {"m/s", "m/sec", ""}, 1, Prefix::Decimal},
    {Quantity::Speed, {"m/h", "m/hr", ""}, 0.0002777777777777778, Prefix::Decimal},
    {Quantity::Speed, {"mph", "", ""}, 0.44704, Prefix::None},
    {Quantity::Speed, {"kn", "", ""}, 0.5144444444444445, Prefix::None},
    {Quantity::Speed, {"admkn", "", ""}, 0.5147733333333334, Prefix::None},
};
static_assert(std::size(kUnits) == 103);

struct NamedPrefix {
  std::string_view text;
  double value;
};

// Tried in this order: "da" before "d", and "e" is deka, not exa.
constexpr NamedPrefix kDecimalPrefixes[] = {
    {"da", 1e1}, {"Y", 1e24}, {"Z", 1e21},  {"E", 1e18},  {"P", 1e15},  {"T", 1e12},  {"G", 1e9},
    {"M", 1e6},  {"k", 1e3},  {"h", 1e2},   {"e", 1e1},   {"d", 1e-1},  {"c", 1e-2},  {"m", 1e-3},
    {"u", 1e-6}, {"n", 1e-9}, {"p", 1e-12}, {"f", 1e-15}, {"a", 1e-18}, {"z", 1e-21}, {"y", 1e-24},
};
constexpr NamedPrefix kBinaryPrefixes[] = {
    {"ki", 0x1p10}, {"Mi", 0x1p20}, {"Gi", 0x1p30}, {"Ti", 0x1p40},
    {"Pi", 0x1p50}, {"Ei", 0x1p60}, {"Zi", 0x1p70}, {"Yi", 0x1p80},
};

struct FoundUnit {
  const Unit* unit;
  double multiplier;
};

const Unit* unit_named(std::string_view name) {
  if (name.empty()) return nullptr;
  for (const Unit& u : kUnits)
    for (std::string_view n : u.names)
      if (!n.empty() && n == name) return &u;
  return nullptr;
}

// "^2" and "^3" written as plain digits ("m^2" is "m2").
std::string without_carets(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '^' && i + 1 < text.size() && (text[i + 1] == '2' || text[i + 1] == '3'))
      continue;
    out.push_back(text[i]);
  }
  return out;
}

std::optional<FoundUnit> find_unit(std::string_view given) {
  const std::string text = without_carets(given);
  if (const Unit* u = unit_named(text)) return FoundUnit{u, 1};
  const std::string_view t = text;
  for (const NamedPrefix& p : kBinaryPrefixes) {
    if (!t.starts_with(p.text)) continue;
    const Unit* u = unit_named(t.substr(p.text.size()));
    if (u && u->prefix == Prefix::DecimalBinary) return FoundUnit{u, p.value};
  }
  for (const NamedPrefix& p : kDecimalPrefixes) {
    if (!t.starts_with(p.text)) continue;
    const Unit* u = unit_named(t.substr(p.text.size()));
    if (!u) continue;
    switch (u->prefix) {
      case Prefix::None:
        continue;
      case Prefix::Decimal:
      case Prefix::DecimalBinary:
        return FoundUnit{u, p.value};
      case Prefix::Squared:
        return FoundUnit{u, p.value * p.value};
      case Prefix::Cubed:
        return FoundUnit{u, p.value * p.value * p.value};
    }
  }
  return std::nullopt;
}

double kelvin_from_scale(std::string_view scale, double x) {
  if (scale == "C") return x + 273.15;
  if (scale == "F") return (x - 32) * 5 / 9 + 273.15;
  if (scale == "Rank") return x * 5 / 9;
  if (scale == "Reau") return x * 1.25 + 273.15;
  return x;
}

double scale_from_kelvin(std::string_view scale, double k) {
  if (scale == "C") return k - 273.15;
  if (scale == "F") return (k - 273.15) * 9 / 5 + 32;
  if (scale == "Rank") return k * 9 / 5;
  if (scale == "Reau") return (k - 273.15) / 1.25;
  return k;
}

}  // namespace

void fn_convert(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  auto number = arg_number(args, count, 0);
  if (!number) return store_result(out, ErrorMarker{number.error()});
  auto from_text = arg_text(args, count, 1);
  if (!from_text) return store_result(out, ErrorMarker{from_text.error()});
  auto to_text = arg_text(args, count, 2);
  if (!to_text) return store_result(out, ErrorMarker{to_text.error()});
  const auto from = find_unit(*from_text);
  const auto to = find_unit(*to_text);
  if (!from || !to || from->unit->quantity != to->unit->quantity)
    return store_result(out, ErrorMarker{ErrorKind::NA});
  double result;
  if (from->unit->quantity != Quantity::Temperature) {
    result =
        from->multiplier * (*number * from->unit->factor) / (to->multiplier * to->unit->factor);
  } else if (from->unit == to->unit && from->multiplier == to->multiplier) {
    result = *number;
  } else {
    const double k = kelvin_from_scale(from->unit->names[0], *number * from->multiplier);
    result = scale_from_kelvin(to->unit->names[0], k) / to->multiplier;
  }
  store_result(out, Value::number(result));
}

}  // namespace tabulorix::functions::engineering

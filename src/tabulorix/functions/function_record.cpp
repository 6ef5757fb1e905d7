#include "tabulorix/functions/function_record.h"

#include <array>

namespace tabulorix::functions {

namespace {
constexpr std::array<std::string_view, 14> kLabels = {
    "Financial",     "Logical",     "Text",        "Date & Time",          "Lookup & Reference",
    "Math & Trig",   "Statistical", "Engineering", "Information",          "Database",
    "Compatibility", "Web",         "Cube",        "Add-in and Automation"};
constexpr std::array<std::string_view, 14> kNames = {
    "Financial",   "Logical",     "Text",     "DateTime",      "Lookup", "MathTrig", "Statistical",
    "Engineering", "Information", "Database", "Compatibility", "Web",    "Cube",     "AddIn"};
}  // namespace

std::string_view function_category_label(FunctionCategory category) noexcept {
  auto i = static_cast<std::size_t>(category);
  return i < kLabels.size() ? kLabels[i] : std::string_view();
}

std::string_view function_category_name(FunctionCategory category) noexcept {
  auto i = static_cast<std::size_t>(category);
  return i < kNames.size() ? kNames[i] : std::string_view();
}

double PlainCallContext::random() {
  // xorshift64*, top 53 bits as a fraction in [0, 1).
  rng_ ^= rng_ >> 12;
  rng_ ^= rng_ << 25;
  rng_ ^= rng_ >> 27;
  std::uint64_t r = rng_ * 0x2545F4914F6CDD1Dull;
  return static_cast<double>(r >> 11) * (1.0 / 9007199254740992.0);
}

}  // namespace tabulorix::functions

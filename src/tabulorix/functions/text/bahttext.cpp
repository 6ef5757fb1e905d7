// BAHTTEXT: an amount spelled in Thai words, baht then satang.
#include <array>
#include <cmath>
#include <string>
#include <string_view>

#include "base/decimal.h"
#include "tabulorix/functions/text/text_functions.h"
#include "tabulorix/functions/text/text_rules.h"

namespace tabulorix::functions::text {

using core::Value;

namespace {

constexpr std::array<std::string_view, 10> kDigitWords = {
    "ศูนย์", "หนึ่ง", "สอง", "สาม", "สี่", "ห้า", "หก", "เจ็ด", "แปด", "เก้า",
};
// By the position of a digit inside its group of six, counted from the right.
constexpr std::array<std::string_view, 6> kPlaceWords = {
    "", "สิบ", "ร้อย", "พัน", "หมื่น", "แสน",
};
constexpr std::string_view kFinalOne = "เอ็ด";
constexpr std::string_view kTwenty = "ยี่สิบ";
constexpr std::string_view kMillion = "ล้าน";
constexpr std::string_view kMinus = "ลบ";
constexpr std::string_view kBaht = "บาท";
constexpr std::string_view kSatang = "สตางค์";
constexpr std::string_view kExactly = "ถ้วน";

}  // namespace

std::string thai_number_words(std::string_view digits) {
  std::size_t first = digits.find_first_of("123456789");
  std::string kept;
  if (first != digits.npos) {
    for (char c : digits.substr(first)) {
      if (c >= '0' && c <= '9') kept.push_back(c);
    }
  }
  if (kept.empty()) return std::string(kDigitWords[0]);

  std::string out;
  std::size_t lead = kept.size() % 6 == 0 ? 6 : kept.size() % 6;
  for (std::size_t start = 0; start < kept.size();) {
    std::size_t len = start == 0 ? lead : 6;
    std::string_view group = std::string_view(kept).substr(start, len);
    bool final_one = start > 0 || group.substr(0, group.size() - 1).find_first_not_of('0') !=
                                      std::string_view::npos;
    for (std::size_t i = 0; i < group.size(); ++i) {
      int d = group[i] - '0';
      std::size_t place = group.size() - 1 - i;
      if (d == 0) continue;
      if (d == 1 && place == 0 && final_one) {
        out += kFinalOne;
      } else if (d == 1 && place == 1) {
        out += kPlaceWords[1];
      } else if (d == 2 && place == 1) {
        out += kTwenty;
      } else {
        out += kDigitWords[static_cast<std::size_t>(d)];
        out += kPlaceWords[place];
      }
    }
    start += len;
    if (start < kept.size()) out += kMillion;
  }
  return out;
}

void fn_bahttext(Value& out, std::span<const FunctionArg> args, std::size_t count,
                 FunctionCallContext&) {
  auto number = arg_number(args, count, 0);
  if (!number) return store_error(out, number.error());
  double x = round_decimal(*number, 2);
  if (!std::isfinite(x)) return store_error(out, ErrorKind::Num);
  std::string fixed = base::format_precision(std::fabs(x), base::FloatLayout::Fixed, 2);
  std::size_t point = fixed.find('.');
  std::string_view baht = std::string_view(fixed).substr(0, point);
  std::string_view satang =
      point == std::string::npos ? std::string_view() : std::string_view(fixed).substr(point + 1);
  bool has_baht = baht.find_first_not_of('0') != std::string_view::npos;
  bool has_satang = satang.find_first_not_of('0') != std::string_view::npos;
  std::string result;
  if (x < 0 && (has_baht || has_satang)) result += kMinus;
  if (has_baht || !has_satang) {
    result += thai_number_words(baht);
    result += kBaht;
  }
  if (has_satang) {
    result += thai_number_words(satang);
    result += kSatang;
  } else {
    result += kExactly;
  }
  store_value(out, core::text_value_from_string(std::move(result)));
}

}  // namespace tabulorix::functions::text

#pragma once
// Shared routines of the conversions between numbers, values and text.
#include <cstdint>
#include <string>

#include "tabulorix/core/value.h"

namespace tabulorix::functions::text {

// Digits of a finite, already rounded x without sign, never in exponent form: "," between
// groups of three integer digits when `commas`, and exactly `decimals` fraction digits (none
// when decimals <= 0), padded with zeros.
std::string fixed_digits(double x, std::int64_t decimals, bool commas);

// A value as concise text (numbers in General form, texts as they are, errors as literals) or,
// when strict, with texts in double quotation marks (inner ones doubled).
std::string value_to_text_form(const core::Value& value, bool strict);

}  // namespace tabulorix::functions::text

#pragma once
// The implementations of the text catalogue (text_catalogue.cpp registers them). Each has the
// FunctionImpl form: it writes its result, errors included, into `out`.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "tabulorix/core/value.h"
#include "tabulorix/functions/function_record.h"

namespace tabulorix::functions::text {

#define TBX_TEXT_FN(name)                                                           \
  void name(core::Value& out, std::span<const FunctionArg> args, std::size_t count, \
            FunctionCallContext& context)

// join.cpp
TBX_TEXT_FN(fn_concatenate);
TBX_TEXT_FN(fn_concat);
TBX_TEXT_FN(fn_textjoin);
TBX_TEXT_FN(fn_rept);
// position.cpp
TBX_TEXT_FN(fn_left);
TBX_TEXT_FN(fn_right);
TBX_TEXT_FN(fn_mid);
TBX_TEXT_FN(fn_len);
TBX_TEXT_FN(fn_replace);
// find.cpp
TBX_TEXT_FN(fn_find);
TBX_TEXT_FN(fn_search);
TBX_TEXT_FN(fn_substitute);
TBX_TEXT_FN(fn_exact);
// case_codes.cpp
TBX_TEXT_FN(fn_lower);
TBX_TEXT_FN(fn_upper);
TBX_TEXT_FN(fn_proper);
TBX_TEXT_FN(fn_trim);
TBX_TEXT_FN(fn_clean);
TBX_TEXT_FN(fn_char);
TBX_TEXT_FN(fn_code);
TBX_TEXT_FN(fn_unichar);
TBX_TEXT_FN(fn_unicode);
TBX_TEXT_FN(fn_t);
TBX_TEXT_FN(fn_asc);
// convert.cpp
TBX_TEXT_FN(fn_value);
TBX_TEXT_FN(fn_numbervalue);
TBX_TEXT_FN(fn_fixed);
TBX_TEXT_FN(fn_dollar);
TBX_TEXT_FN(fn_valuetotext);
TBX_TEXT_FN(fn_arraytotext);
// bahttext.cpp
TBX_TEXT_FN(fn_bahttext);
// delimiters.cpp
TBX_TEXT_FN(fn_textbefore);
TBX_TEXT_FN(fn_textafter);
TBX_TEXT_FN(fn_textsplit);
// regex_functions.cpp
TBX_TEXT_FN(fn_regextest);
TBX_TEXT_FN(fn_regexextract);
TBX_TEXT_FN(fn_regexreplace);

#undef TBX_TEXT_FN

// The Thai words of a string of decimal digits (leading zeros and non-digits ignored).
std::string thai_number_words(std::string_view digits);

}  // namespace tabulorix::functions::text

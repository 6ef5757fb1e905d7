#pragma once
// The date and time family: the argument readers every date-taking function shares (financial
// functions included), weekday arithmetic, and one implementation per record of
// date_function_specs().
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string_view>

#include "tabulorix/core/value.h"
#include "tabulorix/functions/args.h"
#include "tabulorix/functions/function_record.h"

namespace tabulorix::functions::date {

using Args = std::span<const FunctionArg>;

// Date serials are accepted in 0 <= x < this bound under both date systems; splitting a serial
// into parts applies the 1904 system's smaller limit.
inline constexpr double kSerialBound = 2'958'466;
inline constexpr std::int64_t kLastSerial = 2'958'465;

// A date argument as a serial, unrounded: Empty 0, Bool 1/0, text read as a number (dates and
// times included) under the given date system; #NUM! outside 0 <= x < 2,958,466.
std::expected<double, ErrorKind> arg_date_serial(Args args, std::size_t count, std::size_t i,
                                                 bool date1904);
// floor of arg_date_serial, as a whole day number.
std::expected<std::int64_t, ErrorKind> arg_day_number(Args args, std::size_t count, std::size_t i,
                                                      bool date1904);

// The text argument of DATEVALUE/TIMEVALUE typed as a date or time: the number and the implied
// format code, which holds at least one of d, h, y.
struct TypedDateTime {
  double value = 0;
  std::string_view format;
};
std::expected<TypedDateTime, ErrorKind> arg_date_time_text(Args args, std::size_t count,
                                                           FunctionCallContext& context);

// 0 Sunday .. 6 Saturday for a whole day number of the date system.
int weekday_of_day(bool date1904, std::int64_t day) noexcept;

#define TBX_DATE_IMPL(name)                                                         \
  void name(core::Value& out, std::span<const FunctionArg> args, std::size_t count, \
            FunctionCallContext& context)

TBX_DATE_IMPL(fn_date);
TBX_DATE_IMPL(fn_time);
TBX_DATE_IMPL(fn_year);
TBX_DATE_IMPL(fn_month);
TBX_DATE_IMPL(fn_day);
TBX_DATE_IMPL(fn_hour);
TBX_DATE_IMPL(fn_minute);
TBX_DATE_IMPL(fn_second);
TBX_DATE_IMPL(fn_now);
TBX_DATE_IMPL(fn_today);
TBX_DATE_IMPL(fn_edate);
TBX_DATE_IMPL(fn_eomonth);
TBX_DATE_IMPL(fn_datedif);
TBX_DATE_IMPL(fn_datevalue);
TBX_DATE_IMPL(fn_timevalue);
TBX_DATE_IMPL(fn_days);
TBX_DATE_IMPL(fn_days360);

TBX_DATE_IMPL(fn_weekday);
TBX_DATE_IMPL(fn_weeknum);
TBX_DATE_IMPL(fn_isoweeknum);
TBX_DATE_IMPL(fn_networkdays);
TBX_DATE_IMPL(fn_networkdays_intl);
TBX_DATE_IMPL(fn_workday);
TBX_DATE_IMPL(fn_workday_intl);

TBX_DATE_IMPL(fn_yearfrac);

#undef TBX_DATE_IMPL

}  // namespace tabulorix::functions::date

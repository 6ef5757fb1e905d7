// The date and time catalogue: 25 records in registry order, with the texts shown to users.
#include "tabulorix/functions/catalogues.h"
#include "tabulorix/functions/date/date_functions.h"

namespace tabulorix::functions {

namespace {

struct DateRecord {
  std::string_view name;
  std::initializer_list<std::uint8_t> arg_kinds;
  std::string_view syntax;
  std::string_view description;
  std::uint32_t min_args;
  std::uint32_t max_args;
  FunctionImpl implementation;
};

}  // namespace

std::vector<FunctionSpec> date_function_specs() {
  using namespace date;
  const DateRecord records[] = {
      {"DATE",
       {kScalar},
       "DATE(year, month, day)",
       "Builds a date serial number from a year, month and day.",
       3,
       3,
       fn_date},
      {"TIME",
       {kScalar},
       "TIME(hour, minute, second)",
       "Builds a time (a fraction of a day) from hours, minutes and seconds.",
       3,
       3,
       fn_time},
      {"YEAR", {kScalar}, "YEAR(serial_number)", "Returns the year of a date.", 1, 1, fn_year},
      {"MONTH",
       {kScalar},
       "MONTH(serial_number)",
       "Returns the month (1-12) of a date.",
       1,
       1,
       fn_month},
      {"DAY",
       {kScalar},
       "DAY(serial_number)",
       "Returns the day of the month of a date.",
       1,
       1,
       fn_day},
      {"HOUR",
       {kScalar},
       "HOUR(serial_number)",
       "Returns the hour (0-23) of a time.",
       1,
       1,
       fn_hour},
      {"MINUTE",
       {kScalar},
       "MINUTE(serial_number)",
       "Returns the minute (0-59) of a time.",
       1,
       1,
       fn_minute},
      {"SECOND",
       {kScalar},
       "SECOND(serial_number)",
       "Returns the second (0-59) of a time.",
       1,
       1,
       fn_second},
      {"NOW", {kScalar}, "NOW()", "Returns the current date and time.", 0, 0, fn_now},
      {"TODAY", {kScalar}, "TODAY()", "Returns the current date.", 0, 0, fn_today},
      {"WEEKDAY",
       {kScalar},
       "WEEKDAY(serial_number, [return_type])",
       "Returns the day of the week of a date as a number.",
       1,
       2,
       fn_weekday},
      {"WEEKNUM",
       {kScalar},
       "WEEKNUM(serial_number, [return_type])",
       "Returns the week number of a date within its year.",
       1,
       2,
       fn_weeknum},
      {"ISOWEEKNUM",
       {kScalar},
       "ISOWEEKNUM(date)",
       "Returns the ISO 8601 week number of a date.",
       1,
       1,
       fn_isoweeknum},
      {"EDATE",
       {kScalar},
       "EDATE(start_date, months)",
       "Returns the date a number of months before or after a date.",
       2,
       2,
       fn_edate},
      {"EOMONTH",
       {kScalar},
       "EOMONTH(start_date, months)",
       "Returns the last day of the month a number of months away.",
       2,
       2,
       fn_eomonth},
      {"DATEDIF",
       {kScalar},
       "DATEDIF(start_date, end_date, unit)",
       "Counts whole years, months or days between two dates. unit: Y, M, D, MD, YM or YD.",
       3,
       3,
       fn_datedif},
      {"DATEVALUE",
       {kScalar},
       "DATEVALUE(date_text)",
       "Converts a date written as text into a date serial number.",
       1,
       1,
       fn_datevalue},
      {"TIMEVALUE",
       {kScalar},
       "TIMEVALUE(time_text)",
       "Converts a time written as text into a fraction of a day.",
       1,
       1,
       fn_timevalue},
      {"DAYS",
       {kScalar},
       "DAYS(end_date, start_date)",
       "Returns the number of days between two dates.",
       2,
       2,
       fn_days},
      {"DAYS360",
       {kScalar},
       "DAYS360(start_date, end_date, [method])",
       "Counts days between two dates on a 360-day year (US or European method).",
       2,
       3,
       fn_days360},
      {"NETWORKDAYS",
       {kScalar, kScalar, kWhole},
       "NETWORKDAYS(start_date, end_date, [holidays])",
       "Counts working days (Monday to Friday) between two dates, excluding holidays.",
       2,
       3,
       fn_networkdays},
      {"NETWORKDAYS.INTL",
       {kScalar, kScalar, kScalar, kWhole},
       "NETWORKDAYS.INTL(start_date, end_date, [weekend], [holidays])",
       "Counts working days between two dates with a custom weekend, excluding holidays.",
       2,
       4,
       fn_networkdays_intl},
      {"WORKDAY",
       {kScalar, kScalar, kWhole},
       "WORKDAY(start_date, days, [holidays])",
       "Returns the date a number of working days before or after a date.",
       2,
       3,
       fn_workday},
      {"WORKDAY.INTL",
       {kScalar, kScalar, kScalar, kWhole},
       "WORKDAY.INTL(start_date, days, [weekend], [holidays])",
       "Returns the date a number of working days away with a custom weekend.",
       2,
       4,
       fn_workday_intl},
      {"YEARFRAC",
       {kScalar},
       "YEARFRAC(start_date, end_date, [basis])",
       "Returns the fraction of a year between two dates under a day-count basis.",
       2,
       3,
       fn_yearfrac},
  };
  std::vector<FunctionSpec> list;
  list.reserve(std::size(records));
  for (const DateRecord& r : records) {
    FunctionSpec& f = list.emplace_back();
    f.name = r.name;
    f.arg_kinds.assign(r.arg_kinds);
    f.syntax = r.syntax;
    f.description = r.description;
    f.min_args = r.min_args;
    f.max_args = r.max_args;
    f.implementation = r.implementation;
    f.category = FunctionCategory::DateTime;
    f.is_volatile = r.name == "NOW" || r.name == "TODAY";
  }
  return list;
}

}  // namespace tabulorix::functions

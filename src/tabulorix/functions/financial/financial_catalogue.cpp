// The financial catalogue: 56 records in registry order, with the texts shown to users.
#include "tabulorix/functions/catalogues.h"
#include "tabulorix/functions/financial/financial_functions.h"

namespace tabulorix::functions {

namespace {

struct FinancialRecord {
  std::string_view name;
  std::string_view kinds;  // s scalar, a whole; the last letter repeats
  std::string_view syntax;
  std::string_view description;
  std::uint32_t min_args;
  std::uint32_t max_args;
  FunctionImpl implementation;
};

}  // namespace

std::vector<FunctionSpec> financial_function_specs() {
  using namespace financial;
  const FinancialRecord records[] = {
      {"PMT", "s", "PMT(rate, nper, pv, [fv], [type])",
       "Periodic payment for a loan or annuity with constant payments and rate.", 3, 5, fn_pmt},
      {"IPMT", "s", "IPMT(rate, per, nper, pv, [fv], [type])",
       "Interest part of a given period's payment.", 4, 6, fn_ipmt},
      {"PPMT", "s", "PPMT(rate, per, nper, pv, [fv], [type])",
       "Principal part of a given period's payment.", 4, 6, fn_ppmt},
      {"PV", "s", "PV(rate, nper, pmt, [fv], [type])",
       "Present value of a series of equal future payments.", 3, 5, fn_pv},
      {"FV", "s", "FV(rate, nper, pmt, [pv], [type])",
       "Future value of an investment with constant payments and rate.", 3, 5, fn_fv},
      {"NPER", "s", "NPER(rate, pmt, pv, [fv], [type])",
       "Number of periods needed to pay off or accumulate an amount.", 3, 5, fn_nper},
      {"RATE", "s", "RATE(nper, pmt, pv, [fv], [type], [guess])",
       "Interest rate per period of an annuity, found iteratively.", 3, 6, fn_rate},
      {"CUMIPMT", "s", "CUMIPMT(rate, nper, pv, start_period, end_period, type)",
       "Total interest paid between two periods.", 6, 6, fn_cumipmt},
      {"CUMPRINC", "s", "CUMPRINC(rate, nper, pv, start_period, end_period, type)",
       "Total principal repaid between two periods.", 6, 6, fn_cumprinc},
      {"NPV", "sa", "NPV(rate, value1, [value2], ...)",
       "Net present value of periodic cash flows at a discount rate.", 2, kUnboundedArgs, fn_npv},
      {"XNPV", "saa", "XNPV(rate, values, dates)",
       "Net present value of cash flows on specific dates.", 3, 3, fn_xnpv},
      {"IRR", "as", "IRR(values, [guess])", "Internal rate of return of periodic cash flows.", 1, 2,
       fn_irr},
      {"XIRR", "aas", "XIRR(values, dates, [guess])",
       "Internal rate of return of cash flows on specific dates.", 2, 3, fn_xirr},
      {"MIRR", "ass", "MIRR(values, finance_rate, reinvest_rate)",
       "Modified internal rate of return using separate borrow and reinvest rates.", 3, 3, fn_mirr},
      {"FVSCHEDULE", "sa", "FVSCHEDULE(principal, schedule)",
       "Future value of a principal after a series of compound rates.", 2, 2, fn_fvschedule},
      {"EFFECT", "s", "EFFECT(nominal_rate, npery)",
       "Effective annual rate from a nominal rate and compounding periods.", 2, 2, fn_effect},
      {"NOMINAL", "s", "NOMINAL(effect_rate, npery)",
       "Nominal annual rate from an effective rate and compounding periods.", 2, 2, fn_nominal},
      {"ISPMT", "s", "ISPMT(rate, per, nper, pv)",
       "Interest paid in a period of a loan with even principal payments.", 4, 4, fn_ispmt},
      {"PDURATION", "s", "PDURATION(rate, pv, fv)",
       "Periods needed for an investment to grow to a target value.", 3, 3, fn_pduration},
      {"RRI", "s", "RRI(nper, pv, fv)", "Equivalent interest rate for the growth of an investment.",
       3, 3, fn_rri},
      {"DOLLARDE", "s", "DOLLARDE(fractional_dollar, fraction)",
       "Converts a fractional price notation to a decimal number.", 2, 2, fn_dollarde},
      {"DOLLARFR", "s", "DOLLARFR(decimal_dollar, fraction)",
       "Converts a decimal price to fractional notation.", 2, 2, fn_dollarfr},
      {"SLN", "s", "SLN(cost, salvage, life)", "Straight-line depreciation for one period.", 3, 3,
       fn_sln},
      {"SYD", "s", "SYD(cost, salvage, life, per)",
       "Sum-of-years'-digits depreciation for a period.", 4, 4, fn_syd},
      {"DB", "s", "DB(cost, salvage, life, period, [month])",
       "Fixed-declining-balance depreciation for a period.", 4, 5, fn_db},
      {"DDB", "s", "DDB(cost, salvage, life, period, [factor])",
       "Double-declining-balance (or other factor) depreciation for a period.", 4, 5, fn_ddb},
      {"VDB", "s", "VDB(cost, salvage, life, start_period, end_period, [factor], [no_switch])",
       "Declining-balance depreciation over any span of periods, switching to straight line.", 5, 7,
       fn_vdb},
      {"AMORLINC", "s",
       "AMORLINC(cost, date_purchased, first_period, salvage, period, rate, [basis])",
       "French linear depreciation prorated for the first period.", 6, 7, fn_amorlinc},
      {"AMORDEGRC", "s",
       "AMORDEGRC(cost, date_purchased, first_period, salvage, period, rate, [basis])",
       "French degressive depreciation with a life-based coefficient.", 6, 7, fn_amordegrc},
      {"ACCRINT", "s",
       "ACCRINT(issue, first_interest, settlement, rate, par, frequency, [basis], [calc_method])",
       "Accrued interest of a security paying periodic interest.", 6, 8, fn_accrint},
      {"ACCRINTM", "s", "ACCRINTM(issue, settlement, rate, [par], [basis])",
       "Accrued interest of a security paying interest at maturity.", 3, 5, fn_accrintm},
      {"COUPDAYBS", "s", "COUPDAYBS(settlement, maturity, frequency, [basis])",
       "Days from the start of the coupon period to settlement.", 3, 4, fn_coupdaybs},
      {"COUPDAYS", "s", "COUPDAYS(settlement, maturity, frequency, [basis])",
       "Days in the coupon period that contains settlement.", 3, 4, fn_coupdays},
      {"COUPDAYSNC", "s", "COUPDAYSNC(settlement, maturity, frequency, [basis])",
       "Days from settlement to the next coupon date.", 3, 4, fn_coupdaysnc},
      {"COUPNCD", "s", "COUPNCD(settlement, maturity, frequency, [basis])",
       "Next coupon date after settlement.", 3, 4, fn_coupncd},
      {"COUPPCD", "s", "COUPPCD(settlement, maturity, frequency, [basis])",
       "Previous coupon date on or before settlement.", 3, 4, fn_couppcd},
      {"COUPNUM", "s", "COUPNUM(settlement, maturity, frequency, [basis])",
       "Number of coupons payable between settlement and maturity.", 3, 4, fn_coupnum},
      {"DISC", "s", "DISC(settlement, maturity, pr, redemption, [basis])",
       "Discount rate of a security.", 4, 5, fn_disc},
      {"PRICEDISC", "s", "PRICEDISC(settlement, maturity, discount, redemption, [basis])",
       "Price per 100 face value of a discounted security.", 4, 5, fn_pricedisc},
      {"YIELDDISC", "s", "YIELDDISC(settlement, maturity, pr, redemption, [basis])",
       "Annual yield of a discounted security.", 4, 5, fn_yielddisc},
      {"INTRATE", "s", "INTRATE(settlement, maturity, investment, redemption, [basis])",
       "Interest rate of a fully invested security.", 4, 5, fn_intrate},
      {"RECEIVED", "s", "RECEIVED(settlement, maturity, investment, discount, [basis])",
       "Amount received at maturity for a fully invested security.", 4, 5, fn_received},
      {"TBILLPRICE", "s", "TBILLPRICE(settlement, maturity, discount)",
       "Price per 100 face value of a Treasury bill.", 3, 3, fn_tbillprice},
      {"TBILLYIELD", "s", "TBILLYIELD(settlement, maturity, pr)", "Yield of a Treasury bill.", 3, 3,
       fn_tbillyield},
      {"TBILLEQ", "s", "TBILLEQ(settlement, maturity, discount)",
       "Bond-equivalent yield of a Treasury bill.", 3, 3, fn_tbilleq},
      {"PRICEMAT", "s", "PRICEMAT(settlement, maturity, issue, rate, yld, [basis])",
       "Price per 100 face value of a security paying interest at maturity.", 5, 6, fn_pricemat},
      {"YIELDMAT", "s", "YIELDMAT(settlement, maturity, issue, rate, pr, [basis])",
       "Annual yield of a security paying interest at maturity.", 5, 6, fn_yieldmat},
      {"PRICE", "s", "PRICE(settlement, maturity, rate, yld, redemption, frequency, [basis])",
       "Price per 100 face value of a security paying periodic interest.", 6, 7, fn_price},
      {"YIELD", "s", "YIELD(settlement, maturity, rate, pr, redemption, frequency, [basis])",
       "Yield of a security paying periodic interest.", 6, 7, fn_yield},
      {"DURATION", "s", "DURATION(settlement, maturity, coupon, yld, frequency, [basis])",
       "Macaulay duration of a security with periodic interest.", 5, 6, fn_duration},
      {"MDURATION", "s", "MDURATION(settlement, maturity, coupon, yld, frequency, [basis])",
       "Modified duration of a security with periodic interest.", 5, 6, fn_mduration},
      {"ODDFPRICE", "s",
       "ODDFPRICE(settlement, maturity, issue, first_coupon, rate, yld, redemption, frequency, "
       "[basis])",
       "Price per 100 face value of a security with an odd first period.", 8, 9, fn_oddfprice},
      {"ODDFYIELD", "s",
       "ODDFYIELD(settlement, maturity, issue, first_coupon, rate, pr, redemption, frequency, "
       "[basis])",
       "Yield of a security with an odd first period.", 8, 9, fn_oddfyield},
      {"ODDLPRICE", "s",
       "ODDLPRICE(settlement, maturity, last_interest, rate, yld, redemption, frequency, [basis])",
       "Price per 100 face value of a security with an odd last period.", 7, 8, fn_oddlprice},
      {"ODDLYIELD", "s",
       "ODDLYIELD(settlement, maturity, last_interest, rate, pr, redemption, frequency, [basis])",
       "Yield of a security with an odd last period.", 7, 8, fn_oddlyield},
      {"EUROCONVERT", "s",
       "EUROCONVERT(number, source, target, [full_precision], [triangulation_precision])",
       "Converts between the euro and the former euro member currencies at the fixed rates.", 3, 5,
       fn_euroconvert},
  };
  std::vector<FunctionSpec> list;
  list.reserve(std::size(records));
  for (const FinancialRecord& r : records) {
    FunctionSpec& f = list.emplace_back();
    f.name = r.name;
    for (char k : r.kinds) f.arg_kinds.push_back(k == 's' ? kScalar : kWhole);
    f.syntax = r.syntax;
    f.description = r.description;
    f.min_args = r.min_args;
    f.max_args = r.max_args;
    f.implementation = r.implementation;
    f.category = r.name == "EUROCONVERT" ? FunctionCategory::AddIn : FunctionCategory::Financial;
  }
  return list;
}

}  // namespace tabulorix::functions

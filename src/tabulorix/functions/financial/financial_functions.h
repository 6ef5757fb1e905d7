#pragma once
// The financial family: one implementation per record of financial_function_specs().
#include <cstddef>
#include <span>

#include "tabulorix/core/value.h"
#include "tabulorix/functions/function_record.h"

namespace tabulorix::functions::financial {

#define TBX_FIN_IMPL(name)                                                          \
  void name(core::Value& out, std::span<const FunctionArg> args, std::size_t count, \
            FunctionCallContext& context)

TBX_FIN_IMPL(fn_pmt);
TBX_FIN_IMPL(fn_ipmt);
TBX_FIN_IMPL(fn_ppmt);
TBX_FIN_IMPL(fn_pv);
TBX_FIN_IMPL(fn_fv);
TBX_FIN_IMPL(fn_nper);
TBX_FIN_IMPL(fn_rate);
TBX_FIN_IMPL(fn_cumipmt);
TBX_FIN_IMPL(fn_cumprinc);
TBX_FIN_IMPL(fn_npv);
TBX_FIN_IMPL(fn_xnpv);
TBX_FIN_IMPL(fn_irr);
TBX_FIN_IMPL(fn_xirr);
TBX_FIN_IMPL(fn_mirr);
TBX_FIN_IMPL(fn_fvschedule);
TBX_FIN_IMPL(fn_effect);
TBX_FIN_IMPL(fn_nominal);
TBX_FIN_IMPL(fn_ispmt);
TBX_FIN_IMPL(fn_pduration);
TBX_FIN_IMPL(fn_rri);
TBX_FIN_IMPL(fn_dollarde);
TBX_FIN_IMPL(fn_dollarfr);
TBX_FIN_IMPL(fn_sln);
TBX_FIN_IMPL(fn_syd);
TBX_FIN_IMPL(fn_db);
TBX_FIN_IMPL(fn_ddb);
TBX_FIN_IMPL(fn_vdb);
TBX_FIN_IMPL(fn_amorlinc);
TBX_FIN_IMPL(fn_amordegrc);
TBX_FIN_IMPL(fn_accrint);
TBX_FIN_IMPL(fn_accrintm);
TBX_FIN_IMPL(fn_coupdaybs);
TBX_FIN_IMPL(fn_coupdays);
TBX_FIN_IMPL(fn_coupdaysnc);
TBX_FIN_IMPL(fn_coupncd);
TBX_FIN_IMPL(fn_couppcd);
TBX_FIN_IMPL(fn_coupnum);
TBX_FIN_IMPL(fn_disc);
TBX_FIN_IMPL(fn_pricedisc);
TBX_FIN_IMPL(fn_yielddisc);
TBX_FIN_IMPL(fn_intrate);
TBX_FIN_IMPL(fn_received);
TBX_FIN_IMPL(fn_tbillprice);
TBX_FIN_IMPL(fn_tbillyield);
TBX_FIN_IMPL(fn_tbilleq);
TBX_FIN_IMPL(fn_pricemat);
TBX_FIN_IMPL(fn_yieldmat);
TBX_FIN_IMPL(fn_price);
TBX_FIN_IMPL(fn_yield);
TBX_FIN_IMPL(fn_duration);
TBX_FIN_IMPL(fn_mduration);
TBX_FIN_IMPL(fn_oddfprice);
TBX_FIN_IMPL(fn_oddfyield);
TBX_FIN_IMPL(fn_oddlprice);
TBX_FIN_IMPL(fn_oddlyield);
TBX_FIN_IMPL(fn_euroconvert);

#undef TBX_FIN_IMPL

}  // namespace tabulorix::functions::financial

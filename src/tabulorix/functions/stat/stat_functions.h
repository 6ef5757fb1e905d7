#pragma once
// The implementations of the statistical family, one per record of statistical_function_specs()
// (an old name shares the implementation of its new name), grouped as the folders are: stat/
// (descriptive and order statistics), distributions/ (distributions and tests), regression/
// (paired samples and least squares).
#include <cstddef>
#include <span>

#include "tabulorix/core/value.h"
#include "tabulorix/functions/function_record.h"

namespace tabulorix::functions {

#define TBX_STAT_IMPL(name)                                                         \
  void name(core::Value& out, std::span<const FunctionArg> args, std::size_t count, \
            FunctionCallContext& context)

// Descriptive statistics.
TBX_STAT_IMPL(fn_average);
TBX_STAT_IMPL(fn_averagea);
TBX_STAT_IMPL(fn_stdev_s);  // also STDEV
TBX_STAT_IMPL(fn_stdev_p);  // also STDEVP
TBX_STAT_IMPL(fn_stdeva);
TBX_STAT_IMPL(fn_stdevpa);
TBX_STAT_IMPL(fn_var_s);  // also VAR
TBX_STAT_IMPL(fn_var_p);  // also VARP
TBX_STAT_IMPL(fn_vara);
TBX_STAT_IMPL(fn_varpa);
TBX_STAT_IMPL(fn_min);
TBX_STAT_IMPL(fn_mina);
TBX_STAT_IMPL(fn_max);
TBX_STAT_IMPL(fn_maxa);
TBX_STAT_IMPL(fn_count);
TBX_STAT_IMPL(fn_counta);
TBX_STAT_IMPL(fn_countblank);
TBX_STAT_IMPL(fn_devsq);
TBX_STAT_IMPL(fn_avedev);
TBX_STAT_IMPL(fn_geomean);
TBX_STAT_IMPL(fn_harmean);
TBX_STAT_IMPL(fn_kurt);
TBX_STAT_IMPL(fn_skew);
TBX_STAT_IMPL(fn_skew_p);
TBX_STAT_IMPL(fn_standardize);

// Order statistics.
TBX_STAT_IMPL(fn_median);
TBX_STAT_IMPL(fn_mode_sngl);  // also MODE
TBX_STAT_IMPL(fn_mode_mult);
TBX_STAT_IMPL(fn_large);
TBX_STAT_IMPL(fn_small);
TBX_STAT_IMPL(fn_rank_eq);  // also RANK
TBX_STAT_IMPL(fn_rank_avg);
TBX_STAT_IMPL(fn_percentile_inc);  // also PERCENTILE
TBX_STAT_IMPL(fn_percentile_exc);
TBX_STAT_IMPL(fn_quartile_inc);  // also QUARTILE
TBX_STAT_IMPL(fn_quartile_exc);
TBX_STAT_IMPL(fn_percentrank_inc);  // also PERCENTRANK
TBX_STAT_IMPL(fn_percentrank_exc);
TBX_STAT_IMPL(fn_trimmean);
TBX_STAT_IMPL(fn_frequency);
TBX_STAT_IMPL(fn_prob);

// Paired samples and regression.
TBX_STAT_IMPL(fn_correl);  // also PEARSON
TBX_STAT_IMPL(fn_rsq);
TBX_STAT_IMPL(fn_slope);
TBX_STAT_IMPL(fn_intercept);
TBX_STAT_IMPL(fn_steyx);
TBX_STAT_IMPL(fn_forecast_linear);  // also FORECAST
TBX_STAT_IMPL(fn_covariance_p);     // also COVAR
TBX_STAT_IMPL(fn_covariance_s);
TBX_STAT_IMPL(fn_trend);
TBX_STAT_IMPL(fn_growth);
TBX_STAT_IMPL(fn_linest);
TBX_STAT_IMPL(fn_logest);

// Continuous distributions.
TBX_STAT_IMPL(fn_norm_dist);     // also NORMDIST
TBX_STAT_IMPL(fn_norm_inv);      // also NORMINV
TBX_STAT_IMPL(fn_norm_s_dist);   // also NORMSDIST
TBX_STAT_IMPL(fn_norm_s_inv);    // also NORMSINV
TBX_STAT_IMPL(fn_lognorm_dist);  // also LOGNORMDIST
TBX_STAT_IMPL(fn_lognorm_inv);   // also LOGINV
TBX_STAT_IMPL(fn_expon_dist);    // also EXPONDIST
TBX_STAT_IMPL(fn_gamma);
TBX_STAT_IMPL(fn_gamma_dist);  // also GAMMADIST
TBX_STAT_IMPL(fn_gamma_inv);   // also GAMMAINV
TBX_STAT_IMPL(fn_gammaln);     // also GAMMALN.PRECISE
TBX_STAT_IMPL(fn_beta_dist);
TBX_STAT_IMPL(fn_betadist);
TBX_STAT_IMPL(fn_beta_inv);      // also BETAINV
TBX_STAT_IMPL(fn_weibull_dist);  // also WEIBULL
TBX_STAT_IMPL(fn_fisher);
TBX_STAT_IMPL(fn_phi);
TBX_STAT_IMPL(fn_gauss);

// Student t, chi-squared and F.
TBX_STAT_IMPL(fn_t_dist);
TBX_STAT_IMPL(fn_t_dist_2t);
TBX_STAT_IMPL(fn_t_dist_rt);
TBX_STAT_IMPL(fn_tdist);
TBX_STAT_IMPL(fn_t_inv);
TBX_STAT_IMPL(fn_t_inv_2t);  // also TINV
TBX_STAT_IMPL(fn_chisq_dist);
TBX_STAT_IMPL(fn_chisq_dist_rt);  // also CHIDIST
TBX_STAT_IMPL(fn_chisq_inv);
TBX_STAT_IMPL(fn_chisq_inv_rt);  // also CHIINV
TBX_STAT_IMPL(fn_f_dist);
TBX_STAT_IMPL(fn_f_dist_rt);  // also FDIST
TBX_STAT_IMPL(fn_f_inv);
TBX_STAT_IMPL(fn_f_inv_rt);  // also FINV

// Discrete distributions.
TBX_STAT_IMPL(fn_binom_dist);  // also BINOMDIST
TBX_STAT_IMPL(fn_binom_dist_range);
TBX_STAT_IMPL(fn_binom_inv);      // also CRITBINOM
TBX_STAT_IMPL(fn_negbinom_dist);  // also NEGBINOMDIST
TBX_STAT_IMPL(fn_poisson_dist);   // also POISSON
TBX_STAT_IMPL(fn_hypgeom_dist);   // also HYPGEOMDIST

// Tests and confidence intervals.
TBX_STAT_IMPL(fn_t_test);           // also TTEST
TBX_STAT_IMPL(fn_chisq_test);       // also CHITEST
TBX_STAT_IMPL(fn_f_test);           // also FTEST
TBX_STAT_IMPL(fn_z_test);           // also ZTEST
TBX_STAT_IMPL(fn_confidence_norm);  // also CONFIDENCE
TBX_STAT_IMPL(fn_confidence_t);

}  // namespace tabulorix::functions

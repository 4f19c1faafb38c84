/*
 * Copies the results of the last DODRC call out of WORK and IWORK into FitResults: the four
 * per-datum blocks, the standard deviations, the starting values and the counts.
 */
#include "run/fit_records.h"

namespace quorim::run {

void FitResults::fetch(const FitControls& controls, std::int32_t n_data,
                       const odrpack::WorkPositions& w, const odrpack::IworkPositions& iw) {
  const WorkArray& work = controls.work;
  const std::vector<std::int32_t>& iwork = controls.iwork;
  const std::size_t n = static_cast<std::size_t>(n_data);
  // The per-datum blocks lie at fixed places for one variable and one
  // response: DELTA, EPSILON, X + DELTA and the fitted values.
  const auto block = [&work, n](std::size_t k) {
    return work.begin() + static_cast<std::ptrdiff_t>(k * n);
  };
  delta_.assign(block(0), block(1));
  epsilon_.assign(block(1), block(2));
  corrected_volume_.assign(block(2), block(3));
  fitted_value_.assign(block(3), block(4));
  const bool estimated = !odrpack::made_no_estimate(controls.info);
  for (std::size_t k = 0; k < standard_deviation_.size(); ++k) {
    // The standard deviations are zeroed when no estimate was made. The initial values are always
    // read, since the start of a fit is laid out then too.
    standard_deviation_[k] = estimated ? work[static_cast<std::size_t>(w.sdi - 1) + k] : 0.0;
    initial_value_[k] = work[static_cast<std::size_t>(w.beta0i - 1) + k];
  }
  // Positions are 1-based, hence the - 1.
  iterations_ = iwork[static_cast<std::size_t>(iw.niteri - 1)];
  function_evaluations_ = iwork[static_cast<std::size_t>(iw.nfevi - 1)];
  jacobian_evaluations_ = iwork[static_cast<std::size_t>(iw.njevi - 1)];
  rank_deficiency_ = iwork[static_cast<std::size_t>(iw.iranki - 1)];
  estimated_parameters_ = iwork[static_cast<std::size_t>(iw.nppi - 1)];
}

}  // namespace quorim::run

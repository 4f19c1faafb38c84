#include "run/fit_driver.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "files/stream_file.h"
#include "model/datum_pool.h"
#include "model/parameter_table.h"
#include "model/titration_model.h"
#include "odrpack/odrpack.h"
#include "run/result_file_io.h"
#include "run/run_context.h"

namespace quorim::run {

namespace {

using model::kDatumCapacity;
using model::kParameterCount;

constexpr std::int32_t kM = 1;
constexpr std::int32_t kNq = 1;

// The fit did not converge, stopped, or converged on a problem that is not
// full rank: one message line with the code and its meaning.  Questionable
// derivatives alone (the thousands digit, which only a check of the
// derivatives sets) pass without a word.
void warn_about(std::int32_t info, textio::MessageStream& messages) {
  const std::string meaning = std::string(" ").append(odrpack::describe_info(info)).append(").");
  if (info >= 10000) {
    messages.write({"Warning: the fit stopped (INFO =", std::int64_t{info}, ":", meaning});
  } else if (info % 10 == 4) {
    messages.write({"Warning: the fit did not converge (INFO =", std::int64_t{info}, ":", meaning});
  } else if (info / 10 % 10 != 0) {
    messages.write({"Warning: the fit converged on a problem that is not full rank (INFO =",
                    std::int64_t{info}, ":", meaning});
  }
}

void report_cannot_be_written(RunContext& run) {
  report_unwritable(run, kRegressionReportName);
  odrpack::disconnect_report_unit(kReportUnit);
  run.controls.lunerr = 0;
  run.controls.lunrpt = 0;
}

// Model values at the current parameter values and the measured volumes
// into f (values only: IDEVAL 3 leaves the derivative arrays alone); false,
// with f as it was, when the model rejects the values.
bool evaluate_at_measured_volumes(RunContext& run, double* f) {
  static std::array<double, kDatumCapacity * kParameterCount> scratch_fjacb;
  static std::array<double, kDatumCapacity> scratch_fjacd;
  std::int32_t istop = 0;
  const std::int32_t n = run.data.n_data;
  model::TitrationModel(run.model, run.curve_of)
      .evaluate(n, kM, kParameterCount, kNq, n, kM, kParameterCount, run.parameters.values(),
                run.data.vm.data(), run.parameters.flags(), run.data.ifixx.data(), kDatumCapacity,
                3, f, scratch_fjacb.data(), scratch_fjacd.data(), istop);
  return istop == 0;
}

// A fit that made no estimate reads as one that stopped at its start: the
// library has laid out BETA, the volumes and the counts so, and the fitted
// values are the model's at the starting values, with EPSILON = fitted -
// measured as in every fit (the library's y + EPSILON = f(x + DELTA)).
// Where the model rejects the starting values there are none: false, with
// the values and errors left at 0.
bool lay_out_start_of_fit(RunContext& run) {
  const std::int32_t n = run.data.n_data;
  const odrpack::WorkPositions w =
      odrpack::dwinf(n, kM, kParameterCount, kNq, kDatumCapacity, 1, true);
  double* fitted = run.controls.work.data() + w.fni - 1;
  if (!evaluate_at_measured_volumes(run, fitted)) return false;
  double* epsilon = run.controls.work.data() + w.epsi - 1;
  for (std::int32_t i = 0; i < n; ++i) epsilon[i] = fitted[i] - run.data.em[i];
  return true;
}

// The fit flags as the library is to read them.  Every flag but 0 fits its
// slot; the library treats IFIXB(k) < 0 for k > 1 otherwise than a free
// slot, so those reach it as 1.  A negative pKw flag stays: it frees all 70
// slots.
std::array<std::int32_t, kParameterCount> library_flags(const model::ParameterTable& parameters) {
  std::array<std::int32_t, kParameterCount> flags{};
  flags[0] = parameters.flag(model::slot::pKw);
  for (int k = 2; k <= kParameterCount; ++k) {
    flags[k - 1] = parameters.flag(k) < 0 ? 1 : parameters.flag(k);
  }
  return flags;
}

// One DODRC call with the controls of the run on its shared records: all 70
// slots, whatever the number of data.
void call_dodrc(RunContext& run) {
  TitrationData& data = run.data;
  FitControls& c = run.controls;
  model::TitrationModel titration_model(run.model, run.curve_of, model::fit_thread_count());
  const odrpack::ModelRoutine fcn =
      [&titration_model](std::int32_t n, std::int32_t m, std::int32_t np, std::int32_t nq,
                         std::int32_t ldn, std::int32_t ldm, std::int32_t ldnp, const double* beta,
                         const double* xplusd, const std::int32_t* ifixb, const std::int32_t* ifixx,
                         std::int32_t ldifx, std::int32_t ideval, double* f, double* fjacb,
                         double* fjacd, std::int32_t& istop) {
        titration_model.evaluate(n, m, np, nq, ldn, ldm, ldnp, beta, xplusd, ifixb, ifixx, ldifx,
                                 ideval, f, fjacb, fjacd, istop);
      };

  // With a zero weight for datum 1 the library would ignore every volume
  // weight; that datum's volume is exact through IFIXX anyway, so it gets a
  // positive weight in a copy and the others keep theirs.
  const double* wd = data.wd.data();
  std::vector<double> wd_copy;
  if (data.n_data > 0 && data.wd[0] == 0.0) {
    wd_copy.assign(data.wd.begin(), data.wd.end());
    wd_copy[0] = 1.0;
    wd = wd_copy.data();
  }

  // The model's working block is written during the fit: the free [H+] of
  // every datum at its latest evaluation is read afterwards.
  const odrpack::SharedRegion model_writes[] = {{&run.model, sizeof run.model}};
  c.make_work_arrays();
  run.flags_of_last_fit.assign(data.datum_flag.begin(), data.datum_flag.begin() + data.n_data);
  for (int k = 0; k < kParameterCount; ++k) {
    const double start = run.parameters.values()[k];
    if (std::isfinite(start)) run.last_finite_start[k] = start;
  }
  const std::array<std::int32_t, kParameterCount> ifixb = library_flags(run.parameters);
  odrpack::dodrc(fcn, data.n_data, kM, kParameterCount, kNq, run.parameters.values(),
                 data.em.data(), kDatumCapacity, data.vm.data(), kDatumCapacity, data.we.data(),
                 kDatumCapacity, 1, wd, kDatumCapacity, 1, ifixb.data(), data.ifixx.data(),
                 kDatumCapacity, c.job, c.ndigit, c.taufac, c.sstol, c.partol, c.maxit, c.iprint,
                 c.lunerr, c.lunrpt, c.stpb.data(), c.stpd.data(), kDatumCapacity, c.sclb.data(),
                 c.scld.data(), kDatumCapacity, c.work.data(), kWorkLength, c.iwork.data(),
                 kIworkLength, c.info, model_writes);

  run.results.set_model_gave_values(!odrpack::made_no_estimate(c.info) ||
                                    lay_out_start_of_fit(run));
  warn_about(c.info, run.messages);
  if (c.lunrpt != 0 && !odrpack::report_unit_writable(kReportUnit)) report_cannot_be_written(run);
}

}  // namespace

void run_fit(RunContext& run) {
  run.controls.iprint = 2212;

  // The initial curves; a rejection leaves ec0 as it was, and says so.
  run.data.ec0_given = evaluate_at_measured_volumes(run, run.data.ec0.data());

  run.controls.job = kFitJob;
  call_dodrc(run);
  fetch_fit_results(run);
}

void refit(RunContext& run) {
  call_dodrc(run);
  fetch_fit_results(run);
}

bool data_changed_since_last_fit(const RunContext& run) {
  const TitrationData& data = run.data;
  return !std::equal(run.flags_of_last_fit.begin(), run.flags_of_last_fit.end(),
                     data.datum_flag.begin(), data.datum_flag.begin() + data.n_data);
}

void fetch_fit_results(RunContext& run) {
  run.results.fetch(
      run.controls, run.data.n_data,
      odrpack::dwinf(run.data.n_data, kM, kParameterCount, kNq, kDatumCapacity, 1, true),
      odrpack::diwinf(kM, kParameterCount, kNq));
}

void open_regression_report(RunContext& run) {
  run.controls.lunerr = 0;
  run.controls.lunrpt = 0;
  if (!run.settings.write_regression_report) return;
  if (!odrpack::connect_report_unit(kReportUnit,
                                    files::create_stream_file(kRegressionReportName))) {
    report_unwritable(run, kRegressionReportName);
    return;
  }
  run.controls.lunerr = kReportUnit;
  run.controls.lunrpt = kReportUnit;
}

void close_regression_report(RunContext& run) {
  odrpack::disconnect_report_unit(kReportUnit);
  run.controls.lunerr = 0;
  run.controls.lunrpt = 0;
}

}  // namespace quorim::run

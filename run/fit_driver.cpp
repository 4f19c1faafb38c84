#include "run/fit_driver.h"

#include <array>
#include <string>
#include <vector>

#include "model/datum_pool.h"
#include "model/titration_model.h"
#include "odrpack/odrpack.h"
#include "run/run_context.h"

namespace quorim::run {

namespace {

using model::kDatumCapacity;
using model::kParameterCount;

constexpr std::int32_t kM = 1;
constexpr std::int32_t kNq = 1;

// The fit did not converge, stopped, or converged on a problem that is not
// full rank: one message line with the code and its meaning.  Questionable
// derivatives alone (the thousands digit) are routine with forward
// differences and pass without a word.
void warn_about(std::int32_t info, textio::MessageStream& messages) {
  const std::string meaning = " " + odrpack::describe_info(info) + ").";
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
  run.messages.write({"Cannot write the file \"", kRegressionReportName, "\"."});
  odrpack::disconnect_report_unit(kReportUnit);
  run.controls.lunerr = 0;
  run.controls.lunrpt = 0;
}

// Records which slots the library receives in this call: all 70, or with
// fitted_slots those whose flag is not 0 (all of them when the first flag is
// negative, the library's rule for freeing every parameter).
void choose_passed_slots(const model::ParameterTable& parameters, FitControls& c) {
  const bool all = c.passing == SlotPassing::all_slots || parameters.flag(1) < 0;
  c.passed_count = 0;
  for (int k = 1; k <= kParameterCount; ++k) {
    c.start_values[k - 1] = parameters.value(k);
    c.passed_position[k - 1] = (all || parameters.flag(k) != 0) ? ++c.passed_count : 0;
  }
}

// One DODRC call with the controls of the run on its shared records.
void call_dodrc(RunContext& run) {
  TitrationData& data = run.data;
  FitControls& c = run.controls;
  model::ParameterTable& parameters = run.parameters;
  choose_passed_slots(parameters, c);
  const bool packed = c.passed_count < kParameterCount;

  // The library's parameter vector and flags: the table itself, or the
  // fitted slots gathered from it.
  std::vector<double> beta_packed;
  std::vector<std::int32_t> flags_packed;
  for (int k = 1; packed && k <= kParameterCount; ++k) {
    if (c.passed_position[k - 1] == 0) continue;
    beta_packed.push_back(parameters.value(k));
    flags_packed.push_back(parameters.flag(k));
  }
  double* beta = packed ? beta_packed.data() : parameters.values();
  const std::int32_t* ifixb = packed ? flags_packed.data() : parameters.flags();

  model::TitrationModel titration_model(run.model, run.curve_of, model::fit_thread_count());
  std::array<double, kParameterCount> full_beta{};
  // Every row of every slot is written by the model, so one block serves all
  // derivative calls of the fit.
  std::vector<double> full_fjacb(packed ? static_cast<std::size_t>(data.n_data) * kParameterCount
                                        : 0);
  const odrpack::ModelRoutine fcn =
      [&](std::int32_t n, std::int32_t m, std::int32_t np, std::int32_t nq, std::int32_t ldn,
          std::int32_t ldm, std::int32_t ldnp, const double* trial, const double* xplusd,
          const std::int32_t* flags, const std::int32_t* ifixx, std::int32_t ldifx,
          std::int32_t ideval, double* f, double* fjacb, double* fjacd, std::int32_t& istop) {
        if (!packed) {
          titration_model.evaluate(n, m, np, nq, ldn, ldm, ldnp, trial, xplusd, flags, ifixx, ldifx,
                                   ideval, f, fjacb, fjacd, istop);
          return;
        }
        // Scatter the trial values into all 70 slots, evaluate, and gather the
        // columns of the slots the library varies (ldnp is then np).
        (void)ldnp;
        for (int k = 0; k < kParameterCount; ++k) {
          const std::int32_t p = c.passed_position[k];
          full_beta[k] = p == 0 ? c.start_values[k] : trial[p - 1];
        }
        const bool derivatives = (ideval / 10) % 10 > 0;
        if (derivatives && full_fjacb.size() < static_cast<std::size_t>(ldn) * kParameterCount) {
          full_fjacb.resize(static_cast<std::size_t>(ldn) * kParameterCount);
        }
        titration_model.evaluate(n, m, kParameterCount, nq, ldn, ldm, kParameterCount,
                                 full_beta.data(), xplusd, parameters.flags(), ifixx, ldifx, ideval,
                                 f, derivatives ? full_fjacb.data() : fjacb, fjacd, istop);
        if (!derivatives || istop != 0) return;
        for (int k = 0; k < kParameterCount; ++k) {
          const std::int32_t p = c.passed_position[k];
          if (p == 0 || p > np) continue;
          for (std::int32_t i = 0; i < n; ++i) {
            fjacb[i + static_cast<std::size_t>(p - 1) * ldn] =
                full_fjacb[i + static_cast<std::size_t>(k) * ldn];
          }
        }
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
  odrpack::dodrc(fcn, data.n_data, kM, c.passed_count, kNq, beta, data.em.data(), kDatumCapacity,
                 data.vm.data(), kDatumCapacity, data.we.data(), kDatumCapacity, 1, wd,
                 kDatumCapacity, 1, ifixb, data.ifixx.data(), kDatumCapacity, c.job, c.ndigit,
                 c.taufac, c.sstol, c.partol, c.maxit, c.iprint, c.lunerr, c.lunrpt, c.stpb.data(),
                 c.stpd.data(), kDatumCapacity, c.sclb.data(), c.scld.data(), kDatumCapacity,
                 c.work.data(), kWorkLength, c.iwork.data(), kIworkLength, c.info, model_writes);
  for (int k = 1; packed && k <= kParameterCount; ++k) {
    const std::int32_t p = c.passed_position[k - 1];
    if (p != 0) parameters.value(k) = beta_packed[p - 1];
  }

  warn_about(c.info, run.messages);
  if (c.lunrpt != 0 && !odrpack::report_unit_writable(kReportUnit)) report_cannot_be_written(run);
}

}  // namespace

void run_fit(RunContext& run) {
  run.controls.iprint = 2212;

  // The initial curves: values only, at the measured volumes.  IDEVAL 3
  // leaves the derivative arrays alone, and a rejection leaves ec0 as it was.
  static std::array<double, kDatumCapacity * kParameterCount> scratch_fjacb;
  static std::array<double, kDatumCapacity> scratch_fjacd;
  std::int32_t istop = 0;
  const std::int32_t n = run.data.n_data;
  model::TitrationModel(run.model, run.curve_of)
      .evaluate(n, kM, kParameterCount, kNq, n, kM, kParameterCount, run.parameters.values(),
                run.data.vm.data(), run.parameters.flags(), run.data.ifixx.data(), kDatumCapacity,
                3, run.data.ec0.data(), scratch_fjacb.data(), scratch_fjacd.data(), istop);

  run.controls.job = 20;
  run.controls.passing = n < kParameterCount ? SlotPassing::fitted_slots : SlotPassing::all_slots;
  call_dodrc(run);
}

void refit(RunContext& run) { call_dodrc(run); }

void fetch_fit_results(RunContext& run) {
  const std::int32_t np = run.controls.passed_count;
  run.results.set_positions(odrpack::dwinf(run.data.n_data, kM, np, kNq, kDatumCapacity, 1, true),
                            odrpack::diwinf(kM, np, kNq));
}

void open_regression_report(RunContext& run) {
  run.controls.lunerr = 0;
  run.controls.lunrpt = 0;
  if (!run.settings.write_regression_report) return;
  if (!odrpack::connect_report_unit(kReportUnit, kRegressionReportName)) {
    run.messages.write({"Cannot write the file \"", kRegressionReportName, "\"."});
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

// The fit of a task by weighted orthogonal distance regression through
// DODRC, and the regression report.
#pragma once

#include <cstdint>

#include "run/run_context.h"

namespace quorim::run {

inline constexpr std::int32_t kReportUnit = 9;

// Direct model call for ec0, then the first fit of a pass.  Both fits throw
// odrpack::FitNotCarriedOut when the fit could not be carried out at all.
// A fit that made no estimate (odrpack::made_no_estimate) leaves the work
// arrays of a fit stopped at its start, with the model's values at the
// starting values as its fitted values; where the model rejects those, the
// results say that it gave no values.
void run_fit(RunContext& run);
// Another fit from the current estimates and weights (ec0 is kept).
void refit(RunContext& run);
// run.results from the work arrays of the last fit, at the positions of the
// standard deviations, initial values and counts; both fits end with it.
void fetch_fit_results(RunContext& run);
// Whether data have been skipped or taken back since the last fit or refit.
bool data_changed_since_last_fit(const RunContext& run);

inline constexpr const char* kRegressionReportName = "quorim.odr";

// Connects "quorim.odr" in the working directory as the library's report and
// error channel when settings line 33 asks for it, as a new file that
// replaces a link at the name; when it cannot be created (a directory or a
// FIFO holds the name, say) the run goes on without a report and says so in
// one message line.
void open_regression_report(RunContext& run);
// Disconnects it at the end of the run.
void close_regression_report(RunContext& run);

}  // namespace quorim::run

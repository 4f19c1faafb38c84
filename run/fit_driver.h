// The fit of a task by weighted orthogonal distance regression: the controls
// of every DODRC call and the view of the library's work arrays.
#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

#include "model/capacities.h"
#include "odrpack/odrpack.h"

namespace quorim::run {

struct RunContext;

inline constexpr std::int32_t kWorkLength = 1535920;
inline constexpr std::int32_t kIworkLength = 161;
inline constexpr std::int32_t kReportUnit = 9;

// Memory that reads as zeros and is taken from the system only where it is
// written (calloc of a large block maps zero pages): a fit writes the head of
// WORK alone, so the rest is never touched.
template <class T>
struct ZeroPagesAllocator {
  using value_type = T;
  ZeroPagesAllocator() = default;
  template <class U>
  ZeroPagesAllocator(const ZeroPagesAllocator<U>&) {}
  T* allocate(std::size_t count) {
    void* memory = std::calloc(count, sizeof(T));
    if (memory == nullptr) throw std::bad_alloc();
    return static_cast<T*>(memory);
  }
  void deallocate(T* memory, std::size_t) { std::free(memory); }
  // Elements made without arguments keep the zeros of the allocation.
  template <class U>
  void construct(U* at) {
    ::new (static_cast<void*>(at)) U;
  }
  template <class U, class... Args>
  void construct(U* at, Args&&... args) {
    ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
  }
  template <class U>
  bool operator==(const ZeroPagesAllocator<U>&) const {
    return true;
  }
};

using WorkArray = std::vector<double, ZeroPagesAllocator<double>>;

// JOB of every fit, digit by digit from the right: explicit orthogonal
// distance regression; derivatives from the model routine, used without the
// library's check (with a fixed slot ahead of the free ones, pKw in slot 1,
// the fit after that check stops at its start and reports convergence);
// covariance matrix and standard deviations at the solution; DELTA from zero;
// no restart.
inline constexpr std::int32_t kFitJob = 30;

// The controls of DODRC that are not the task's shared records.
struct FitControls {
  std::int32_t job = kFitJob;
  std::int32_t ndigit = 14;
  double taufac = -1.0;
  double sstol = -1.0;
  double partol = -1.0;
  std::int32_t maxit = 400;
  std::int32_t iprint = 2212;
  std::int32_t lunerr = 0;
  std::int32_t lunrpt = 0;
  std::array<double, model::kParameterCount> stpb{-1.0};
  std::array<double, model::kParameterCount> sclb{-1.0};
  // The per-datum steps and scales and the work arrays are made when the
  // first fit needs them (make_work_arrays).
  std::vector<double> stpd;
  std::vector<double> scld;
  WorkArray work;
  std::vector<std::int32_t> iwork;
  std::int32_t info = 0;

  // Makes the arrays above, once: default steps and scales, zero work arrays.
  void make_work_arrays() {
    if (!work.empty()) return;
    stpd.assign(model::kDatumCapacity, 0.0);
    scld.assign(model::kDatumCapacity, 0.0);
    stpd[0] = -1.0;
    scld[0] = -1.0;
    work = WorkArray(kWorkLength);
    iwork.assign(kIworkLength, 0);
  }
};

// What the writers read from the work arrays after a fit with n data.
class FitResults {
 public:
  FitResults(const FitControls& controls, const std::int32_t& n_data)
      : work_(controls.work), iwork_(controls.iwork), info_(controls.info), n_(n_data) {}

  // Datum i = 1..N.
  double delta(int i) const { return work_[i - 1]; }
  double epsilon(int i) const { return work_[n_ + i - 1]; }
  double corrected_volume(int i) const { return work_[2 * n_ + i - 1]; }
  double fitted_value(int i) const { return work_[3 * n_ + i - 1]; }

  // Valid after fetch_fit_results; parameter k = 1..70.  A fit that made no
  // estimate has none (without data its positions would fall on others).
  double standard_deviation(int k) const {
    return odrpack::made_no_estimate(info_) ? 0.0 : work_[work_pos_.sdi + k - 2];
  }
  double initial_value(int k) const { return work_[work_pos_.beta0i + k - 2]; }
  std::int32_t iterations() const { return iwork_[iwork_pos_.niteri - 1]; }
  std::int32_t function_evaluations() const { return iwork_[iwork_pos_.nfevi - 1]; }
  std::int32_t jacobian_evaluations() const { return iwork_[iwork_pos_.njevi - 1]; }
  std::int32_t rank_deficiency() const { return iwork_[iwork_pos_.iranki - 1]; }
  std::int32_t estimated_parameters() const { return iwork_[iwork_pos_.nppi - 1]; }

  // False after a fit that ended without an estimate at parameters the
  // model rejected: the fitted values, the errors and the free [H+] of the
  // data are then none of the model's.
  bool model_gave_values() const { return model_gave_values_; }
  void set_model_gave_values(bool given) { model_gave_values_ = given; }

  void set_positions(const odrpack::WorkPositions& w, const odrpack::IworkPositions& iw) {
    work_pos_ = w;
    iwork_pos_ = iw;
  }

 private:
  const WorkArray& work_;
  const std::vector<std::int32_t>& iwork_;
  const std::int32_t& info_;
  const std::int32_t& n_;
  odrpack::WorkPositions work_pos_{};
  odrpack::IworkPositions iwork_pos_{};
  bool model_gave_values_ = true;
};

// Direct model call for ec0, then the first fit of a pass.  Both fits throw
// odrpack::FitNotCarriedOut when the fit could not be carried out at all.
// A fit that made no estimate (odrpack::made_no_estimate) leaves the work
// arrays of a fit stopped at its start, with the model's values at the
// starting values as its fitted values; where the model rejects those, the
// results say that it gave no values.
void run_fit(RunContext& run);
// Another fit from the current estimates and weights (ec0 is kept).
void refit(RunContext& run);
// Positions of the standard deviations, initial values and counts.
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

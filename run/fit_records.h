// The fit's records: the controls of every DODRC call with the library's
// work arrays, and the results that the plot and the result files read.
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

inline constexpr std::int32_t kWorkLength = 1535920;
inline constexpr std::int32_t kIworkLength = 161;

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

// What the plot and the writers read after a fit with n data: a copy of
// the library's results, fetched when the fit has ended.
class FitResults {
 public:
  // Takes the results of a fit with n data from its work arrays, at the
  // positions that the library gives for them.
  void fetch(const FitControls& controls, std::int32_t n_data, const odrpack::WorkPositions& w,
             const odrpack::IworkPositions& iw);

  // Datum i = 1..N.
  double delta(int i) const { return delta_[i - 1]; }
  double epsilon(int i) const { return epsilon_[i - 1]; }
  double corrected_volume(int i) const { return corrected_volume_[i - 1]; }
  double fitted_value(int i) const { return fitted_value_[i - 1]; }

  // Parameter k = 1..70.  A fit that made no estimate has no standard
  // deviations (without data their positions would fall on others).
  double standard_deviation(int k) const { return standard_deviation_[k - 1]; }
  double initial_value(int k) const { return initial_value_[k - 1]; }
  std::int32_t iterations() const { return iterations_; }
  std::int32_t function_evaluations() const { return function_evaluations_; }
  std::int32_t jacobian_evaluations() const { return jacobian_evaluations_; }
  std::int32_t rank_deficiency() const { return rank_deficiency_; }
  std::int32_t estimated_parameters() const { return estimated_parameters_; }

  // False after a fit that ended without an estimate at parameters the
  // model rejected: the fitted values, the errors and the free [H+] of the
  // data are then none of the model's.
  bool model_gave_values() const { return model_gave_values_; }
  void set_model_gave_values(bool given) { model_gave_values_ = given; }

 private:
  // N values each, so that a small task keeps a small copy.
  std::vector<double> delta_;
  std::vector<double> epsilon_;
  std::vector<double> corrected_volume_;
  std::vector<double> fitted_value_;
  std::array<double, model::kParameterCount> standard_deviation_{};
  std::array<double, model::kParameterCount> initial_value_{};
  std::int32_t iterations_ = 0;
  std::int32_t function_evaluations_ = 0;
  std::int32_t jacobian_evaluations_ = 0;
  std::int32_t rank_deficiency_ = 0;
  std::int32_t estimated_parameters_ = 0;
  bool model_gave_values_ = true;
};

}  // namespace quorim::run

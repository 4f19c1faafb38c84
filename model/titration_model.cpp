#include "model/titration_model.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "model/curve_potential.h"
#include "model/datum_pool.h"
#include "model/parameter_table.h"

namespace quorim::model {

namespace {

double decimal_power(double exponent) { return std::pow(10.0, exponent); }

// The smallest nonzero magnitude among values[0..n-1], divided by 10; 0 when
// all are 0.
double fallback_scale(const double* values, std::int32_t n) {
  double smallest = 0.0;
  for (std::int32_t k = 0; k < n; ++k) {
    const double magnitude = std::fabs(values[k]);
    if (magnitude > 0.0 && (smallest == 0.0 || magnitude < smallest)) smallest = magnitude;
  }
  return smallest / 10.0;
}

bool rejected(const double* beta) {
  if (beta[slot::pKw - 1] < 0.0 || beta[slot::C_base - 1] < 0.0 || beta[slot::C_CO3 - 1] < 0.0) {
    return true;
  }
  for (int k = 1; k <= kCurveCapacity; ++k) {
    if (beta[slot::V0(k) - 1] < 0.0 || beta[slot::TA0(k) - 1] < 0.0) return true;
  }
  return false;
}

// Relative step scaled to the value, to the fallback for a value of exactly
// 0, and to the relative step itself when both give 0.
double difference_step(double value, double fallback, double fd_step) {
  const double step = value == 0.0 ? fallback * fd_step : std::fabs(value) * fd_step;
  return step == 0.0 ? fd_step : step;
}

// Data per piece of work shared among the threads, and the root searches
// (the dear part of an evaluation of the potential) that each thread of a
// call must have: with smaller shares (below a few tenths of a millisecond
// of work) another thread no longer helps reliably, see
// bench/model_call_benchmark's BM_PoolRound.  A call with less work than
// two shares runs on the calling thread alone.
constexpr std::int32_t kPieceSize = 32;
constexpr std::int64_t kSearchesPerThread = 500;

template <class T>
bool same_bits(const T* a, const T* b, std::size_t count) {
  return std::memcmp(a, b, count * sizeof(T)) == 0;
}

// One thread's copy of the parameters and derived constants, in which the
// forward differences raise one slot at a time.
struct RaisedInputs {
  std::array<double, kParameterCount> par;
  std::array<double, kAcidCapacity> beta_a;
  PotentialInputs in;

  explicit RaisedInputs(const ModelState& s) : par(s.par), beta_a(s.beta_a), in(inputs_of(s)) {
    in.par = par.data();
    in.beta_a = beta_a.data();
  }

  // The constant derived from slot k, or null for a slot without one.
  double* derived(int k) {
    if (k == slot::pKw) return &in.kw;
    if (k == slot::lgB1_CO3) return &in.k1_co3;
    if (k == slot::lgB2_CO3) return &in.b2_co3;
    const SlotRow& row = slot_row(k);
    if (row.kind == SlotKind::acid_constant && row.acid_step <= in.n_acid) {
      return &beta_a[row.acid_step - 1];
    }
    return nullptr;
  }
};

}  // namespace

// The values of the latest value call with what they were computed from.
struct TitrationModel::LatestValues {
  bool valid = false;
  std::int32_t n = 0;
  std::int32_t n_acid = 0;
  std::array<double, kParameterCount> beta{};
  std::array<double, kCurveCapacity> nh{};
  std::array<double, kDatumCapacity> x{};
  CurveOf curve_of{};
  std::array<double, kDatumCapacity> f{};
  std::array<double, kDatumCapacity> h{};
  std::array<double, kDatumCapacity> lgh{};
};

namespace {

// What reads slot k: the proton balance of every datum whatever its curve
// (the acid constants beyond n_acid are read by none), the electrode terms
// of every datum, or the balance of the data of curve c.
bool balance_reads_for_all(int k, std::int32_t n_acid) {
  const SlotRow& row = slot_row(k);
  switch (row.kind) {
    case SlotKind::water:
    case SlotKind::base_and_carbonate:
      return true;
    case SlotKind::acid_constant:
      return row.acid_step <= n_acid;
    default:
      return false;
  }
}
bool electrode_reads_for_all(int k) {
  const SlotKind kind = slot_row(k).kind;
  return kind == SlotKind::electrode || kind == SlotKind::junction_exponent;
}
bool balance_of_curve_reads(int k, std::int32_t c) {
  const SlotRow& row = slot_row(k);
  return row.curve == c &&
         (row.kind == SlotKind::initial_volume || row.kind == SlotKind::initial_protons ||
          row.kind == SlotKind::initial_acid);
}

}  // namespace

// Which inputs of the potential are bit for bit those of the latest value
// call.  A datum whose curve and volume are also the same has the latest
// root when its balance reads nothing new, and the latest value when its
// potential reads nothing new either.
struct TitrationModel::SameInputs {
  bool balance = false;                              // the balance's slots read by all data, n_acid
  bool rest = false;                                 // E0, the slope and the junction terms
  std::array<bool, kCurveCapacity> curve_balance{};  // V0, TH0, TA0 and nh of the curve
  std::array<bool, kCurveCapacity> curve_rest{};     // Shft of the curve
};

TitrationModel::TitrationModel(ModelState& state, const CurveOf& curve_of, int threads)
    : state_(state), curve_of_(curve_of), threads_(std::max(threads, 1)) {}

TitrationModel::~TitrationModel() = default;

template <class Block>
void TitrationModel::for_data(std::int32_t n, std::int64_t searches, const Block& block) {
  const std::int64_t pieces = (std::int64_t{n} + kPieceSize - 1) / kPieceSize;
  const int threads = static_cast<int>(
      std::clamp<std::int64_t>(std::min(searches / kSearchesPerThread, pieces), 1, threads_));
  latest_call_threads_ = std::max(latest_call_threads_, threads);
  if (threads > 1) {
    if (pool_ == nullptr) pool_ = std::make_unique<DatumPool>(threads_);
    pool_->run(n, kPieceSize, threads, block);
  } else {
    block(0, n);
  }
}

bool TitrationModel::latest_values_match(std::int32_t n, const double* beta,
                                         const double* xplusd) const {
  const LatestValues* v = latest_.get();
  const std::size_t count = static_cast<std::size_t>(n);
  return v != nullptr && v->valid && v->n == n && n <= kDatumCapacity &&
         v->n_acid == state_.n_acid && same_bits(v->beta.data(), beta, kParameterCount) &&
         same_bits(v->nh.data(), state_.nh.data(), kCurveCapacity) &&
         same_bits(v->x.data(), xplusd, count) &&
         same_bits(v->curve_of.data(), curve_of_.data(), count);
}

TitrationModel::SameInputs TitrationModel::same_as_latest(const double* beta) const {
  SameInputs same;
  const LatestValues* v = latest_.get();
  if (v == nullptr || !v->valid || v->n_acid != state_.n_acid) return same;
  auto unchanged = [&](int k) { return same_bits(&v->beta[k - 1], &beta[k - 1], 1); };
  same.balance = true;
  same.rest = true;
  for (int c = 1; c <= kCurveCapacity; ++c) {
    same.curve_balance[c - 1] = same_bits(&v->nh[c - 1], &state_.nh[c - 1], 1);
    same.curve_rest[c - 1] = unchanged(slot::Shft(c));
  }
  for (int k = 1; k <= kParameterCount; ++k) {
    if (balance_reads_for_all(k, state_.n_acid)) same.balance = same.balance && unchanged(k);
    if (electrode_reads_for_all(k)) same.rest = same.rest && unchanged(k);
    const std::int32_t c = slot_row(k).curve;
    if (c > 0 && balance_of_curve_reads(k, c)) {
      same.curve_balance[c - 1] = same.curve_balance[c - 1] && unchanged(k);
    }
  }
  return same;
}

void TitrationModel::evaluate(std::int32_t n, std::int32_t /*m*/, std::int32_t np, std::int32_t nq,
                              std::int32_t ldn, std::int32_t ldm, std::int32_t ldnp,
                              const double* beta, const double* xplusd, const std::int32_t* ifixb,
                              const std::int32_t* ifixx, std::int32_t /*ldifx*/,
                              std::int32_t ideval, double* f, double* fjacb, double* fjacd,
                              std::int32_t& istop) {
  latest_call_threads_ = 1;
  if (rejected(beta)) {
    istop = 1;
    return;
  }
  istop = 0;
  ModelState& s = state_;

  const double beta_fallback = fallback_scale(beta, np);
  double x_smallest = 0.0;
  for (std::int32_t i = 0; i < n; ++i) {
    const double magnitude = std::fabs(xplusd[i]);
    if (ifixx[i] != 0 && magnitude > 0.0 && (x_smallest == 0.0 || magnitude < x_smallest)) {
      x_smallest = magnitude;
    }
  }
  const double x_fallback = x_smallest / 10.0;

  for (int k = 0; k < kParameterCount; ++k) s.par[k] = beta[k];
  s.kw = decimal_power(-s.par[slot::pKw - 1]);
  s.k1_co3 = decimal_power(s.par[slot::lgB1_CO3 - 1]);
  s.b2_co3 = decimal_power(s.par[slot::lgB2_CO3 - 1]);
  for (int j = 1; j <= kAcidCapacity; ++j) {
    s.beta_a[j - 1] = j <= s.n_acid ? decimal_power(s.par[slot::acid(j) - 1]) : 0.0;
  }
  const PotentialInputs current = inputs_of(s);

  const int ones = ideval % 10;
  const int tens = ideval / 10 % 10;
  const int hundreds = ideval / 100 % 10;
  const std::size_t layer_f = static_cast<std::size_t>(ldn);
  const std::size_t layer_b = static_cast<std::size_t>(ldn) * static_cast<std::size_t>(ldnp);
  const std::size_t layer_d = static_cast<std::size_t>(ldn) * static_cast<std::size_t>(ldm);

  if (ones > 0) {
    // The per-datum blocks hold the capacity; n never exceeds it.
    const std::size_t count = static_cast<std::size_t>(std::clamp(n, 0, kDatumCapacity));
    if (latest_ == nullptr) latest_ = std::make_unique<LatestValues>();
    LatestValues& latest = *latest_;
    const SameInputs same = same_as_latest(beta);
    const std::int32_t known = same.balance ? std::min(n, latest.n) : 0;
    latest.valid = false;
    auto root_known = [&](std::int32_t at) {
      const std::int32_t c = curve_of_[at];
      return at < known && same.curve_balance[c - 1] && latest.curve_of[at] == c &&
             same_bits(&latest.x[at], &xplusd[at], 1);
    };
    // A root taken from the latest call costs next to nothing.
    std::int64_t searches = 0;
    for (std::int32_t at = 0; at < n; ++at) searches += root_known(at) ? 0 : 1;
    std::atomic<long> reused{0};
    for_data(n, searches, [&](std::int32_t begin, std::int32_t end) {
      long reused_here = 0;
      for (std::int32_t at = begin; at < end; ++at) {
        const std::int32_t c = curve_of_[at];
        Potential p;
        if (root_known(at)) {
          p = {latest.f[at], latest.h[at], latest.lgh[at]};
          if (!same.rest || !same.curve_rest[c - 1]) {
            p.value = potential_from_root(current, c, p.h, p.lgh);
          }
          ++reused_here;
        } else {
          p = potential(current, xplusd[at], c, s.h_point[at]);
        }
        s.h_point[at] = p.h;
        s.lgh_point[at] = p.lgh;
        latest.f[at] = p.value;
        latest.h[at] = p.h;
        latest.lgh[at] = p.lgh;
        for (std::int32_t l = 0; l < nq; ++l) f[at + l * layer_f] = p.value;
      }
      reused.fetch_add(reused_here, std::memory_order_relaxed);
    });
    reused_roots_ += reused.load(std::memory_order_relaxed);
    latest.n = n;
    latest.n_acid = s.n_acid;
    std::memcpy(latest.beta.data(), beta, sizeof latest.beta);
    latest.nh = s.nh;
    std::memcpy(latest.x.data(), xplusd, count * sizeof(double));
    std::memcpy(latest.curve_of.data(), curve_of_.data(), count * sizeof(std::int32_t));
    latest.valid = true;
  }
  if (tens == 0 && hundreds == 0) return;
  // The values at the current parameters, computed by this call or by the
  // latest value call at exactly these inputs.
  const LatestValues* values = nullptr;
  if (ones > 0) {
    values = latest_.get();
  } else if (latest_values_match(n, beta, xplusd)) {
    values = latest_.get();
    ++reused_value_calls_;
  }

  // The reserved slots are read by none; the shift and the junction
  // exponents leave the balance and its root as they are.
  auto balance_reads = [&](int k, std::int32_t c) {
    return balance_reads_for_all(k, s.n_acid) || balance_of_curve_reads(k, c);
  };
  auto reads = [&](int k, std::int32_t c) {
    return balance_reads(k, c) || electrode_reads_for_all(k) || k == slot::Shft(c);
  };
  // E0, the slope, JH and JOH are differentiated from the base root.
  auto searched = [&](int k, std::int32_t c) { return ifixb[k - 1] != 0 && balance_reads(k, c); };

  // Root searches per datum of each curve: the base one unless the values
  // are at hand, one per forward-differenced slot that the datum's balance
  // reads, one for the raised volume.
  std::array<std::int64_t, kCurveCapacity + 1> per_datum{};
  for (int c = 1; c <= kCurveCapacity; ++c) {
    per_datum[c] = (values == nullptr ? 1 : 0) + (hundreds > 0 ? 1 : 0);
    for (int k = 1; k <= np && tens > 0; ++k) per_datum[c] += searched(k, c);
  }
  std::int64_t searches = 0;
  for (std::int32_t i = 0; i < n; ++i) searches += per_datum[curve_of_[i]];

  // The derivatives of a datum leave its h_point and lgh_point as they were:
  // the raised evaluations go to locals and a thread's own parameter copy.
  for_data(n, searches, [&](std::int32_t begin, std::int32_t end) {
    RaisedInputs raised(s);
    for (std::int32_t at = begin; at < end; ++at) {
      const std::int32_t c = curve_of_[at];
      const double x = xplusd[at];
      const Potential base = values != nullptr
                                 ? Potential{values->f[at], values->h[at], values->lgh[at]}
                                 : potential(current, x, c, s.h_point[at]);
      const double f0 = base.value;
      const double h0 = base.h;
      const double lg0 = base.lgh;

      if (tens > 0) {
        double* row = fjacb + at;
        auto put = [&](int k, double entry) {
          const std::size_t column = static_cast<std::size_t>(k - 1) * layer_f;
          for (std::int32_t l = 0; l < nq; ++l) row[column + l * layer_b] = entry;
        };
        // Raises slot k by its step, with the constant derived from it, and
        // puts both back exactly as they were.
        auto forward_difference = [&](int k) {
          double& value = raised.par[k - 1];
          double* derived = raised.derived(k);
          const double step = difference_step(value, beta_fallback, s.fd_step);
          const double saved_value = value;
          const double saved_derived = derived != nullptr ? *derived : 0.0;
          value = saved_value + step;
          if (derived != nullptr) *derived = decimal_power(k == slot::pKw ? -value : value);
          const double raised_value = balance_reads(k, c)
                                          ? potential(raised.in, x, c, h0).value
                                          : potential_from_root(raised.in, c, h0, lg0);
          put(k, (raised_value - f0) / step);
          value = saved_value;
          if (derived != nullptr) *derived = saved_derived;
        };
        for (int k = 1; k <= np; ++k) {
          if (ifixb[k - 1] == 0) {
            put(k, 0.0);
          } else if (k == slot::E0) {
            put(k, 1.0);
          } else if (k == slot::slope) {
            put(k, lg0);
          } else if (k == slot::JH) {
            put(k, std::pow(h0, s.par[slot::x_JH - 1]));
          } else if (k == slot::JOH) {
            put(k, std::pow(s.kw / h0, s.par[slot::y_JOH - 1]));
          } else if (reads(k, c)) {
            forward_difference(k);
          } else {
            // The datum does not read this slot, so the raised evaluation
            // would give f0 again: the entry is (f0 - f0) / step without
            // evaluating.
            put(k, (f0 - f0) / difference_step(s.par[k - 1], beta_fallback, s.fd_step));
          }
        }
      }

      if (hundreds > 0) {
        const double step = difference_step(x, x_fallback, s.fd_step);
        const double entry = (potential(current, x + step, c, h0).value - f0) / step;
        for (std::int32_t l = 0; l < nq; ++l) fjacd[at + l * layer_d] = entry;
      }
    }
  });
}

}  // namespace quorim::model

#include "model/ph_from_potential.h"

#include <cmath>

namespace quorim::model {

namespace {

constexpr double kFirstStep = 0.002;      // in log10 h
constexpr double kLastStep = 4e-5;        // the pass with the first step below this is the last
constexpr long kMaxTriesPerRun = 100000;  // a run of tries in one direction

}  // namespace

double ph_from_potential(double e, double kw, double e0, double s, double jh, double a, double joh,
                         double b, double& e_out) {
  auto misfit = [&](double h) {
    return std::fabs((e - e0) - s * std::log10(h) - jh * std::pow(h, a) -
                     joh * std::pow(kw / h, b));
  };

  double step = kFirstStep;
  double q = std::pow(10.0, step);
  double h = std::pow(10.0, (e - e0) / s);
  double best = misfit(h);
  bool capped = false;
  while (!capped) {
    // Downward in h while the misfit falls; upward only when the first
    // downward try fails.
    long tries = 0;
    bool first_try = true;
    bool first_failed = false;
    while (true) {
      h = h / q;
      const double r = misfit(h);
      if (r < best) {
        best = r;
        first_try = false;
        if (++tries == kMaxTriesPerRun) {
          capped = true;
          break;
        }
        continue;
      }
      h = h * q;
      first_failed = first_try;
      break;
    }
    if (first_failed) {
      tries = 0;
      while (true) {
        h = h * q;
        const double r = misfit(h);
        if (r < best) {
          best = r;
          if (++tries == kMaxTriesPerRun) {
            capped = true;
            break;
          }
          continue;
        }
        h = h / q;
        break;
      }
    }
    if (step < kLastStep) break;
    step /= 2.0;
    q = std::pow(10.0, step);
  }
  e_out = e0 + s * std::log10(h);
  return -std::log10(h);
}

}  // namespace quorim::model

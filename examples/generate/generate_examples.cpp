// Writes the example task inputs: simulated titrations in 0.1 M KCl at
// 25 °C, computed with the titration model at "true" constants, with seeded
// normal noise on the burette readings and on the measured values.  The start
// values in the files are the rough estimates a chemist would begin with.
//
// Usage: generate_examples <output directory>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "model/curve_potential.h"
#include "model/model_state.h"
#include "model/parameter_table.h"

namespace {

using quorim::model::ModelState;
namespace slot = quorim::model::slot;

struct Start {
  double value;
  int flag;
  std::string comment;
};

struct Curve {
  double nh;  // protons per molecule of the weighed acid
  Start v0, th0, ta0, shift;
  double true_th0;  // strong acid actually present (the start is an estimate)
  double first_volume, last_volume, volume_step;
};

struct Example {
  const char* file;
  bool ph_mode;
  unsigned seed;
  double s_e, s_v_abs, s_v_rel;
  double noise_volume, noise_value;
  // Slots 1, 2, 3, 4, 6, 18, 19, 20, 21 in this order.
  Start globals[9];
  std::vector<Start> acid;  // lgB1_A ...
  std::vector<double> acid_truth;
  // True values of the slots above.
  double truth[9];
  std::vector<Curve> curves;
  std::vector<double> sample_readings;  // after "-1000.0 /" when not empty
};

constexpr int kGlobalSlots[9] = {slot::pKw,   slot::E0,       slot::slope,
                                 slot::JH,    slot::JOH,      slot::C_base,
                                 slot::C_CO3, slot::lgB1_CO3, slot::lgB2_CO3};

// The state of the model at the true constants of an example.
ModelState true_state(const Example& ex) {
  ModelState state;
  for (int k = 0; k < 9; ++k) state.par[kGlobalSlots[k] - 1] = ex.truth[k];
  state.par[slot::x_JH - 1] = 1.0;
  state.par[slot::y_JOH - 1] = 1.0;
  state.n_acid = static_cast<int>(ex.acid.size());
  for (int j = 1; j <= state.n_acid; ++j) {
    state.par[slot::acid(j) - 1] = ex.acid_truth[j - 1];
    state.beta_a[j - 1] = std::pow(10.0, ex.acid_truth[j - 1]);
  }
  for (std::size_t c = 1; c <= ex.curves.size(); ++c) {
    const Curve& curve = ex.curves[c - 1];
    const int k = static_cast<int>(c);
    state.par[slot::V0(k) - 1] = curve.v0.value;
    state.par[slot::TH0(k) - 1] = curve.true_th0;
    state.par[slot::TA0(k) - 1] = curve.ta0.value;
    state.par[slot::Shft(k) - 1] = 0.0;
    state.nh[c - 1] = curve.nh;
  }
  state.kw = std::pow(10.0, -state.par[slot::pKw - 1]);
  state.k1_co3 = std::pow(10.0, state.par[slot::lgB1_CO3 - 1]);
  state.b2_co3 = std::pow(10.0, state.par[slot::lgB2_CO3 - 1]);
  return state;
}

// A value with the digits a chemist would type, then its comment.
void record(std::FILE* out, const std::string& values, const std::string& comment) {
  std::fprintf(out, "%-22s/ %s\n", values.c_str(), comment.c_str());
}

std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", value);
  return text;
}

std::string parameter(const Start& s) { return number(s.value) + " " + std::to_string(s.flag); }

bool write_example(const Example& ex, const std::string& directory) {
  const std::string path = directory + "/" + ex.file;
  std::FILE* out = std::fopen(path.c_str(), "w");
  if (out == nullptr) return false;

  const char* unit = ex.ph_mode ? "pH units" : "mV";
  const std::string e_comment =
      std::string(ex.ph_mode ? "uncertainty of the pH readings (" : "uncertainty of Em (") + unit +
      ")";
  record(out, number(ex.s_e), e_comment);
  record(out, number(ex.s_v_abs) + " " + number(ex.s_v_rel),
         "uncertainty of Vm: absolute (cm3) and relative");
  for (int k = 0; k < 9; ++k) record(out, parameter(ex.globals[k]), ex.globals[k].comment);
  record(out, std::to_string(ex.acid.size()), "number of protonation constants of the weak acid");
  for (const Start& a : ex.acid) record(out, parameter(a), a.comment);

  ModelState state = true_state(ex);
  std::mt19937 random(ex.seed);
  std::normal_distribution<double> volume_noise(0.0, ex.noise_volume);
  std::normal_distribution<double> value_noise(0.0, ex.noise_value);
  int datum = 1;
  for (std::size_t c = 1; c <= ex.curves.size(); ++c) {
    const Curve& curve = ex.curves[c - 1];
    const std::string n = std::to_string(c);
    record(out, number(curve.nh), "H:A ratio of the weighed acid, curve " + n);
    record(out, parameter(curve.v0), curve.v0.comment);
    record(out, parameter(curve.th0), curve.th0.comment);
    record(out, parameter(curve.ta0), curve.ta0.comment);
    record(out, parameter(curve.shift), curve.shift.comment);
    const int steps =
        static_cast<int>(std::lround((curve.last_volume - curve.first_volume) / curve.volume_step));
    for (int s = 0; s <= steps; ++s) {
      const double volume = curve.first_volume + s * curve.volume_step;
      const double value =
          quorim::model::curve_potential(state, volume, static_cast<int>(c), datum++);
      // The burette reading carries the reading error; the potential belongs
      // to the volume actually delivered.
      // The burette is filled to its zero mark before each curve.
      const double read_volume = s == 0 ? volume : std::fabs(volume + volume_noise(random));
      char line[96];
      std::snprintf(line, sizeof line, ex.ph_mode ? "%7.3f %8.3f 1" : "%7.3f %8.2f 1", read_volume,
                    value + value_noise(random));
      if (s == 0) {
        record(out, line,
               ex.ph_mode ? "Vm (cm3), pH reading, weight" : "Vm (cm3), Em (mV), weight");
      } else {
        std::fprintf(out, "%s\n", line);
      }
    }
    if (c < ex.curves.size()) record(out, "-1.0", "next curve");
  }
  if (!ex.sample_readings.empty()) {
    record(out, "-1000.0", "end of the curves; sample readings follow");
    for (std::size_t r = 0; r < ex.sample_readings.size(); ++r) {
      char line[64];
      std::snprintf(line, sizeof line, "%.1f %.2f", 0.0, ex.sample_readings[r]);
      record(out, line, "sample " + std::to_string(r + 1) + ": volume, Em (mV)");
    }
  }
  std::fclose(out);
  return true;
}

// Electrode and medium: the start values of a glass electrode in mV mode.
Start pkw_start() { return {13.78, 1, "pKw in 0.1 M KCl at 25 C"}; }
Start e0_start() { return {400.0, 1, "E0 (mV)"}; }
Start slope_fixed() { return {59.16, 0, "slope ln(10)RT/F (mV), Nernstian at 25 C"}; }
Start jh_start(int flag) { return {0.0, flag, "JH, acidic junction (mV dm3/mol)"}; }
Start joh_fixed() { return {0.0, 0, "JOH, alkaline junction (mV dm3/mol)"}; }
Start base_fixed() { return {0.1, 0, "c(NaOH) in mol/dm3, standardised"}; }
Start carbonate_fixed() { return {0.0, 0, "c(CO3 2-) in the base, mol/dm3"}; }
Start lgb1_co3() { return {9.57, 0, "lg K1 of carbonate, 0.1 M KCl"}; }
Start lgb2_co3() { return {15.6, 0, "lg beta2 of carbonate, 0.1 M KCl"}; }

Curve hcl_curve(int n, double th0_estimate, double true_th0, double ta0, double nh,
                double last_volume, double step) {
  const std::string c = std::to_string(n);
  return {nh,
          {25.0, 0, "V0, initial volume (cm3), curve " + c},
          {th0_estimate, 1, "+TH0, added HCl (mol/dm3), curve " + c},
          {ta0, 0, "TA0, weak acid (mol/dm3), curve " + c},
          {0.0, 0, "shift of the measured value, curve " + c},
          true_th0,
          0.0,
          last_volume,
          step};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: generate_examples <output directory>\n");
    return 2;
  }
  std::vector<Example> examples;
  // One curve: 25 cm3 of 0.01 M HCl in 0.1 M KCl with 0.1 M NaOH.
  examples.push_back({"hcl_naoh.tid",
                      false,
                      1101,
                      0.1,
                      0.002,
                      0.0005,
                      0.002,
                      0.1,
                      {pkw_start(), e0_start(), slope_fixed(), jh_start(1), joh_fixed(),
                       base_fixed(), carbonate_fixed(), lgb1_co3(), lgb2_co3()},
                      {},
                      {},
                      {13.77, 398.6, 59.16, 380.0, 0.0, 0.1, 0.0, 9.57, 15.6},
                      {hcl_curve(1, 0.01, 0.01012, 0.0, 0.0, 5.0, 0.05)},
                      {}});
  // The same with 2 % carbonate in the base, which is fitted.
  Example carbonate = examples.back();
  carbonate.file = "hcl_naoh_carbonate.tid";
  carbonate.seed = 1102;
  carbonate.globals[6] = {0.001, 1, "c(CO3 2-) in the base, mol/dm3"};
  carbonate.truth[6] = 0.002;
  examples.push_back(carbonate);
  // Acetic acid: a blank curve and two with HCl and acetic acid.
  examples.push_back({"acetic_acid.tid",
                      false,
                      1103,
                      0.1,
                      0.002,
                      0.0005,
                      0.002,
                      0.1,
                      {pkw_start(), e0_start(), slope_fixed(), jh_start(1), joh_fixed(),
                       base_fixed(), carbonate_fixed(), lgb1_co3(), lgb2_co3()},
                      {{4.7, 1, "lg B1 of acetate"}},
                      {4.56},
                      {13.77, 398.6, 59.16, 380.0, 0.0, 0.1, 0.0, 9.57, 15.6},
                      {hcl_curve(1, 0.01, 0.01012, 0.0, 0.0, 5.0, 0.1),
                       hcl_curve(2, 0.005, 0.00497, 0.01, 1.0, 6.0, 0.1),
                       hcl_curve(3, 0.002, 0.00205, 0.02, 1.0, 8.0, 0.1)},
                      {}});
  // Phosphoric acid (H3PO4 weighed, three protons), with a blank curve.
  examples.push_back({"phosphoric_acid.tid",
                      false,
                      1104,
                      0.1,
                      0.002,
                      0.0005,
                      0.002,
                      0.1,
                      {pkw_start(), e0_start(), slope_fixed(), jh_start(1), joh_fixed(),
                       base_fixed(), carbonate_fixed(), lgb1_co3(), lgb2_co3()},
                      {{11.7, 0, "lg B1 of phosphate (HPO4 2-)"},
                       {18.5, 1, "lg B2 of phosphate (H2PO4 -)"},
                       {20.6, 1, "lg B3 of phosphate (H3PO4)"}},
                      {11.7, 18.4, 20.4},
                      {13.77, 398.6, 59.16, 380.0, 0.0, 0.1, 0.0, 9.57, 15.6},
                      {hcl_curve(1, 0.01, 0.01012, 0.0, 0.0, 5.0, 0.1),
                       hcl_curve(2, 0.002, 0.00203, 0.005, 3.0, 5.0, 0.1),
                       hcl_curve(3, 0.0, 0.0, 0.008, 3.0, 7.0, 0.1)},
                      {}});
  // A pH meter's readings of the strong-acid titration (pH mode).
  examples.push_back({"ph_meter.tid",
                      true,
                      1205,
                      0.005,
                      0.002,
                      0.0005,
                      0.002,
                      0.003,
                      {pkw_start(),
                       {0.0, 1, "Id, intercept of the pH reading"},
                       {-1.0, 1, "m, slope of the pH reading against lg[H+]"},
                       {0.0, 0, "JH^p, acidic junction (pH dm3/mol)"},
                       {0.0, 0, "JOH^p, alkaline junction (pH dm3/mol)"},
                       base_fixed(),
                       carbonate_fixed(),
                       lgb1_co3(),
                       lgb2_co3()},
                      {},
                      {},
                      {13.77, 0.045, -0.992, 0.0, 0.0, 0.1, 0.0, 9.57, 15.6},
                      {hcl_curve(1, 0.01, 0.01012, 0.0, 0.0, 5.0, 0.05)},
                      {}});
  // A calibration on a blank curve, then the readings of sample solutions.
  Example samples = examples.front();
  samples.file = "sample_readings.tid";
  samples.seed = 1106;
  samples.globals[3] = jh_start(0);
  samples.sample_readings = {262.4, 215.7, 120.3, -48.9, -231.6, 333.0, -320.5};
  examples.push_back(samples);

  for (const Example& ex : examples) {
    if (!write_example(ex, argv[1])) {
      std::fprintf(stderr, "cannot write %s/%s\n", argv[1], ex.file);
      return 1;
    }
  }
  return 0;
}

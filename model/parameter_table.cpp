#include "model/parameter_table.h"

namespace quorim::model {

namespace {

// A name right-justified in 8 columns.
std::string justified(const std::string& text) {
  return std::string(text.size() < 8 ? 8 - text.size() : 0, ' ') + text;
}

}  // namespace

ParameterTable::ParameterTable() {
  names_[slot::pKw - 1] = justified("pKw");
  names_[slot::x_JH - 1] = justified("x_JH");
  names_[slot::y_JOH - 1] = justified("y_JOH");
  for (int k = 8; k <= 17; ++k) names_[k - 1] = justified("RESERVED");
  names_[slot::C_base - 1] = justified("C_base");
  names_[slot::C_CO3 - 1] = justified("C_CO3");
  names_[slot::lgB1_CO3 - 1] = justified("lgB1_CO3");
  names_[slot::lgB2_CO3 - 1] = justified("lgB2_CO3");
  for (int j = 1; j <= kAcidCapacity; ++j) {
    names_[slot::acid(j) - 1] = justified("lgB" + std::to_string(j) + "_A");
  }
  for (int k = 1; k <= kCurveCapacity; ++k) {
    const std::string curve = "_c" + std::to_string(k);
    names_[slot::V0(k) - 1] = justified("V0" + curve);
    names_[slot::TH0(k) - 1] = justified("+TH0" + curve);
    names_[slot::TA0(k) - 1] = justified("TA0" + curve);
    names_[slot::Shft(k) - 1] = justified("Shft" + curve);
  }
  set_mode_names(MeasurementMode::mv);
}

void ParameterTable::set_mode_names(MeasurementMode mode) {
  const bool mv = mode == MeasurementMode::mv;
  names_[slot::E0 - 1] = justified(mv ? "E0" : "Id");
  names_[slot::slope - 1] = justified(mv ? "ln10RTzF" : "m");
  names_[slot::JH - 1] = justified(mv ? "JH" : "JH^p");
  names_[slot::JOH - 1] = justified(mv ? "JOH" : "JOH^p");
}

}  // namespace quorim::model

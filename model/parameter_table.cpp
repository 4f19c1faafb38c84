/*
 * Fills each slot's 8-character name from the slot table, taking its mV or pH name by the
 * measurement mode.
 */
#include "model/parameter_table.h"

namespace quorim::model {

ParameterTable::ParameterTable() { set_mode_names(MeasurementMode::mv); }

void ParameterTable::set_mode_names(MeasurementMode mode) {
  for (int k = 1; k <= kParameterCount; ++k) {
    const SlotRow& row = slot_row(k);
    // Every name is rewritten on each call, so switching back to mv restores the mV names.
    names_[k - 1] =
        std::string(mode == MeasurementMode::mv ? row.mv_name.text() : row.ph_name.text());
  }
}

}  // namespace quorim::model

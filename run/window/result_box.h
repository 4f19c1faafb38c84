// The texts of the result box of a plot file, in the kit's markup.
#pragma once

#include <string>
#include <string_view>

#include "model/parameter_table.h"

namespace quorim::run {

// "Results calculated by " and the version line.
std::string result_box_version_text(std::string_view version_field);
// " at " and the time stamp.
std::string result_box_time_text(std::string_view time_stamp);
// "TASKNAME: " and the task name.
std::string result_box_task_text(std::string_view task_name);
// The uncertainties of volume and measured value.
std::string result_box_uncertainties_text(double s_v_abs, double s_v_rel, double s_e,
                                          model::MeasurementMode mode);
// The cell parameters: slots 2, 3, 4 and 6.
std::string result_box_cell_text(const model::ParameterTable& parameters,
                                 model::MeasurementMode mode);
// pKw, the base and its carbonate: slots 1, 18 and 19.
std::string result_box_titrant_text(const model::ParameterTable& parameters);
// The first four acid constants; empty when the task has none.
std::string result_box_acid_text(const model::ParameterTable& parameters, int n_acid);

}  // namespace quorim::run

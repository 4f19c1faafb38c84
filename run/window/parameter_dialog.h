// The parameter dialog shown before the fit of each interactive pass: a list
// of the task's parameters in which the user types new initial values and
// switches parameters between fitted and fixed.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "kit/screen/dialogs.h"
#include "model/capacities.h"
#include "model/parameter_table.h"

namespace quorim::run {

struct RunContext;

struct ParameterDialogState {
  int main_id = 0, button_row_id = 0, form_id = 0, column_id = 0;
  int ok_id = 0, quit_id = 0, help_id = 0;
  int list_id = 0, name_field_id = 0, value_field_id = 0, check_box_id = 0;
  std::int32_t selected_position = 1;                           // 1-based list position
  std::array<std::int32_t, model::kParameterCount> list_map{};  // position k at k-1
  std::string value_text;
  std::string name_text;
  std::string list_text;
  std::int32_t acid_count = 0;
  std::int32_t curve_count = 0;
  std::int32_t shown_count = 0;  // items in the list
};

// The list item of parameter p: "Parameter  1: pKw=  1.400000E+01 (fixed)".
std::string parameter_list_item(const model::ParameterTable& parameters, int p);

// Refreshes list_map, list_text, name_text and value_text from the table.
void rebuild_parameter_list(ParameterDialogState& state, const model::ParameterTable& parameters);

// A typed initial value: a free-form double whose characters are digits, one
// sign and one point before an optional exponent, and one sign and digits
// after it.  Returns false for anything else.
bool read_initial_value(const std::string& text, double& value);

class ParameterDialog {
 public:
  ParameterDialog(kit::Dialogs& dialogs, RunContext& run) : dialogs_(dialogs), run_(run) {}

  // Builds the dialog and serves it until OK (Quit ends the process).
  void show();
  // The dialog's one callback; a negative id is the build call.
  void callback(int id);

  const ParameterDialogState& state() const { return state_; }

 private:
  void refresh(bool build_call);

  kit::Dialogs& dialogs_;
  RunContext& run_;
  ParameterDialogState state_;
};

inline constexpr const char* kParameterDialogHelp =
    "Modifying the initial parameters:||Choose the parameter to be modified from the list.|- To "
    "give an initial value, click the number field, type|   anything and write the new value into "
    "the dialog box.|   Clicking OK accepts the new value.|- To change the fitting status, click "
    "the check box.|   If the check field is on, the parameter is fitted,|   otherwise, it is "
    "fixed.";

}  // namespace quorim::run

/*
 * Builds and serves the dialog in which the user picks a parameter, edits its initial value and
 * switches it between fitted and fixed. All text shown comes from rebuild_parameter_list, which
 * lists only the parameters shown for the task's acid and curve counts and maps each 1-based list
 * position to a parameter number. show calls callback(-1) before any widget that shows this text
 * exists, so the first text is ready. After that every widget event goes through callback, which
 * changes run_.parameters, and refresh then rewrites the list, name, value and check box from the
 * table.
 */
#include "run/window/parameter_dialog.h"

#include <string_view>

#include "run/run_context.h"
#include "textio/fixed_format.h"
#include "textio/free_form_reader.h"
#include "textio/text_field.h"

namespace quorim::run {

namespace {

// An all-blank text gives an empty view; any other text is returned from its first non-blank
// character.
std::string_view without_leading_blanks(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string_view{} : text.substr(first);
}

}  // namespace

std::string parameter_list_item(const model::ParameterTable& parameters, int p) {
  // A flag of 0 marks a fixed parameter; any other flag counts as fitted.
  return "Parameter " + textio::format_integer(p, 2) + ": " +
         std::string(textio::trim_right(without_leading_blanks(parameters.name(p)))) + "=" +
         textio::format_exponent(parameters.value(p), 14, 6) +
         (parameters.flag(p) == 0 ? " (fixed)" : " (fitted)");
}

void rebuild_parameter_list(ParameterDialogState& state, const model::ParameterTable& parameters) {
  state.list_text.clear();
  state.shown_count = 0;
  const model::TaskShape shape{state.acid_count, state.curve_count};
  for (int p = 1; p <= model::kParameterCount; ++p) {
    if (!model::shown_in_dialog(p, shape)) continue;
    // Items are separated by '|', with none before the first.
    if (state.shown_count > 0) state.list_text += '|';
    state.list_text += parameter_list_item(parameters, p);
    // list_map[k] holds the parameter number shown at list position k + 1; parameters that are not
    // shown take no position, so parameter numbers can have gaps.
    state.list_map[state.shown_count++] = p;
  }
  // callback only accepts list choices from 1 to shown_count, and show starts the selection at 1.
  const int p = state.list_map[state.selected_position - 1];
  state.name_text = std::string(without_leading_blanks(parameters.name(p)));
  state.value_text = textio::format_exponent(parameters.value(p), 14, 6);
}

// The whole text is parsed by the free-form reader first, then its trimmed characters are checked.
// Example: '-1.5e+3' passes, with '-' taking the one sign, '.' the one point, 'e' opening the
// exponent and clearing sign, and '+' taking the exponent's sign. '1.2.3' fails at the second
// point, and '1e3.0' fails at the point after the exponent.
bool read_initial_value(const std::string& text, double& value) {
  const std::string_view trimmed = textio::trim_right(without_leading_blanks(text));
  if (trimmed.empty()) return false;
  if (!textio::read_double_from_text(text, value)) return false;
  bool sign = false, point = false, exponent = false;
  for (const char ch : trimmed) {
    const bool digit = ch >= '0' && ch <= '9';
    if (!exponent) {
      if (digit) continue;
      if ((ch == '+' || ch == '-') && !sign) {
        sign = true;
      } else if (ch == '.' && !point) {
        point = true;
      } else if (ch == 'E' || ch == 'e') {
        exponent = true;
        sign = false;
        point = true;
      } else {
        return false;
      }
    } else if ((ch == '+' || ch == '-') && !sign) {
      sign = true;
    } else if (!digit) {
      return false;
    }
  }
  return true;
}

void ParameterDialog::show() {
  kit::Dialogs& d = dialogs_;
  // Resets all state, so ids and list data from an earlier showing do not carry over.
  state_ = ParameterDialogState{};
  state_.acid_count = run_.model.n_acid;
  state_.curve_count = run_.curves.n_curves;
  state_.selected_position = 1;

  d.set_dialog_position(run_.geometry.dialog_x, run_.geometry.dialog_y);
  d.set_dialog_size(run_.geometry.dialog_width, run_.geometry.dialog_height);
  d.set_dialog_title(run_.files.version_line.trimmed());
  d.swgspc(1.0, 0.5);
  d.swgjus("RIGHT", "LABEL");
  d.swgjus("LEFT", "BUTTON");
  state_.main_id = d.wgini("VERT");
  state_.button_row_id = d.wgbas(state_.main_id, "HORI");
  d.swgwth(7);
  state_.ok_id = d.wgok(state_.button_row_id);
  d.swgwth(8);
  state_.quit_id = d.wgquit(state_.button_row_id);
  d.swgwth(8);
  state_.help_id = d.wgpbut(state_.button_row_id, "Help");
  // One lambda sends every widget event to callback; it is registered on Help, the list, the value
  // field and the check box, and callback tells them apart by id.
  const auto callback = [this](int id) { this->callback(id); };
  d.swgcb(state_.help_id, callback);
  state_.form_id = d.wgbas(state_.main_id, "FORM");
  d.set_dialog_position(0, 0);
  d.set_dialog_size(run_.geometry.dialog_width - 40, 10);
  d.swgwth(30);
  state_.column_id = d.wgbas(state_.form_id, "VERT");
  // The build call fills list_text, name_text and value_text before the widgets that show them are
  // created; refresh stops after the rebuild because those widgets do not exist yet.
  this->callback(-1);
  state_.list_id = d.wglis(state_.column_id, state_.list_text, state_.selected_position);
  d.swgcb(state_.list_id, callback);
  state_.name_field_id =
      d.wgltxt(state_.column_id, "Parameter: ", textio::trim_right(state_.name_text), 32);
  // The name field stays inactive, so only the list chooses the parameter; refresh activates it
  // just long enough to change its text.
  d.swgatt(state_.name_field_id, "INACTIVE", "STATUS");
  state_.value_field_id =
      d.wgltxt(state_.column_id, "Initial value: ", textio::trim_right(state_.value_text), 32);
  d.swgcb(state_.value_field_id, callback);
  const int p = state_.list_map[state_.selected_position - 1];
  state_.check_box_id = d.wgbut(state_.column_id, "Fitted", run_.parameters.flag(p) != 0);
  d.swgcb(state_.check_box_id, callback);
  // Callbacks write straight into run_.parameters, so every change the user made is already in the
  // table when this returns.
  d.wgfin();
}

void ParameterDialog::callback(int id) {
  kit::Dialogs& d = dialogs_;
  if (id < 0) {
    refresh(true);
    return;
  }
  const int p = state_.list_map[state_.selected_position - 1];
  if (id == state_.help_id) {
    d.show_message_box(kParameterDialogHelp);
  } else if (id == state_.list_id) {
    const int selected = d.gwglis(state_.list_id);
    // A choice outside the shown items leaves the selection as it was.
    if (selected >= 1 && selected <= state_.shown_count) state_.selected_position = selected;
    d.swgfoc(state_.ok_id);
    refresh(false);
  } else if (id == state_.value_field_id) {
    double value = 0.0;
    // Text that is not accepted is ignored with no refresh, so the parameter keeps its value.
    if (!read_initial_value(d.gwgtxt(state_.value_field_id), value)) return;
    run_.parameters.value(p) = value;
    d.swgfoc(state_.ok_id);
    refresh(false);
  } else if (id == state_.check_box_id) {
    std::int32_t& flag = run_.parameters.flag(p);
    // Toggles between 0 and 1; since any non-zero flag counts as fitted, a flag of 2 also becomes
    // 0.
    flag = flag == 0 ? 1 : 0;
    d.swgfoc(state_.ok_id);
    refresh(false);
  }
}

void ParameterDialog::refresh(bool build_call) {
  rebuild_parameter_list(state_, run_.parameters);
  if (build_call) return;
  kit::Dialogs& d = dialogs_;
  d.swgatt(state_.list_id, state_.list_text, "LIST");
  d.swglis(state_.list_id, state_.selected_position);
  d.swgatt(state_.name_field_id, "ACTIVE", "STATUS");
  d.swgtxt(state_.name_field_id, textio::trim_right(state_.name_text));
  d.swgatt(state_.name_field_id, "INACTIVE", "STATUS");
  // The field is refilled from the table, so an accepted entry is shown again in the 14-wide
  // exponent form.
  d.swgtxt(state_.value_field_id, textio::trim_right(state_.value_text));
  const int p = state_.list_map[state_.selected_position - 1];
  d.swgbut(state_.check_box_id, run_.parameters.flag(p) != 0);
}

}  // namespace quorim::run

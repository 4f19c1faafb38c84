/*
 * Builds the task selection window and keeps its summary of the task's file names in step with the
 * TASKNAME chosen in it. show lays out a button row (OK, Quit, an editor command and a file field)
 * above a text box, fills the box once through callback, and ends in wgfin. callback refreshes the
 * shared TaskFiles through task_name_of_input and derive_names, so the run later uses the names
 * last shown.
 */
#include "startup/task_selection_window.h"

#include "kit/screen/screen.h"

namespace quorim::startup {

namespace {

std::string quoted(const textio::TextField& name) {
  return std::string("\"").append(name.trimmed_string()).append("\"");
}

const char* help_text(ProgramKind kind) {
  return kind == ProgramKind::windowed
             ? "The purpose of this program is to calibrate pH/mV meters|for pH measurement.||To "
               "give a short help of command file parameters, type \"quorimw -h\"|and see the "
               "\"quorim.msg\" file.||To learn the use of the program, study the manual(s)."
             : "The purpose of this program is to calibrate pH/mV meters|for pH measurement.||To "
               "give a short help of command file parameters, type \"quorimc -h\"|and see the "
               "console window.||To learn the use of the program, study the manual(s).";
}

}  // namespace

std::vector<std::string> task_summary_lines(const run::TaskFiles& files, ProgramKind kind) {
  std::vector<std::string> lines = {
      "TASKNAME: " + quoted(files.task_name) + ".",
      "Input files:",
      "The " + quoted(files.input_name) + " file must include the input data.",
      "The \"quorim.cfg\" file can optionally include some configuration data.",
      "",
      "Output files:",
      "The " + quoted(files.results_name) + " file will store the results.",
      "The " + quoted(files.curves_name) +
          " file will store the experimental and calculated curves.",
      "The " + quoted(files.ph_values_name) + " file will store the backcalculated p[H] values.",
      "The " + quoted(files.modified_input_name) + " file will store the modified input data.",
  };
  // The 11th line is added only in quorimw, which writes its messages to that file.
  if (kind == ProgramKind::windowed) {
    lines.push_back("The \"quorim.msg\" file stores the messages of the program.");
  }
  return lines;
}

// Only the right side is trimmed, and the ending is compared upper-cased, so "acid.Tid " gives
// "acid" while "acid.tidx" stays whole.
textio::TextField task_name_of_input(const std::string& input_name) {
  std::string name(textio::trim_right(input_name));
  if (name.size() >= 4) {
    std::string tail = name.substr(name.size() - 4);
    kit::upper_case(tail);
    if (tail == ".TID") name.resize(name.size() - 4);
  }
  return textio::TextField(name);
}

void TaskSelectionWindow::show(const std::string& editor_command) {
  kit::Dialogs& d = dialogs_;
  d.swgpop("NOOK");
  d.swgpop("NOQUIT");
  d.set_dialog_help(help_text(kind_));
  d.set_dialog_position(geometry_.dialog_x, geometry_.dialog_y);
  d.set_dialog_size(geometry_.dialog_width, geometry_.dialog_height);
  d.set_dialog_title(files_.version_line.trimmed());
  const int main = d.wgini("VERT");
  const int buttons = d.wgbas(main, "HORI");
  d.swgspc(1.0, 0.5);
  d.swgwth(7);
  ids_.ok_button = d.wgok(buttons);
  d.swgwth(8);
  d.wgquit(buttons);
  // The callback captures this, so the window object must stay alive until wgfin returns.
  const auto callback = [this](int id) { this->callback(id); };
  d.swgwth(11);
  ids_.edit_button = d.wgcmd(buttons, "Edit a file", editor_command);
  d.swgcb(ids_.edit_button, callback);
  d.swgwth(38);
  ids_.task_name_field = d.wgfil(buttons, "Change TASKNAME", files_.task_name.trimmed(), "*.tid");
  d.swgcb(ids_.task_name_field, callback);
  const int form = d.wgbas(main, "FORM");
  d.set_dialog_position(0, 0);
  d.set_dialog_size(geometry_.dialog_width - 40, 10);
  const int column = d.wgbas(form, "VERT");
  const bool windowed = kind_ == ProgramKind::windowed;
  ids_.summary_box = d.wgstxt(column, windowed ? 12 : 11, windowed ? 11 : 10);
  // Calling the callback with the summary box's id fills the box with the first summary before the
  // dialog is served.
  this->callback(ids_.summary_box);
  d.swgspc(4.0, 0.5);
  d.swgfoc(ids_.ok_button);
  d.wgfin();
}

void TaskSelectionWindow::callback(int id) {
  kit::Dialogs& d = dialogs_;
  if (id == ids_.edit_button) {
    // Nothing is re-read for the edit button; focus only goes back to OK.
    d.swgfoc(ids_.ok_button);
    return;
  }
  if (id == ids_.task_name_field) {
    // A new choice renames the task and rederives every file name, then falls through to refill
    // the summary; any id other than the summary box's is ignored.
    files_.task_name = task_name_of_input(d.gwgfil(ids_.task_name_field));
    files_.derive_names();
    d.swgfoc(ids_.ok_button);
  } else if (id != ids_.summary_box) {
    return;
  }
  for (const std::string& line : task_summary_lines(files_, kind_)) {
    d.swgtxt(ids_.summary_box, line);
  }
}

}  // namespace quorim::startup

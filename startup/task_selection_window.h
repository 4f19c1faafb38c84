// The first window of an interactive start: which files the task reads and
// writes, a file field to choose another task input, and a button that starts
// a text editor.
#pragma once

#include <string>
#include <vector>

#include "kit/screen/dialogs.h"
#include "run/task_files.h"
#include "startup/program_main.h"

namespace quorim::startup {

struct TaskWindowIds {
  int task_name_field = 0;
  int summary_box = 0;
  int ok_button = 0;
  int edit_button = 0;
};

// The summary of the task's files: 11 lines in quorimw, the first 10 in quorimc.
std::vector<std::string> task_summary_lines(const run::TaskFiles& files, ProgramKind kind);

// The TASKNAME of a chosen task input: its name without a ".tid" ending of
// any case.
textio::TextField task_name_of_input(const std::string& input_name);

class TaskSelectionWindow {
 public:
  TaskSelectionWindow(kit::Dialogs& dialogs, run::TaskFiles& files,
                      const run::WindowGeometry& geometry, ProgramKind kind)
      : dialogs_(dialogs), files_(files), geometry_(geometry), kind_(kind) {}

  // Builds the window and serves it until OK (Quit ends the process).
  void show(const std::string& editor_command);
  void callback(int id);

 private:
  kit::Dialogs& dialogs_;
  run::TaskFiles& files_;
  const run::WindowGeometry& geometry_;
  ProgramKind kind_;
  TaskWindowIds ids_;
};

}  // namespace quorim::startup

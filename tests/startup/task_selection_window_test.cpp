/*
 * Tests the text of the task selection window and how a chosen input file gives the task name.
 * task_summary_lines lists the files that derive_names builds from the task name, and adds the
 * message-file line only for the windowed program. task_name_of_input removes the input extension,
 * and the other names are derived from what is left.
 */
#include "startup/task_selection_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorim::startup {
namespace {

TEST(TaskSelectionWindow, SummaryNamesTheTasksFiles) {
  run::TaskFiles files;
  // With no task name set, the derived names are built on "quorim".
  files.derive_names();
  const std::vector<std::string> expected = {
      "TASKNAME: \"quorim\".",
      "Input files:",
      "The \"quorim.tid\" file must include the input data.",
      "The \"quorim.cfg\" file can optionally include some configuration data.",
      "",
      "Output files:",
      "The \"quorim.res\" file will store the results.",
      "The \"quorim.crv\" file will store the experimental and calculated curves.",
      "The \"quorim.phv\" file will store the backcalculated p[H] values.",
      "The \"quorim.cin\" file will store the modified input data.",
      "The \"quorim.msg\" file stores the messages of the program.",
  };
  EXPECT_EQ(task_summary_lines(files, ProgramKind::windowed), expected);
  EXPECT_EQ(task_summary_lines(files, ProgramKind::console),
            std::vector<std::string>(expected.begin(), expected.end() - 1));
}

TEST(TaskSelectionWindow, ChosenInputGivesTheTaskName) {
  struct Case {
    std::string chosen, task_name;
  };
  // Only a final ".tid" is removed, in any letter case. A ".txt" file keeps its full name as the
  // task name, ".tid" alone leaves it empty, and "tid" without a point is kept.
  for (const Case& c :
       {Case{"C:\\data\\run7.TID", "C:\\data\\run7"}, Case{"/home/lab/run7.tid", "/home/lab/run7"},
        Case{"x.Tid", "x"}, Case{"C:\\data\\titr.txt", "C:\\data\\titr.txt"}, Case{".tid", ""},
        Case{"tid", "tid"}}) {
    run::TaskFiles files;
    files.task_name = task_name_of_input(c.chosen);
    files.derive_names();
    EXPECT_EQ(files.task_name.trimmed(), c.task_name) << c.chosen;
    EXPECT_EQ(files.input_name.trimmed(), c.task_name + ".tid") << c.chosen;
    EXPECT_EQ(files.results_name.trimmed(), c.task_name + ".res") << c.chosen;
  }
}

}  // namespace
}  // namespace quorim::startup

// The programs from their command line: usage text, settings errors, the
// run's name check and its not-found messages.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "program_runner.h"

namespace quorim::testing {
namespace {

namespace fs = std::filesystem;

// Compared whole and line for line, so any change to the program's usage wording must be mirrored
// here.
const std::vector<std::string> kUsageText = {
    " Quorim v1.32a-20070323",
    " Two command line parameters may be given:",
    " - The 1st one is the TASKNAME. If it is not given the default is \"quorim\". The",
    "   placeholder \"-\" keeps this default value. The TASKNAME can also be modified",
    "   interactively through a graphical user interface (GUI).",
    " - If the 2nd one is \"-\", the calculation is carried out without any message",
    "   and graphics (batch mode). In case of \":\", the preselection windows are",
    "   skipped. The default is using both preselection (not in DOS) and graphics.",
    " Input files:",
    " - The \"TASKNAME.tid\" file must contain the input data.",
    " - The \"quorim.cfg\" file can optionally contain some configuration data.",
    " Output files:",
    " - The \"TASKNAME.res\" file stores the results.",
    " - The \"TASKNAME.crv\" file stores the experimental and calculated curves.",
    " - The \"TASKNAME.phv\" file stores the backcalculated p[H] values.",
    " - The \"TASKNAME.cin\" file stores the input data modified interactively. It",
    "   is created for further work with the accepted changes.",
    " - The \"quorim.msg\" file stores the messages of the program if console is not",
    "   open (i.e. a window version of the program is used).",
};

// quorimc writes this to standard error at each end these tests reach; quorimw writes nothing
// there.
const std::string kStopLine = "STOP Quorim statement executed\n";

// The message lines of a run: standard output of quorimc, "quorim.msg" of quorimw.
std::vector<std::string> messages_of(const std::string& program, const ProgramRun& run,
                                     const TempDir& dir) {
  // For quorimw a missing "quorim.msg" reads as empty and gives no lines.
  return lines_of(program == "quorimc" ? run.out : dir.read("quorim.msg"));
}

class ProgramTest : public ::testing::TestWithParam<std::string> {};

TEST_P(ProgramTest, HelpSwitchesWriteTheUsageText) {
  // Every accepted spelling of the help switch; the second argument shows it is not looked at.
  for (const char* help : {"-h", "?", "/?", "-H", "/H", "/h"}) {
    TempDir dir;
    // Had the settings been read, the run would end with a wrong-value message and the usage text
    // comparison would fail.
    dir.write("quorim.cfg", "garbage that would stop a run\n");  // not read
    const ProgramRun run = run_program(GetParam(), {help, "ignored"}, dir.path());
    EXPECT_EQ(run.exit_status, 0) << help;
    EXPECT_EQ(messages_of(GetParam(), run, dir), kUsageText) << help;
    EXPECT_EQ(run.err, GetParam() == "quorimc" ? kStopLine : "");
    if (GetParam() == "quorimw") {
      // quorimw writes nothing to standard output even while showing help.
      EXPECT_EQ(run.out, "");
    }
  }
}

TEST_P(ProgramTest, MissingTaskInputIsReported) {
  TempDir dir;
  // The mixed-case name is expected back lower-cased in the not-found message.
  const ProgramRun run = run_program(GetParam(), {"task.TiD", "-"}, dir.path());
  EXPECT_EQ(run.exit_status, 1);
  const auto lines = messages_of(GetParam(), run, dir);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], " Quorim v1.32a-20070323");
  EXPECT_EQ(lines[1], " \"task.tid\" file cannot be found.");
  EXPECT_EQ(lines[2], " Type \"quorim.exe -h\" for help!");
  // The last line carries a time stamp, so it is checked by its shape rather than by equality.
  EXPECT_TRUE(is_progress_line(lines[3], ": Task has been finished.")) << lines[3];
  EXPECT_EQ(run.err, GetParam() == "quorimc" ? kStopLine : "");
}

TEST_P(ProgramTest, UnreadableStartUpSettingsLineStopsBeforeTheRun) {
  TempDir dir;
  std::string cfg;
  for (int n = 1; n <= 36; ++n) cfg += "/\n";
  cfg += "0 0 wide 300\n";
  dir.write("quorim.cfg", cfg);
  const ProgramRun run = run_program(GetParam(), {"-", "-"}, dir.path());
  EXPECT_EQ(run.exit_status, 1);
  // Exactly two lines and no progress line: the start-up settings stop the program before any run
  // begins.
  EXPECT_EQ(
      messages_of(GetParam(), run, dir),
      (std::vector<std::string>{" Quorim v1.32a-20070323",
                                " There is a wrong value in line 37 of \"quorim.cfg\" file!"}));
  EXPECT_EQ(run.err, GetParam() == "quorimc" ? kStopLine : "");
}

TEST_P(ProgramTest, UnreadableRunSettingsLineEndsTheRun) {
  TempDir dir;
  dir.write("quorim.cfg", settings_with_line(14, "circle"));
  // A minimal task input, so the run gets past the not-found check.
  dir.write("quorim.tid", "0.1 /\n");
  const ProgramRun run = run_program(GetParam(), {"-", "-"}, dir.path());
  EXPECT_EQ(run.exit_status, 1);
  const auto lines = messages_of(GetParam(), run, dir);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1], " There is a wrong value in line 14 of \"quorim.cfg\" file!");
  EXPECT_TRUE(is_progress_line(lines[2], ": Task has been finished.")) << lines[2];
}

// Names cut at 256 characters: a TASKNAME of 256 characters gives every
// name the same text; one of 254 ("d/" and 252 more) gives the curves and
// the modified input both ".c" while the task input exists as ".t".
TEST_P(ProgramTest, EqualNamesAfterTheCutAreRefused) {
  // 2 plus 252 makes 254 characters; with ".tid" that is 258, cut to 256 it keeps ".t", while
  // ".cin" and ".crv" both become ".c".
  const std::string in_directory = "d/" + std::string(252, 'q');
  for (const std::string& task_name : {std::string(256, 'q'), in_directory}) {
    SCOPED_TRACE(task_name.size());
    TempDir dir;
    fs::create_directory(dir.path() / "d");
    // The example input is placed at the cut name of the task input, so that the input exists and
    // the refusal comes from the equal names.
    fs::copy_file(fs::path(QUORIM_SOURCE_DIR) / "examples" / "hcl_naoh.tid",
                  dir.path() / (in_directory + ".t"));
    const ProgramRun run = run_program(GetParam(), {task_name, "-"}, dir.path());
    EXPECT_EQ(run.exit_status, 1);
    const auto lines = messages_of(GetParam(), run, dir);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], " The name of the original and modified input files cannot be the same!");
    EXPECT_TRUE(is_progress_line(lines[2], ": Task has been finished.")) << lines[2];
    // A refused run writes no modified input at the clashing name.
    EXPECT_FALSE(dir.exists(in_directory + ".c"));
  }
}

TEST_P(ProgramTest, InteractiveRunWithoutWindowsEndsWithAMessage) {
  TempDir dir;
  // No arguments give the default task name and the interactive mode, while DISPLAY has been
  // removed from the environment.
  const ProgramRun run = run_program(GetParam(), {}, dir.path());
  EXPECT_EQ(run.exit_status, 1);
  const auto lines = messages_of(GetParam(), run, dir);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], " Windows cannot be shown: run with the run mode \"-\" (batch mode).");
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, ProgramTest, ::testing::Values("quorimc", "quorimw"),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           // Each test's name ends with the program it runs.
                           return info.param;
                         });

}  // namespace
}  // namespace quorim::testing
